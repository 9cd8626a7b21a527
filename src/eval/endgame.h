// Special endgames answered by formula, and the king-and-pawn table.
#pragma once
#include <cstdint>
#include "board/types.h"

constexpr uint8_t KPK_ILLEGAL = 0;
constexpr uint8_t KPK_DRAW = 1;
constexpr uint8_t KPK_WIN = 2;
constexpr uint8_t KPK_UNDECIDED = 4;

extern uint8_t kpk_table[2 * 32 * 64 * 64];
inline int kpk_index(int pawn, int strong_king, int weak_king) {
  return (4 * square_rank(pawn) + square_file(pawn)) * 4096 + strong_king * 64 + weak_king;
}

void build_kpk_table();
// Recognisers of evaluate_hce step 2. Returns true and sets *score (from
// `side`'s view) when the material is one of the special endgames.
bool special_endgame(const Position* pos, int side, int* score);
