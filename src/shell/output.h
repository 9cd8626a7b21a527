// The one way program output leaves the engine.
#pragma once
#include <cstdio>
#include "board/notation.h"

// Writes text and a newline to stdout (and the log when logging), flushed, under OutputLock.
void print_line(const char* text);
// printf-style front end: formats into a buffer of at most 255 characters.
void print_linef(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// "info string " under UCI, nothing at the console: the lead-in of notices.
const char* info_prefix();
// Promotions as a GUI reads them under UCI, as a person reads them at the console.
MoveTextStyle move_text_style();

// Log file that print_line copies to; set by the log subsystem, null when closed.
extern FILE* log_file;
// Installs or removes the log file under OutputLock, so a search thread that
// is printing never sees it half changed.
void set_log_file(FILE* file);
