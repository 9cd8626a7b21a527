#include "book/line_reader.h"

bool read_bounded_line(FILE* f, char* out, int capacity, bool* cut) {
  *cut = false;
  out[0] = 0;
  int n = 0, c = 0;
  bool any = false;
  while ((c = std::getc(f)) != EOF) {
    any = true;
    if (c == '\n') break;
    // A NUL would end the text early; like other control bytes it carries nothing.
    if (c == 0) continue;
    if (n < capacity - 1) out[n++] = char(c);
    else *cut = true;
  }
  if (!any) return false;
  if (n > 0 && out[n - 1] == '\r' && !*cut) --n;
  out[n] = 0;
  return true;
}
