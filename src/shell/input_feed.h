// Standard input into the engine's command reader.
#pragma once

// Reads what input is waiting into the command queue, running none of it.
void read_waiting_input();
// For work that holds the main thread (a long perft): reads waiting input
// and answers whether a "quit" is queued; the commands stay queued.
bool quit_waiting();
// Reads the next typed line (for "edit"); false when the input has ended.
bool console_read_line(char* out, int capacity);
