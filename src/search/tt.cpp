#include "search/tt.h"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"
#include "search/records.h"
#include "search/search_context.h"
#include "board/text_hook.h"

namespace {

constexpr uint64_t SPARE_ENTRIES = 16;
constexpr int MAX_HASH_MB = 32768;
// Every probe lands on a random page; with small pages nearly each one also
// misses the address cache, which costs more than the memory read itself.
constexpr size_t LARGE_PAGE_BYTES = size_t(2) << 20;

inline uint64_t load_word(uint64_t& w) { return std::atomic_ref<uint64_t>(w).load(std::memory_order_relaxed); }
inline void store_word(uint64_t& w, uint64_t v) { std::atomic_ref<uint64_t>(w).store(v, std::memory_order_relaxed); }

inline uint64_t pack_data(Move move, int score, int depth, int bound, int age, int fifty) {
  return uint64_t(move) | uint64_t(uint16_t(score)) << 16 | uint64_t(uint8_t(depth)) << 32 |
         uint64_t(uint8_t(bound)) << 40 | uint64_t(uint8_t(age)) << 48 | uint64_t(uint8_t(fifty)) << 56;
}

inline void unpack(uint64_t w0, uint64_t w1, TTEntry* e) {
  e->key_hi = uint32_t(w0);
  e->data_check = uint32_t(w0 >> 32);
  e->move = Move(w1);
  e->score = int16_t(uint16_t(w1 >> 16));
  e->depth = int8_t(uint8_t(w1 >> 32));
  e->bound = uint8_t(w1 >> 40);
  e->age = uint8_t(w1 >> 48);
  e->fifty = uint8_t(w1 >> 56);
}

inline int slot_depth(uint64_t w1) { return int8_t(uint8_t(w1 >> 32)); }
inline int slot_bound(uint64_t w1) { return uint8_t(w1 >> 40); }
inline int slot_age(uint64_t w1) { return uint8_t(w1 >> 48); }

inline TTSlot* bucket_of(const TranspositionTable* tt, uint64_t key) { return tt->base + tt_bucket_start(tt, key); }

// The table of the search thread a position belongs to.
inline TranspositionTable* table_of(const Position* pos) { return thread_of(pos)->tt; }

inline uint8_t current_age(const SearchContext& ctx) { return uint8_t(ctx.search_control.tt_age); }

// A table larger than the machine's memory is refused outright: with
// overcommit the allocation could succeed and the first clear be killed.
uint64_t physical_memory_bytes() {
  long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || page <= 0) return UINT64_MAX;
  return uint64_t(pages) * uint64_t(page);
}

// A hint only: where the system has no large pages the table works as before.
void ask_for_large_pages(void* block, size_t bytes) {
#ifdef MADV_HUGEPAGE
  madvise(block, bytes, MADV_HUGEPAGE);
#else
  (void)block;
  (void)bytes;
#endif
}

struct ClearJob {
  TTSlot* base;
  uint64_t begin;
  uint64_t end;
};

void* clear_worker(void* arg) {
  auto* job = static_cast<ClearJob*>(arg);
  std::memset(static_cast<void*>(job->base + job->begin), 0, (job->end - job->begin) * sizeof(TTSlot));
  return nullptr;
}

}  // namespace

uint64_t tt_bucket_start(const TranspositionTable* tt, uint64_t key) {
  uint64_t i = key & tt->mask;
  return (key & 1) ? tt->entries - i : i;
}

bool tt_read_slot(const TranspositionTable* tt, uint64_t index, TTEntry* out) {
  if (!tt->base || index >= tt->entries + SPARE_ENTRIES) return false;
  TTSlot& s = tt->base[index];
  unpack(load_word(s.w[0]), load_word(s.w[1]), out);
  return true;
}

void tt_write_slot(TranspositionTable* tt, uint64_t index, const TTEntry& e) {
  if (!tt->base || index >= tt->entries + SPARE_ENTRIES) return;
  TTSlot& s = tt->base[index];
  store_word(s.w[0], uint64_t(e.key_hi) | uint64_t(e.data_check) << 32);
  store_word(s.w[1], pack_data(e.move, e.score, e.depth, e.bound, e.age, e.fifty));
}

int tt_alloc(SearchContext& ctx, TranspositionTable* tt) {
  SearchControl& sc = ctx.search_control;
  generate_zobrist();  // draws the keys once
  int mb = sc.hash_mb;
  if (mb < 0) mb = 0;
  if (mb > MAX_HASH_MB) mb = MAX_HASH_MB;
  uint64_t entries = uint64_t(mb) * 65536;
  // Whole large pages, as aligned allocation requires a multiple of the alignment.
  const size_t bytes = size_t(round_up((entries + SPARE_ENTRIES) * sizeof(TTSlot), LARGE_PAGE_BYTES));
  void* block = bytes <= physical_memory_bytes() ? std::aligned_alloc(LARGE_PAGE_BYTES, bytes) : nullptr;
  if (!block) {
    // The table in place stays; so does the size it was made for.
    if (tt->base) sc.hash_mb = int32_t(tt->entries / 65536);
    return 0;
  }
  ask_for_large_pages(block, bytes);

  tt_free(tt);
  tt->base = static_cast<TTSlot*>(block);
  tt->entries = uint32_t(entries);
  tt->end = tt->base + entries;
  tt->mask = entries ? uint32_t(std::bit_floor(entries) - 1) : 0;
  emit_textf(TEXT_LINE, "info string allocated %d Mbytes for hash table\n", mb);
  // Cleared even while the table is off, so it never holds stale bytes.
  tt_clear(ctx, tt);
  return 1;
}

void tt_free(TranspositionTable* tt) {
  std::free(tt->base);
  *tt = TranspositionTable{};
}

void tt_clear(SearchContext& ctx, TranspositionTable* tt) {
  if (!tt->base) return;
  int threads = ctx.search_control.threads;
  if (threads < 1) threads = 1;
  if (threads > MAX_THREADS) threads = MAX_THREADS;
  uint64_t share = tt->entries / uint64_t(threads);
  ClearJob jobs[MAX_THREADS];
  pthread_t ids[MAX_THREADS];
  bool started[MAX_THREADS];
  for (int t = 0; t < threads; ++t) {
    jobs[t].base = tt->base;
    jobs[t].begin = share * uint64_t(t);
    // The last slice also takes the remainder of the division and the spare entries.
    jobs[t].end = t == threads - 1 ? tt->entries + SPARE_ENTRIES : share * uint64_t(t + 1);
    started[t] = pthread_create(&ids[t], nullptr, clear_worker, &jobs[t]) == 0;
    // Without a worker the slice is cleared here; the table ends up zero either way.
    if (!started[t]) clear_worker(&jobs[t]);
  }
  for (int t = 0; t < threads; ++t)
    if (started[t] && pthread_join(ids[t], nullptr) != 0) std::exit(-1);
  ctx.search_control.hashfull = 0;
}

void tt_store(const Position* pos, int ply, int depth, Move move, int score, int alpha, int beta) {
  const TranspositionTable* tt = table_of(pos);
  const SearchContext& ctx = *thread_of(pos)->ctx;
  if (!ctx.search_control.use_hash || !tt || !tt->base) return;
  uint8_t bound = score <= alpha ? BOUND_UPPER : score >= beta ? BOUND_LOWER : BOUND_EXACT;
  int stored = tt_score_to_stored(score, ply);
  if (depth < 0) depth = 0;
  if (depth > 127) depth = 127;
  uint64_t key = pos->key;
  uint32_t key_hi = uint32_t(key >> 32);
  uint8_t age = current_age(ctx);
  TTSlot* bucket = bucket_of(tt, key);

  uint64_t data[4];
  for (int i = 0; i < 4; ++i) data[i] = load_word(bucket[i].w[1]);

  TTSlot* target = nullptr;
  for (int i = 0; i < 4 && !target; ++i) {
    if (uint32_t(load_word(bucket[i].w[0])) != key_hi) continue;
    // A much deeper lower or exact bound of the same position survives.
    if (slot_depth(data[i]) - 3 > depth && slot_bound(data[i]) != BOUND_UPPER) return;
    target = &bucket[i];
  }
  for (int i = 0; i < 4 && !target; ++i)
    if (slot_age(data[i]) != age) target = &bucket[i];
  if (!target) {
    int a = slot_depth(data[1]) < slot_depth(data[0]) ? 1 : 0;
    int b = slot_depth(data[3]) < slot_depth(data[2]) ? 3 : 2;
    int pick = slot_depth(data[b]) < slot_depth(data[a]) ? b : a;
    if (slot_depth(data[pick]) - 7 > depth) return;
    target = &bucket[pick];
  }

  uint32_t check = tt_data_check(move, stored, key);
  store_word(target->w[0], uint64_t(key_hi) | uint64_t(check) << 32);
  store_word(target->w[1], pack_data(move, stored, depth, bound, age, pos->fifty));
}

void tt_prefetch(const TranspositionTable* tt, uint64_t key) {
  if (!tt || !tt->base) return;
  // A bucket may straddle two cache lines.
  const TTSlot* bucket = bucket_of(tt, key);
  __builtin_prefetch(bucket);
  __builtin_prefetch(bucket + 3);
}

bool tt_probe(const Position* pos, TTEntry* out) {
  const TranspositionTable* tt = table_of(pos);
  if (!tt || !tt->base) return false;
  uint64_t key = pos->key;
  uint32_t key_hi = uint32_t(key >> 32);
  TTSlot* bucket = bucket_of(tt, key);
  for (int i = 0; i < 4; ++i) {
    uint64_t w0 = load_word(bucket[i].w[0]);
    if (uint32_t(w0) != key_hi) continue;
    TTEntry e;
    unpack(w0, load_word(bucket[i].w[1]), &e);
    if (tt_data_check(e.move, e.score, key) != e.data_check) return false;
    if (e.move != MOVE_NONE && !is_pseudo_legal(pos, e.move)) return false;
    *out = e;
    return true;
  }
  return false;
}

int tt_hashfull(SearchContext& ctx, const TranspositionTable* tt, int depth) {
  SearchControl& sc = ctx.search_control;
  if (depth <= 6 || !tt || !tt->base || tt->entries < 3000) {
    sc.hashfull = 0;
    return 0;
  }
  uint64_t mid = tt->entries / 2;
  uint8_t age = current_age(ctx);
  int count = 0;
  for (uint64_t i = mid - 500; i < mid + 500; ++i)
    if (slot_age(load_word(tt->base[i].w[1])) == age) ++count;
  sc.hashfull = float(count * 0.001);
  return count;
}

void tt_walk_pv(Position* pos, int index, Move* pv) {
  constexpr int LAST_INDEX = MAX_SEARCH_DEPTH;
  if (index < 0 || index > LAST_INDEX) return;
  Move m = pv[index];
  if (m == MOVE_NONE) {
    if (!thread_of(pos)->ctx->search_control.use_hash) return;
    TTEntry e;
    if (!tt_probe(pos, &e)) return;
    m = e.move;
    pv[index + 1] = MOVE_NONE;
    if (m == MOVE_NONE || is_draw(pos, 0)) return;
  }
  // A move handed in by the caller gets the same check as a stored one.
  if (!is_pseudo_legal(pos, m)) return;
  pv[index] = m;
  make_move(pos, m);
  if (index + 1 <= LAST_INDEX) tt_walk_pv(pos, index + 1, pv);
  unmake_move(pos);
}
