// Shared transposition table.
#pragma once
#include <cstdint>
#include "board/types.h"

constexpr uint8_t BOUND_UPPER = 1;
constexpr uint8_t BOUND_LOWER = 2;
constexpr uint8_t BOUND_EXACT = 3;

// A copy of one table entry, as probes hand it out.
struct TTEntry {
  uint32_t key_hi;
  uint32_t data_check;
  Move move;
  int16_t score;  // in stored form: mate scores relative to the node
  int8_t depth;
  uint8_t bound;
  uint8_t age;
  uint8_t fifty;
};
static_assert(sizeof(TTEntry) == 16);

// Each entry is two 64-bit words read and written whole with relaxed atomics:
// a reader may still see one word of an older entry, which the data check
// rejects, but never a torn word.
struct TTSlot {
  uint64_t w[2];
};

// The table's memory, owned by the engine; the search reaches it through the
// pointer in its thread blocks.
struct TranspositionTable {
  TTSlot* base = nullptr;
  TTSlot* end = nullptr;
  // Regular entries (Hash MB x 65536) and the index mask of the buckets.
  uint32_t entries = 0;
  uint32_t mask = 0;
};

struct SearchContext;

// Obtains a table of the context's SearchControl.hash_mb megabytes. The old
// table is freed only once the new one exists; on failure returns 0 and keeps
// the old one.
int tt_alloc(SearchContext& ctx, TranspositionTable* tt);
void tt_free(TranspositionTable* tt);
// Clears the table with as many threads as the context searches with.
void tt_clear(SearchContext& ctx, TranspositionTable* tt);
// The search's entry points find the table through the position's thread block.
void tt_store(const Position* pos, int ply, int depth, Move move, int score, int alpha, int beta);
bool tt_probe(const Position* pos, TTEntry* out);
// Starts loading the bucket of `key` into the cache; changes nothing.
void tt_prefetch(const TranspositionTable* tt, uint64_t key);
// Permille of a sample of the table written by the context's current search.
int tt_hashfull(SearchContext& ctx, const TranspositionTable* tt, int depth);
void tt_walk_pv(Position* pos, int index, Move* pv);

// Mate scores are kept relative to the node that stored them.
constexpr int tt_score_to_stored(int score, int ply) {
  return score < -MATE_LIKE ? score - ply : score >= MATE_LIKE ? score + ply : score;
}
constexpr int tt_score_from_stored(int stored, int ply) {
  return stored < -MATE_LIKE ? stored + ply : stored >= MATE_LIKE ? stored - ply : stored;
}
constexpr uint32_t tt_data_check(Move move, int stored_score, uint64_t key) {
  return (uint32_t(move) << 16) ^ uint32_t(key >> 2) ^ uint32_t(stored_score + 15000);
}

// Entry index where the bucket of a key begins (White from the front, Black
// from the back), and raw access to one entry, for diagnostics and tests.
uint64_t tt_bucket_start(const TranspositionTable* tt, uint64_t key);
bool tt_read_slot(const TranspositionTable* tt, uint64_t index, TTEntry* out);
void tt_write_slot(TranspositionTable* tt, uint64_t index, const TTEntry& entry);
