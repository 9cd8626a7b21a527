#include "book/line_reader.h"

namespace {

// After a CR, a following LF belongs to the same line end.
void eat_lf_after_cr(FILE* f) {
  int c = std::getc(f);
  if (c != '\n' && c != EOF) std::ungetc(c, f);
}

}  // namespace

bool read_line_part(FILE* f, char* out, int capacity, bool* more) {
  *more = false;
  out[0] = 0;
  int n = 0, c = 0;
  bool any = false;
  while ((c = std::getc(f)) != EOF) {
    any = true;
    if (c == '\n') break;
    if (c == '\r') {
      eat_lf_after_cr(f);
      break;
    }
    if (c == 0) continue;
    if (n == capacity - 1) {
      // Full: the line goes on only if something other than its end follows.
      std::ungetc(c, f);
      *more = true;
      break;
    }
    out[n++] = char(c);
  }
  out[n] = 0;
  return any;
}

bool read_bounded_line(FILE* f, char* out, int capacity, bool* cut) {
  bool more;
  if (!read_line_part(f, out, capacity, &more)) return false;
  *cut = more;
  char rest[256];
  while (more) read_line_part(f, rest, sizeof rest, &more);
  return true;
}
