// Number reading for text typed by a person or sent by a GUI: lenient
// (anything that is not a number reads as 0) or strict, and nothing overflows.
#pragma once
#include <cstdint>

int64_t read_int(const char* text);
double read_float(const char* text);
// Strict reading for option values and numeric switches: true only when the
// whole text, spaces around it aside, is a decimal integer (one too large
// saturates, for the caller to clamp) or a finite decimal number.
bool parse_int(const char* text, int64_t* out);
bool parse_float(const char* text, double* out);
int64_t clamp_int(int64_t v, int64_t lo, int64_t hi);
// Longest time any clock, increment or limit may hold (about 115 days): the
// time plan stays finite whatever a GUI or a person types.
constexpr double SECONDS_LIMIT = 1e7;
// A time in seconds kept within 0..SECONDS_LIMIT.
double clamp_seconds(double seconds);
// Copies text into a field of `size` bytes, cutting what does not fit.
void copy_field(char* field, int size, const char* text);
