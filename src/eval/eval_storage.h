// Per-thread evaluation storage kept inside the thread block.
#pragma once
#include <cstdint>
#include "board/types.h"
#include "eval/nn_state.h"

using ScorePair = int32_t;

struct EvalCacheEntry {
  uint64_t key;
  int16_t threat[2];
  int16_t score;
  // Which evaluation wrote the score: the two evaluations share the table,
  // and a score of one must never answer for the other or for another network.
  uint16_t source;
};

constexpr uint16_t EVAL_SOURCE_HCE = 0;

struct PawnEntry {
  uint64_t key;
  ScorePair white;
  ScorePair black;
};

constexpr int EVAL_CACHE_SIZE = 32768;
constexpr int PAWN_TABLE_SIZE = 16384;

// Report rows: the accumulator change of each section, per colour.
enum ReportRow : int {
  ROW_PAWNS = 0,
  ROW_KNIGHTS,
  ROW_BISHOPS,
  ROW_ROOKS,
  ROW_QUEENS,
  ROW_KING,
  ROW_PPAWNS,
  ROW_THREATS,
  ROW_SPECIAL,
  REPORT_ROWS
};

// Scratch record of one hand-crafted evaluation.
struct ParamTable;

struct EvalInfo {
  const Position* pos;
  const ParamTable* params;
  Bitboard occupied;
  Bitboard king_zone[2];
  Bitboard att[2][8];  // 0 all, 1 pawns .. 5 queens, 6 king
  Bitboard double_att[2];
  Bitboard pawn_att[2];
  Bitboard minor_att[2];
  Bitboard rook_att_level[2];
  Bitboard piece_att[2];
  Bitboard front_fill[2];
  Bitboard front_span[2];
  Bitboard outposts[2];
  Bitboard passed;
  Bitboard candidates;
  Bitboard hung;
  Bitboard free_pawns;
  int32_t attack_units[2];
  uint8_t pst_xor[2];
  uint8_t same_wing;
  ScorePair acc[2];
  int32_t threat[2];  // stored as 16-bit in the cache and ply record
  float phase;
  uint8_t ply;
  uint8_t report;
  ScorePair snapshot[2];
  ScorePair rows[REPORT_ROWS][2];
};

struct EvalStorage {
  EvalCacheEntry eval_cache[EVAL_CACHE_SIZE];
  PawnEntry pawn_table[PAWN_TABLE_SIZE];
  EvalInfo info;
  NnThreadState nn;
};

inline uint64_t eval_cache_index(uint64_t key) { return key & (EVAL_CACHE_SIZE - 1); }

inline EvalCacheEntry* eval_cache_slot(EvalStorage* es, uint64_t key) {
  return &es->eval_cache[eval_cache_index(key)];
}

// The table is larger than the processor's nearer caches: a node asks for
// its slot early, so the miss overlaps the work before the evaluation.
inline void eval_cache_prefetch(const EvalStorage* es, uint64_t key) {
  __builtin_prefetch(&es->eval_cache[eval_cache_index(key)]);
}
