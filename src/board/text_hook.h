// Text that the lower layers hand out for a person or a GUI. They never
// print: the shell installs the writer, and until it does the text goes
// nowhere.
#pragma once
#include <cstdint>

enum TextKind : uint8_t {
  TEXT_LINE,     // an output line as it stands
  TEXT_NOTICE,   // a notice: under UCI it becomes an "info string" line
  TEXT_CONSOLE,  // console diagnostics: standard output only, never the log
};

using TextHook = void (*)(TextKind kind, const char* text);
extern TextHook text_hook;

void emit_text(TextKind kind, const char* text);
// printf-style: formatted into a buffer of at most 255 characters.
void emit_textf(TextKind kind, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
