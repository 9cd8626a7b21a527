// The main thread's loop: read input, run one command, drive the search.
#pragma once

// One non-blocking step: read what input is waiting, run at most one command.
void process_one_command();
// Reads what input is waiting into the command queue, running none of it.
void read_waiting_input();
// For work that holds the main thread (a long perft): reads waiting input
// and answers whether a "quit" is queued; the commands stay queued.
bool quit_waiting();
// Sends one complete command line to the UCI or console handler.
void dispatch_command(char* command);
// Waits until the running search has published its result.
void wait_for_search_finished();
// Waits for a stopped search to finish and consumes it without a report.
void wait_for_search_end();
// Stops a running search unreported and marks the program for shutdown.
void request_quit();
// Engine mode: runs until "quit".
void supervisor_loop();
