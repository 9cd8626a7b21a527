/*
 * Cuts one line into tokens on demand. The tokenizer holds just a pointer into the caller's line,
 * so that text must stay in place until the last call.
 */
#include "book/pgn_token.h"
#include <cstring>

namespace {

bool is_bracket(char c) { return c == '{' || c == '}' || c == '(' || c == ')'; }
// Tabs separate words as spaces do; other control characters are noise.
bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_control(char c) { return static_cast<unsigned char>(c) < 32 || c == 127; }

}  // namespace

void pgn_token_start(PgnTokenizer* t, const char* line) { t->next = line; }

bool pgn_token(PgnTokenizer* t, PgnToken* out) {
  out->text[0] = 0;
  out->overlong = false;
  const char* p = t->next;
  if (!p) return false;
  while (*p && (is_blank(*p) || is_control(*p))) ++p;
  if (!*p) {
    t->next = p;
    return false;
  }
  int n = 0;
  if (is_bracket(*p)) {
    out->text[n++] = *p++;
  } else {
    // "e4{good}" comes out as "e4", "{", "good" and "}". An overlong word is still consumed to its
    // end, so its tail does not return as another token.
    for (; *p && !is_blank(*p) && !is_bracket(*p); ++p) {
      if (is_control(*p)) continue;
      if (n < PGN_TOKEN_MAX) out->text[n++] = *p;
      else out->overlong = true;
    }
  }
  out->text[n] = 0;
  t->next = p;
  return true;
}
