#include "tools/text_lines.h"

bool read_text_line(FILE* f, char* out, int capacity, bool* too_long) {
  int n = 0, c;
  bool any = false;
  *too_long = false;
  while ((c = std::getc(f)) != EOF) {
    any = true;
    if (c == '\n') break;
    if (n < capacity - 1) out[n++] = char(c);
    else *too_long = true;
  }
  out[n] = 0;
  if (n > 0 && out[n - 1] == '\r') out[--n] = 0;
  return any;
}
