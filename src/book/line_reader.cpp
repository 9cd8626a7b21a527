#include "book/line_reader.h"
#include <cstring>

bool read_bounded_line(FILE* f, char* out, int capacity, bool* cut) {
  *cut = false;
  out[0] = 0;
  if (!std::fgets(out, capacity, f)) return false;
  size_t len = std::strlen(out);
  if (len > 0 && out[len - 1] == '\n') {
    out[--len] = 0;
  } else if (!std::feof(f)) {
    // The buffer filled before the line ended: drop the rest of it.
    *cut = true;
    int c;
    while ((c = std::fgetc(f)) != EOF && c != '\n') {
    }
  }
  if (len > 0 && out[len - 1] == '\r') out[--len] = 0;
  return true;
}
