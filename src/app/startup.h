// Start-up, engine mode or one tool, and shutdown.
#pragma once

// The whole life of the process; returns its exit code.
int engine_main(int argc, char** argv);

// The settings, flags and search limits a fresh process starts with, before
// switches and the configuration file change them.
void set_defaults();
