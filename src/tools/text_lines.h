// Reading text files line by line without a limit on how long a line may be.
#pragma once
#include <cstdio>

// Longest line the EPD tools take; a longer one is reported and skipped.
constexpr int TOOL_LINE_LIMIT = 4096;

// Reads one line into `out` (its line break and a carriage return removed).
// A line longer than capacity - 1 is read to its end and flagged in `too_long`.
// False at the end of the file.
bool read_text_line(FILE* f, char* out, int capacity, bool* too_long);

// Reads the next line of at most TOOL_LINE_LIMIT characters into `out` (room for
// TOOL_LINE_LIMIT + 1), counting every line read in `line_number`; a longer line is
// reported and skipped. False at the end of the file.
bool read_tool_line(FILE* f, char* out, int* line_number);

// A line of nothing but blanks: files hold them between records on purpose.
bool blank_line(const char* line);
