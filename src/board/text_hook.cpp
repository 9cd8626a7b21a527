/*
 * Passes text to the installed hook; formatted text sits in a local buffer, valid only during the
 * call.
 */
#include "board/text_hook.h"
#include <cstdarg>
#include <cstdio>

TextHook text_hook = nullptr;

void emit_text(TextKind kind, const char* text) {
  if (text_hook) text_hook(kind, text);
}

void emit_textf(TextKind kind, const char* fmt, ...) {
  if (!text_hook) return;
  char buf[256];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  text_hook(kind, buf);
}
