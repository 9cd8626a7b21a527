// Reading text files line by line with a bound on the line length: the one
// reader every text file of the engine goes through.
#pragma once
#include <cstdio>

// Lines end at LF, CRLF or a lone CR alike. NUL bytes are dropped: they carry
// nothing, and in a C string they would end the text early.

// Reads the next piece of a line into `out` (capacity bytes, terminator
// included), without the line break. *more is set when the line goes on past
// what fit; the next call returns its continuation. False at the end of the file.
bool read_line_part(FILE* f, char* out, int capacity, bool* more);

// Reads the next line into `out`. A longer line is cut to fit, the rest of it
// is skipped and *cut is set. False at the end of the file.
bool read_bounded_line(FILE* f, char* out, int capacity, bool* cut);
