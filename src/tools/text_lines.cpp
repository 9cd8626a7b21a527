#include "tools/text_lines.h"
#include <cstring>
#include "shell/output.h"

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

bool read_tool_line(FILE* f, char* out, int* line_number) {
  bool too_long;
  while (read_text_line(f, out, TOOL_LINE_LIMIT + 1, &too_long)) {
    ++*line_number;
    if (!too_long) return true;
    print_linef("line %d is longer than %d characters: skipped", *line_number, TOOL_LINE_LIMIT);
  }
  return false;
}

bool blank_line(const char* line) { return line[std::strspn(line, " \t\r")] == 0; }
