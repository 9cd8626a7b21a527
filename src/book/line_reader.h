// Reading text files line by line with a bound on the line length.
#pragma once
#include <cstdio>

// Reads the next line into `out` (capacity bytes, terminator included)
// without its line break (LF or CRLF). A longer line is cut to fit, the
// rest of it is skipped and *cut is set. False at the end of the file.
bool read_bounded_line(FILE* f, char* out, int capacity, bool* cut);
