// EPD records as the tools read them: the position, then "opcode operands;" operations.
#pragma once

// Field sizes, terminator included; longer operands are cut to them.
constexpr int EPD_POSITION_SIZE = 128;
constexpr int EPD_MOVES_SIZE = 64;   // bm, am, ce, sc
constexpr int EPD_LONG_SIZE = 256;   // c0, id
constexpr int EPD_RESULT_SIZE = 16;  // gr

struct EpdRecord {
  char position[EPD_POSITION_SIZE];  // placement, side, castling, en passant
  char bm[EPD_MOVES_SIZE];
  char am[EPD_MOVES_SIZE];
  char c0[EPD_LONG_SIZE];
  char gr[EPD_RESULT_SIZE];
  char ce[EPD_MOVES_SIZE];
  char sc[EPD_MOVES_SIZE];
  char id[EPD_LONG_SIZE];
  bool has_bm, has_am, has_c0, has_gr, has_ce, has_sc, has_id;
};

// Splits a line; false when it does not start with the four fields of a FEN
// position that fit the field, with the reason in `why` when given. An
// operation without its closing ';' is ignored with everything after it.
bool parse_epd(const char* line, EpdRecord* r, const char** why = nullptr);

// Calls `each` for every word of `text` split at the characters in `separators`.
template <typename F>
void for_each_word(const char* text, const char* separators, F each) {
  char word[EPD_LONG_SIZE];
  int n = 0;
  for (const char* p = text;; ++p) {
    bool sep = !*p;
    for (const char* s = separators; *s && !sep; ++s) sep = *p == *s;
    if (!sep) {
      if (n < EPD_LONG_SIZE - 1) word[n++] = *p;
      continue;
    }
    if (n) {
      word[n] = 0;
      each(static_cast<char*>(word));
      n = 0;
    }
    if (!*p) return;
  }
}
