// Lenient number reading for text typed by a person or sent by a GUI:
// anything that is not a number reads as 0, and nothing overflows.
#pragma once
#include <cstdint>

int64_t read_int(const char* text);
double read_float(const char* text);
int64_t clamp_int(int64_t v, int64_t lo, int64_t hi);
// Copies text into a field of `size` bytes, cutting what does not fit.
void copy_field(char* field, int size, const char* text);
