#include "shell/numbers.h"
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
  // Text such as "inf", "nan" or "1e999" gives a value that is not finite and reads as 0.
  return std::isfinite(v) ? v : 0;
}

double clamp_seconds(double seconds) {
  if (!(seconds > 0)) return 0;  // NaN too
  return seconds > SECONDS_LIMIT ? SECONDS_LIMIT : seconds;
}

int64_t clamp_int(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// The size must be at least 1, because the closing zero is always written: with size 4, "hello"
// becomes "hel".
void copy_field(char* field, int size, const char* text) {
  int n = int(std::strlen(text));
  if (n > size - 1) n = size - 1;
  std::memcpy(field, text, size_t(n));
  field[n] = 0;
}
