// Precomputed attack tables and the attack queries over them.
#pragma once
#include <bit>
#include "board/types.h"

// Declares the lookup tables and gives the bit helpers and slider attacks that work on them
// inline. A slider's attack set starts from its empty-board set, and the part of each ray behind
// the nearest blocker is removed. Direction indexes the ray table, so its order must match the
// step arrays that fill it. The tables hold zeros until init_board_tables has run.
enum Direction { NORTH = 0, SOUTH, EAST, WEST, NORTH_EAST, NORTH_WEST, SOUTH_EAST, SOUTH_WEST };

extern Bitboard king_attacks[64];
extern Bitboard knight_attacks[64];
extern Bitboard pawn_attacks[2][64];
extern Bitboard ray[8][64];
extern Bitboard bishop_empty[64];
extern Bitboard rook_empty[64];
extern Bitboard between[64][64];
extern Bitboard rank_neighbours[64];
extern Bitboard pawn_front_span[2][64];

void init_board_tables();

inline int lsb(Bitboard b) { return std::countr_zero(b); }
inline int msb(Bitboard b) { return 63 - std::countl_zero(b); }
// Needs a non-empty set: for zero it returns 64, which is no square. It also clears the returned
// bit in the caller's variable.
inline int pop_lsb(Bitboard& b) {
  int s = std::countr_zero(b);
  b &= b - 1;
  return s;
}
inline int popcount(Bitboard b) { return std::popcount(b); }

inline Bitboard bishop_attacks(int s, Bitboard occ) {
  // Upward rays meet their nearest blocker at the lowest bit, downward rays at the highest. The
  // added bit 63 or bit 0 covers a ray without blockers: the rays used from those corners are
  // empty, so the XOR then removes nothing.
  int a = lsb((ray[NORTH_EAST][s] & occ) | bit(63));
  int b = lsb((ray[NORTH_WEST][s] & occ) | bit(63));
  int c = msb((ray[SOUTH_EAST][s] & occ) | 1);
  int d = msb((ray[SOUTH_WEST][s] & occ) | 1);
  return bishop_empty[s] ^ ray[NORTH_EAST][a] ^ ray[NORTH_WEST][b] ^ ray[SOUTH_EAST][c] ^ ray[SOUTH_WEST][d];
}

inline Bitboard rook_attacks(int s, Bitboard occ) {
  // For a rook on a1 with a blocker on a4, the XOR removes a5 to a8 and keeps a2 to a4. The
  // blocker's square stays in the set whatever its colour.
  int a = lsb((ray[NORTH][s] & occ) | bit(63));
  int b = lsb((ray[EAST][s] & occ) | bit(63));
  int c = msb((ray[SOUTH][s] & occ) | 1);
  int d = msb((ray[WEST][s] & occ) | 1);
  return rook_empty[s] ^ ray[NORTH][a] ^ ray[EAST][b] ^ ray[SOUTH][c] ^ ray[WEST][d];
}

inline Bitboard occupancy(const Position* pos) { return pos->bb[0][0] | pos->bb[1][0]; }

bool is_attacked(const Position* pos, int square, int by_colour);
int find_attacker(const Position* pos, int square, int by_colour, Bitboard occ);
inline int distance(int a, int b) {
  int df = square_file(a) - square_file(b), dr = square_rank(a) - square_rank(b);
  df = df < 0 ? -df : df;
  dr = dr < 0 ? -dr : dr;
  return df > dr ? df : dr;
}
