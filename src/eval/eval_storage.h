// Per-thread evaluation storage kept inside ThreadData.
#pragma once
#include <cstdint>
#include "board/types.h"

using ScorePair = int32_t;

struct EvalCacheEntry {
  uint64_t key;
  int16_t threat[2];
  int16_t score;
  int16_t spare;
};

struct PawnEntry {
  uint64_t key;
  ScorePair white;
  ScorePair black;
};

constexpr int EVAL_CACHE_SIZE = 32768;
constexpr int PAWN_TABLE_SIZE = 16384;

// Scratch record of one hand-crafted evaluation.
struct EvalInfo {
  const Position* pos;
  Bitboard occupied;
  Bitboard king_zone[2];
  Bitboard att[2][8];
  Bitboard double_att[2];
  Bitboard pawn_att[2];
  Bitboard minor_att[2];
  Bitboard rook_att_level[2];
  Bitboard piece_att[2];
  int32_t attack_units[2];
  Bitboard outposts[2];
  Bitboard passed;
  Bitboard candidates;
  Bitboard hung[2];
  Bitboard free_pawns;
  uint8_t pst_xor[2];
  uint8_t same_wing;
  ScorePair acc[2];
  int16_t threat[2];
  float phase;
  uint8_t ply;
  uint8_t report;
};

struct EvalStorage {
  EvalCacheEntry eval_cache[EVAL_CACHE_SIZE];
  PawnEntry pawn_table[PAWN_TABLE_SIZE];
  EvalInfo info;
};
