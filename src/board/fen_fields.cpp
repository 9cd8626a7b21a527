/*
 * Splits a text at spaces and checks its first four fields one after another, returning the
 * message for the first fault found. It checks only the form of the fields, so a placement without
 * kings passes. Text after the fourth field is not looked at.
 */
#include "board/fen_fields.h"
#include <cstring>

namespace {

constexpr int BOARD_SIDE = 8;

// Next field of `*p`: its start and length; false when none is left.
bool next_field(const char** p, const char** start, int* len) {
  while (**p == ' ') ++*p;
  if (!**p) return false;
  *start = *p;
  while (**p && **p != ' ') ++*p;
  *len = int(*p - *start);
  return true;
}

// Digits and letters advance the file, so "4P3" counts 4 + 1 + 3 = 8. Each slash demands a full
// rank before it, and the end demands the eighth rank, also full.
bool placement_fits(const char* s, int len) {
  int rank = 0, file = 0;
  for (int i = 0; i < len; ++i) {
    char c = s[i];
    if (c == '/') {
      if (file != BOARD_SIDE) return false;
      ++rank;
      file = 0;
    } else if (c >= '1' && c <= '8') {
      file += c - '0';
    } else if (c && std::strchr("pnbrqkPNBRQK", c)) {
      // The test of c itself is needed because strchr also finds the terminating zero of its
      // string.
      ++file;
    } else {
      return false;
    }
    if (file > BOARD_SIDE || rank >= BOARD_SIDE) return false;
  }
  return rank == BOARD_SIDE - 1 && file == BOARD_SIDE;
}

bool castling_fits(const char* s, int len) {
  if (len == 1 && s[0] == '-') return true;
  if (len > 4) return false;
  for (int i = 0; i < len; ++i) {
    if (!std::strchr("KQkq", s[i]) || !s[i]) return false;
    // Each letter is compared with those before it, so "KK" fails while any order of different
    // letters passes.
    for (int j = 0; j < i; ++j)
      if (s[j] == s[i]) return false;
  }
  return true;
}

bool en_passant_fits(const char* s, int len) {
  if (len == 1 && s[0] == '-') return true;
  // The rank is not compared with the side to move; both 3 and 6 pass for either side.
  return len == 2 && s[0] >= 'a' && s[0] <= 'h' && (s[1] == '3' || s[1] == '6');
}

}  // namespace

const char* fen_fields_fault(const char* text) {
  const char* p = text;
  const char* f[4];
  int len[4];
  for (int i = 0; i < 4; ++i)
    if (!next_field(&p, &f[i], &len[i])) return "fewer than four fields";
  if (!placement_fits(f[0], len[0])) return "the placement is not eight ranks of eight squares";
  if (len[1] != 1 || (f[1][0] != 'w' && f[1][0] != 'b')) return "the side to move is not w or b";
  if (!castling_fits(f[2], len[2])) return "the castling field is not - or letters of KQkq";
  if (!en_passant_fits(f[3], len[3])) return "the en-passant field is not - or a square on rank 3 or 6";
  return nullptr;
}
