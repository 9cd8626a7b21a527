// Term groups of the hand-crafted evaluation and the helpers they share.
#pragma once
#include "board/attacks.h"
#include "eval/eval_block.h"
#include "eval/eval_storage.h"
#include "eval/params.h"

constexpr Bitboard LIGHT_SQUARES = 0x55aa55aa55aa55aaULL;
constexpr Bitboard DARK_SQUARES = 0xaa55aa55aa55aa55ULL;

inline int relative_rank(int colour, int sq) { return colour == WHITE ? sq >> 3 : (sq ^ 56) >> 3; }

// One rank towards the enemy of `colour`.
inline Bitboard forward(int colour, Bitboard b) { return colour == WHITE ? b << 8 : b >> 8; }

inline Bitboard fill_up(Bitboard b) {
  b |= b << 8;
  b |= b << 16;
  b |= b << 32;
  return b;
}
inline Bitboard fill_down(Bitboard b) {
  b |= b >> 8;
  b |= b >> 16;
  b |= b >> 32;
  return b;
}

// A parameter scaled by a fraction: each half truncated toward zero on its own.
inline ScorePair scaled(const EvalParam* p, float g) { return make_sp(int(p->mg * g), int(p->eg * g)); }
inline ScorePair times(const EvalParam* p, int n) { return ScorePair(uint32_t(p->packed) * uint32_t(n)); }
inline void add(ScorePair& acc, ScorePair v) { acc = ScorePair(uint32_t(acc) + uint32_t(v)); }

// Closes a report section: stores each colour's change since the last one.
inline void end_section(EvalInfo* ei, int row) {
  if (!ei->report) return;
  for (int c = 0; c < 2; c++) {
    ei->rows[row][c] = ScorePair(uint32_t(ei->acc[c]) - uint32_t(ei->snapshot[c]));
    ei->snapshot[c] = ei->acc[c];
  }
}

void eval_pawn_structure(EvalBlock* td, EvalInfo* ei);  // group 1
void eval_knights(EvalInfo* ei);                        // group 2
void eval_bishops(EvalInfo* ei);                        // group 3
void eval_rooks(EvalInfo* ei);                          // group 4
void eval_queens(EvalInfo* ei);                         // group 5
void eval_kings(EvalInfo* ei);                          // group 6
void eval_passed_pawns(EvalInfo* ei);                   // group 7
void eval_candidates(EvalInfo* ei);                     // group 8
void eval_threats(EvalInfo* ei);                        // group 9
void eval_pins(EvalInfo* ei);                           // group 10

// Drawishness factor for score s (from White's view).
float scale_factor(const Position* pos, int s);
// Prints the breakdown of the last evaluation.
void print_eval_report(const EvalInfo* ei, float factor);
