// The log file that print_line copies to, and the lines only the log sees.
#pragma once

// Starts a fresh log in `path` (an older one is replaced). False when another
// running engine holds it (*in_use set) or it cannot be written (errno says why).
bool start_log(const char* path, bool* in_use);
void close_log();
// Writes a line to the log alone, when it is open.
void log_only(const char* text);
