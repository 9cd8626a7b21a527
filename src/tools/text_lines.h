// Lines of the EPD tools: bounded, and a longer line reported and skipped.
#pragma once
#include <cstdio>

// Longest line the EPD tools take; a longer one is reported and skipped.
constexpr int TOOL_LINE_LIMIT = 4096;

// Reads the next line of at most TOOL_LINE_LIMIT characters into `out` (room for
// TOOL_LINE_LIMIT + 1), counting every line read in `line_number`; a longer line is
// reported and skipped. False at the end of the file.
bool read_tool_line(FILE* f, char* out, int* line_number);

// A line of nothing but blanks: files hold them between records on purpose.
bool blank_line(const char* line);
