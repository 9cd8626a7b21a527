// The one way program output leaves the engine: standard output, copied to
// the log, one writer at a time.
#pragma once
#include <cstdio>

// Writes text and a newline to stdout (and the log when logging), flushed, under OutputLock.
void print_line(const char* text);
// printf-style front end: formats into a buffer of at most 255 characters.
void print_linef(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// "info string " under UCI, nothing at the console: the lead-in of notices.
const char* info_prefix();

// What the layer on top decides for each line: whether UCI's line rules
// apply, and whether the log copies the line. Until it installs its answers,
// lines leave as at the console and the log copies nothing.
struct OutputRules {
  bool (*uci_lines)();
  bool (*copy_to_log)();
};
void install_output_rules(OutputRules rules);

// Log file that print_line copies to; set by the log, null when closed.
extern FILE* log_file;
// Installs or removes the log file under OutputLock, so a search thread that
// is printing never sees it half changed.
void set_log_file(FILE* file);
