// Special endgames answered by formula, and the king-and-pawn table.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include "board/types.h"

constexpr uint8_t KPK_ILLEGAL = 0;
constexpr uint8_t KPK_DRAW = 1;
constexpr uint8_t KPK_WIN = 2;
constexpr uint8_t KPK_UNDECIDED = 4;

// Two halves of 32 pawn squares (files a-d) x 64 x 64: pawn's side to move
// first, bare king's side to move at KPK_WEAK_TO_MOVE.
constexpr int KPK_HALF = 32 * 64 * 64;
constexpr int KPK_WEAK_TO_MOVE = KPK_HALF;
extern uint8_t kpk_table[2 * KPK_HALF];

// Squares in the table's frame: white pawn on files a-d.
inline int kpk_index(int pawn, int strong_king, int weak_king) {
  return (4 * square_rank(pawn) + square_file(pawn)) * 4096 + strong_king * 64 + weak_king;
}

namespace endgame_detail {
constexpr int centre_dist(int x) { return x <= 3 ? 3 - x : x - 4; }
constexpr std::array<int16_t, 64> make_centre_ring() {
  std::array<int16_t, 64> t{};
  for (int s = 0; s < 64; s++) {
    int f = s & 7, r = s >> 3;
    int edge = std::min(std::min(f, 7 - f), std::min(r, 7 - r));
    t[s] = int16_t(edge > 2 ? 2 : edge);
  }
  return t;
}
constexpr std::array<int16_t, 64> make_edge_distance() {
  std::array<int16_t, 64> t{};
  for (int s = 0; s < 64; s++) t[s] = int16_t(10 * (centre_dist(s & 7) + centre_dist(s >> 3)));
  return t;
}
}  // namespace endgame_detail

// 0 on the edge, 1 on the next ring, 2 on c3..f6.
inline constexpr std::array<int16_t, 64> centre_ring = endgame_detail::make_centre_ring();
// 0 on the four centre squares, 60 in the corners.
inline constexpr std::array<int16_t, 64> edge_distance = endgame_detail::make_edge_distance();
// Drives the bare king to a corner of the bishop's colour (a1/h8 for a dark
// bishop): high there, low along the light long diagonal. Index a1 = 0.
inline constexpr std::array<int16_t, 64> kbnk_corner = {
    9, 8, 7, 6, 5, 4, 3, 2,  // rank 1
    8, 7, 6, 5, 4, 3, 2, 3,  // rank 2
    7, 6, 4, 3, 2, 1, 3, 4,  // rank 3
    6, 5, 3, 1, 0, 2, 4, 5,  // rank 4
    5, 4, 2, 0, 1, 3, 5, 6,  // rank 5
    4, 3, 1, 2, 3, 4, 6, 7,  // rank 6
    3, 2, 3, 4, 5, 6, 7, 8,  // rank 7
    2, 3, 4, 5, 6, 7, 8, 9,  // rank 8
};

// Needs the board tables (king_attacks) built first.
void build_kpk_table();
// Recognisers of evaluate_hce step 2. Returns true and sets *score (from
// `side`'s view) when the material is one of the special endgames.
bool special_endgame(const Position* pos, int side, int* score);
