// The main thread's loop: read input, run one command, drive the search.
#pragma once

// One non-blocking step: read what input is waiting, run at most one command.
void process_one_command();
// Sends one complete command line to the UCI or console handler.
void dispatch_command(char* command);
// Engine mode: runs until "quit".
void supervisor_loop();
