// Random legal positions of three and four pieces, for comparing the engine's
// probes with the command-line prober.
#pragma once
#include <random>
#include <string>
#include "board/attacks.h"
#include "board/movegen.h"
#include "board/position.h"

// Placement text of a mailbox of FEN letters (0 = empty), a1 = index 0.
inline std::string placement_text(const char* cells) {
  std::string s;
  for (int rank = 7; rank >= 0; rank--) {
    int empty = 0;
    for (int file = 0; file < 8; file++) {
      char c = cells[rank * 8 + file];
      if (!c) {
        empty++;
        continue;
      }
      if (empty) s += char('0' + empty);
      empty = 0;
      s += c;
    }
    if (empty) s += char('0' + empty);
    if (rank) s += '/';
  }
  return s;
}

inline int free_square(std::mt19937& rng, const char* cells, bool pawn) {
  for (;;) {
    int sq = int(rng() % 64);
    if (cells[sq] || (pawn && (sq < 8 || sq >= 56))) continue;
    return sq;
  }
}

// A FEN of four fields. With `ep` it is a KPvKP position right after a double
// pawn step that the side to move can take en passant.
inline std::string random_ending_fen(std::mt19937& rng, bool ep) {
  char cells[64] = {};
  bool white = rng() % 2 == 0;
  std::string ep_text = "-";
  if (ep) {
    int file = int(rng() % 8);
    int side_file = file == 0 ? 1 : file == 7 ? 6 : file + (rng() % 2 ? 1 : -1);
    int rank = white ? 4 : 3;  // the pawn that just moved stands on the fifth or fourth rank
    cells[rank * 8 + file] = white ? 'p' : 'P';
    cells[rank * 8 + side_file] = white ? 'P' : 'p';
    int passed = (white ? 5 : 2) * 8 + file, start = (white ? 6 : 1) * 8 + file;
    cells[passed] = cells[start] = '.';  // kept empty while the kings are placed
    cells[free_square(rng, cells, false)] = 'K';
    cells[free_square(rng, cells, false)] = 'k';
    cells[passed] = cells[start] = 0;
    ep_text = std::string(1, char('a' + file)) + char('1' + passed / 8);
  } else {
    cells[free_square(rng, cells, false)] = 'K';
    cells[free_square(rng, cells, false)] = 'k';
    int extra = 1 + int(rng() % 2);
    for (int i = 0; i < extra; i++) {
      char piece = "QRBNP"[rng() % 5];
      if (rng() % 2) piece = char(piece - 'A' + 'a');
      cells[free_square(rng, cells, piece == 'P' || piece == 'p')] = piece;
    }
  }
  return placement_text(cells) + (white ? " w - " : " b - ") + ep_text;
}

// The position is set in pos; true when it is legal and has a move to play.
inline bool set_legal_ending(Position* pos, const std::string& fen) {
  if (set_from_fen(pos, fen.c_str()) != 0 || position_unsound_reason(pos)) return false;
  int side = pos->side;
  if (is_attacked(pos, pos->king_sq[side ^ 1], side)) return false;
  return first_legal_move(pos) != 0;
}
