// Start-up, engine mode or one tool, and shutdown.
#pragma once

// The whole life of the process; returns its exit code.
int engine_main(int argc, char** argv);
