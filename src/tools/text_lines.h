// Reading text files line by line without a limit on how long a line may be.
#pragma once
#include <cstdio>

// Longest line the EPD tools take; a longer one is reported and skipped.
constexpr int TOOL_LINE_LIMIT = 4096;

// Reads one line into `out` (its line break and a carriage return removed).
// A line longer than capacity - 1 is read to its end and flagged in `too_long`.
// False at the end of the file.
bool read_text_line(FILE* f, char* out, int capacity, bool* too_long);
