/*
 * Loops over the bounded reader until a line fits or input ends.
 */
#include "tools/text_lines.h"
#include <cstring>
#include "book/line_reader.h"
#include "services/output.h"

bool read_tool_line(FILE* f, char* out, int* line_number) {
  bool too_long;
  while (read_bounded_line(f, out, TOOL_LINE_LIMIT + 1, &too_long)) {
    // Counted before the length test, so skipped lines keep later numbers right.
    ++*line_number;
    if (!too_long) return true;
    print_linef("line %d is longer than %d characters: skipped", *line_number, TOOL_LINE_LIMIT);
  }
  return false;
}

bool blank_line(const char* line) { return line[std::strspn(line, " \t\r")] == 0; }
