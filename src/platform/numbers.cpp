/*
 * Converts text to numbers and keeps values and copied text within bounds. The read functions
 * accept a leading number and fall back to 0, while the parse functions also check what follows it
 * and leave *out untouched on failure.
 */
#include "platform/numbers.h"
#include <cmath>
#include <cstdlib>
#include <cstring>

int64_t read_int(const char* text) {
  if (!text) return 0;
  return std::strtoll(text, nullptr, 10);  // saturates on overflow
}

double read_float(const char* text) {
  if (!text) return 0;
  double v = std::strtod(text, nullptr);
  // "1e999" overflows to infinity and so reads as 0.
  return std::isfinite(v) ? v : 0;
}

static bool only_spaces(const char* p) {
  while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
  return *p == 0;
}

bool parse_int(const char* text, int64_t* out) {
  if (!text) return false;
  char* end = nullptr;
  int64_t v = std::strtoll(text, &end, 10);
  // "12 " passes; "12x" stops at the x and fails; empty text leaves end at the start.
  if (end == text || !only_spaces(end)) return false;
  *out = v;
  return true;
}

bool parse_float(const char* text, double* out) {
  if (!text) return false;
  char* end = nullptr;
  double v = std::strtod(text, &end);
  if (end == text || !only_spaces(end) || !std::isfinite(v)) return false;
  // strtod also takes hexadecimal: a person means decimal.
  for (const char* p = text; p < end; ++p)
    if (*p == 'x' || *p == 'X') return false;
  *out = v;
  return true;
}

double clamp_seconds(double seconds) {
  if (!(seconds > 0)) return 0;  // NaN too
  return seconds > SECONDS_LIMIT ? SECONDS_LIMIT : seconds;
}

int64_t clamp_int(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : v > hi ? hi : v; }

void copy_field(char* field, int size, const char* text) {
  int n = int(std::strlen(text));
  // With size 4, "abcdef" is cut to "abc", leaving field[3] for the terminator.
  if (n > size - 1) n = size - 1;
  std::memcpy(field, text, size_t(n));
  field[n] = 0;
}
