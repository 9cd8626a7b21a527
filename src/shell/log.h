// The log file "rilk.log" and the log-only lines.
#pragma once

// Write each received UCI command to the log ("CMD: ..."); on at start.
extern bool echo_commands;

// Replaces an older log with a fresh file; false (and logging off, with a
// message) when another engine holds it or it cannot be written.
bool open_log();
void close_log();
// Writes a line to the log alone, when it is open.
void log_only(const char* text);
