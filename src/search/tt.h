// Shared transposition table.
#pragma once
#include "board/types.h"

constexpr uint8_t BOUND_UPPER = 1;
constexpr uint8_t BOUND_LOWER = 2;
constexpr uint8_t BOUND_EXACT = 3;

struct TTEntry {
  uint32_t key_hi;
  uint32_t data_check;
  Move move;
  int16_t score;
  uint8_t depth;
  uint8_t bound;
  uint8_t age;
  uint8_t fifty;
};

int tt_alloc();  // 1 on success, 0 when memory could not be obtained
void tt_free();
void tt_clear();
void tt_store(const Position* pos, int ply, int depth, Move move, int score, int alpha, int beta);
bool tt_probe(const Position* pos, TTEntry* out);
int tt_hashfull(int depth);
void tt_walk_pv(Position* pos, int index, Move* pv);
