/*
 * Exercises the transposition table through its public calls: sizing, bucket placement,
 * replacement, validation on probing, mate scores, fill counting, clearing, line walking and
 * concurrent use. A store or probe is given only a position, and reaches the table through that
 * position's thread block, so a block must point at the test's table before anything is stored.
 * Most tests use positions that hold just a key; those that check moves or walk a line set up real
 * boards. The hash settings live in the global engine, so they are saved before each test and put
 * back after it.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <string>
#include "board/makemove.h"
#include "board/position.h"
#include "search/records.h"
#include "search/tt.h"
#include "test_support.h"

namespace {


// Gives each test a fresh one-megabyte table, with the hash on, two threads and generation 3. The
// expected ages, indices and entry counts in the tests rest on these values.
class TT : public ::testing::Test {
 protected:
  void SetUp() override {
    init_for_tests();
    home.td->tt = &table;
    // The order must match the fields of the struct below, since the values are assigned by
    // position. This has to come before alloc_quietly, which overwrites hash_mb.
    saved = {engine.search.search_control.hash_mb, engine.search.search_control.use_hash,
             engine.search.search_control.threads, engine.search.search_control.tt_age};
    engine.search.search_control.use_hash = 1;
    engine.search.search_control.threads = 2;
    engine.search.search_control.tt_age = 3;
    // If this fails, the test body is not run, but TearDown still is, so the settings are restored
    // either way.
    ASSERT_EQ(1, alloc_quietly(1));
  }
  void TearDown() override {
    tt_free(&table);
    engine.search.search_control.hash_mb = saved.hash_mb;
    engine.search.search_control.use_hash = saved.use_hash;
    engine.search.search_control.threads = saved.threads;
    engine.search.search_control.tt_age = saved.tt_age;
  }
  // Returns what tt_alloc returns, 1 for success and 0 for failure. The size travels through the
  // global hash_mb, not as an argument. The message is captured even when no caller wants it, to
  // keep it out of the test output.
  int alloc_quietly(int mb, std::string* out = nullptr) {
    engine.search.search_control.hash_mb = mb;
    testing::internal::CaptureStdout();
    int r = tt_alloc(engine.search, &table);
    std::string text = testing::internal::GetCapturedStdout();
    if (out) *out = text;
    return r;
  }
  // A position that only carries a key, for tests of placement and replacement.
  Position keyed(uint64_t key) {
    // The board stays empty, so such positions are stored with move 0: a probe checks a stored
    // move against the board.
    Position p{};
    p.key = key;
    p.thread = home.td;
    return p;
  }
  // The upper half is what an entry keeps as key_hi; the lower half picks the bucket. Widening
  // before the shift keeps the upper bits from being lost.
  static uint64_t key_of(uint32_t hi, uint32_t lo) { return uint64_t(hi) << 32 | lo; }

  struct {
    int32_t hash_mb;
    uint8_t use_hash;
    uint8_t threads;
    int16_t tt_age;
  } saved{};
  // A table of the test's own, and a block that searches with it.
  TranspositionTable table;
  // Declared after the table it points to, and so destroyed before it.
  TestBlock home;
};

TEST_F(TT, SizesAndMessage) {
  std::string out;
  struct Size {
    int mb;
    uint32_t entries, mask;
  };
  // A megabyte holds 65536 entries. The mask comes from the largest power of two that fits: 3 MB
  // give 196608 entries, but the mask is 131072 - 1, the same as for 2 MB.
  for (Size s : {Size{1, 65536, 65535}, Size{3, 196608, 131071}, Size{2, 131072, 131071}}) {
    ASSERT_EQ(1, alloc_quietly(s.mb, &out));
    EXPECT_EQ(s.entries, table.entries);
    EXPECT_EQ(s.mask, table.mask);
    EXPECT_EQ("info string allocated " + std::to_string(s.mb) + " Mbytes for hash table\n", out);
  }
  // Size 0 is a valid request: it succeeds and leaves a table without regular entries, which must
  // still accept a store and report a fill of 0.
  ASSERT_EQ(1, alloc_quietly(0));
  EXPECT_EQ(0u, table.entries);
  Position p = keyed(0x123456789ABCDEF1ULL);
  tt_store(&p, 1, 5, 0, 10, -100, 100);  // lands in the spare entries, harmlessly
  EXPECT_EQ(0, tt_hashfull(engine.search, &table, 10));
}

TEST_F(TT, BucketPlacementBySide) {
  // One megabyte: White buckets from the front, Black ones from the back.
  EXPECT_EQ(0u, tt_bucket_start(&table, key_of(7, 0)));
  EXPECT_EQ(65534u, tt_bucket_start(&table, key_of(7, 0xFFFE)));
  // An odd lower half counts down from the end: 0xFFFF gives 65536 - 65535 = 1, while the even
  // 0xFFFE above is used directly as 65534.
  EXPECT_EQ(1u, tt_bucket_start(&table, key_of(7, 0xFFFF)));
  EXPECT_EQ(65535u, tt_bucket_start(&table, key_of(7, 1)));
  // Bits above the mask drop out: 0xABC1235 & 0xFFFF is 0x1235, and being odd it is taken from the
  // end.
  EXPECT_EQ(65536u - 0x1235, tt_bucket_start(&table, key_of(7, 0xABC1235)));

  // Stored entries really sit there.
  Position black = keyed(key_of(0xBEEF, 0xFFFF));
  tt_store(&black, 1, 4, 0, 33, -100, 100);
  TTEntry e;
  ASSERT_TRUE(tt_read_slot(&table, 1, &e));
  EXPECT_EQ(0xBEEFu, e.key_hi);
  EXPECT_EQ(33, e.score);
  Position white = keyed(key_of(0xF00D, 0xFFFE));
  tt_store(&white, 1, 4, 0, 44, -100, 100);
  ASSERT_TRUE(tt_read_slot(&table, 65534, &e));
  EXPECT_EQ(0xF00Du, e.key_hi);
  ASSERT_TRUE(tt_probe(&black, &e));
  EXPECT_EQ(33, e.score);
  ASSERT_TRUE(tt_probe(&white, &e));
  EXPECT_EQ(44, e.score);
}

TEST_F(TT, StoreAndProbeRoundTrip) {
  Position p = keyed(key_of(0x1111, 0x2220));
  p.fifty = 17;
  struct Case {
    int score, alpha, beta;
    uint8_t bound;
  };
  // The window decides the bound: a score at or below alpha is an upper bound, at or above beta a
  // lower one, and in between exact. The three stores share a key and a depth, so each replaces
  // the one before.
  for (Case c : {Case{-50, -50, 50, BOUND_UPPER}, Case{50, -50, 50, BOUND_LOWER}, Case{10, -50, 50, BOUND_EXACT}}) {
    tt_store(&p, 2, 6, 0, c.score, c.alpha, c.beta);
    TTEntry e;
    ASSERT_TRUE(tt_probe(&p, &e));
    EXPECT_EQ(c.bound, e.bound);
    EXPECT_EQ(c.score, e.score);
    EXPECT_EQ(6, e.depth);
    EXPECT_EQ(3, e.age);
    EXPECT_EQ(17, e.fifty);
    EXPECT_EQ(0x1111u, e.key_hi);
  }
  // Same bucket, but an upper half that differs by one: the probe must compare it and miss.
  Position other = keyed(key_of(0x1112, 0x2220));
  TTEntry e;
  EXPECT_FALSE(tt_probe(&other, &e));

  engine.search.search_control.use_hash = 0;
  Position off = keyed(key_of(0x3333, 0x4440));
  tt_store(&off, 2, 6, 0, 1, -50, 50);
  // Switched on again before the probe, so that a miss can only mean that the store was skipped.
  engine.search.search_control.use_hash = 1;
  EXPECT_FALSE(tt_probe(&off, &e)) << "nothing is stored while the table is off";
}

TEST_F(TT, SameKeyReplacement) {
  Position p = keyed(key_of(0xAAAA, 0x100));
  TTEntry e;
  // A much deeper lower bound survives a shallow result.
  tt_store(&p, 1, 6, 0, 80, -50, 50);
  // 6 - 2 = 4 is greater than 3, so the stored lower bound stays.
  tt_store(&p, 1, 2, 0, 10, -50, 50);
  ASSERT_TRUE(tt_probe(&p, &e));
  EXPECT_EQ(6, e.depth);
  EXPECT_EQ(BOUND_LOWER, e.bound);
  // Depth 3 is close enough (6 - 3 is not greater than 3).
  tt_store(&p, 1, 3, 0, 10, -50, 50);
  ASSERT_TRUE(tt_probe(&p, &e));
  EXPECT_EQ(3, e.depth);

  // A deep upper bound is overwritten.
  Position q = keyed(key_of(0xBBBB, 0x200));
  tt_store(&q, 1, 6, 0, -80, -50, 50);
  // The same gap of 4 as above, but depth protects only a lower bound here, so the shallow exact
  // result wins.
  tt_store(&q, 1, 2, 0, 10, -50, 50);
  ASSERT_TRUE(tt_probe(&q, &e));
  EXPECT_EQ(2, e.depth);
  EXPECT_EQ(BOUND_EXACT, e.bound);
}

// Follows one bucket as it fills, then turns away a result that is too shallow, and finally gives
// up its old entries.
TEST_F(TT, BucketReplacement) {
  const uint32_t lo = 0x3000;  // one bucket: entries 0x3000..0x3003
  const int depths[4] = {12, 15, 20, 9};
  for (int i = 0; i < 4; ++i) {
    Position p = keyed(key_of(0x100 + i, lo));
    tt_store(&p, 1, depths[i], 0, 0, -50, 50);
  }
  for (int i = 0; i < 4; ++i) {
    TTEntry e;
    tt_read_slot(&table, lo + i, &e);
    EXPECT_EQ(0x100u + i, e.key_hi) << "new keys fill the bucket in order";
  }
  Position shallow = keyed(key_of(0x900, lo));
  tt_store(&shallow, 1, 1, 0, 0, -50, 50);
  TTEntry e;
  EXPECT_FALSE(tt_probe(&shallow, &e)) << "9 - 7 > 1: dropped";
  // One ply deeper is enough: 9 - 7 = 2 is not greater than 2, so the entry of depth 9 gives way.
  tt_store(&shallow, 1, 2, 0, 0, -50, 50);
  ASSERT_TRUE(tt_read_slot(&table, lo + 3, &e));
  EXPECT_EQ(0x900u, e.key_hi) << "replaces the shallowest entry";

  // Entries of an older search go first, in bucket order.
  engine.search.search_control.tt_age = 4;
  // Depth 0 would be dropped among entries of its own generation. Here it replaces the entry of
  // depth 12, because that one carries age 3.
  Position fresh = keyed(key_of(0xA00, lo));
  tt_store(&fresh, 1, 0, 0, 0, -50, 50);
  ASSERT_TRUE(tt_read_slot(&table, lo, &e));
  EXPECT_EQ(0xA00u, e.key_hi);
  // The first entry now has age 4, so the next old one in the bucket is taken.
  Position fresh2 = keyed(key_of(0xA01, lo));
  tt_store(&fresh2, 1, 0, 0, 0, -50, 50);
  ASSERT_TRUE(tt_read_slot(&table, lo + 1, &e));
  EXPECT_EQ(0xA01u, e.key_hi);
}

// All four entries are equally deep and 8 - 7 = 1 is not greater than 5, so the store goes through
// and only the tie rule picks the slot.
TEST_F(TT, ShallowestTieTakesLowestEntry) {
  const uint32_t lo = 0x5000;
  const int depths[4] = {8, 8, 8, 8};
  for (int i = 0; i < 4; ++i) {
    Position p = keyed(key_of(0x200 + i, lo));
    tt_store(&p, 1, depths[i], 0, 0, -50, 50);
  }
  Position p = keyed(key_of(0x777, lo));
  tt_store(&p, 1, 5, 0, 0, -50, 50);
  TTEntry e;
  ASSERT_TRUE(tt_read_slot(&table, lo, &e));
  EXPECT_EQ(0x777u, e.key_hi);
}

// The check value covers move, score and key together. Changing one of them in the raw slot,
// without a new check value, must turn a hit into a miss.
TEST_F(TT, DataCheckRejectsTornEntry) {
  Position p = keyed(key_of(0xC0DE, 0x640));
  tt_store(&p, 1, 5, 0, 123, -500, 500);
  TTEntry e;
  ASSERT_TRUE(tt_probe(&p, &e));
  ASSERT_TRUE(tt_read_slot(&table, 0x640, &e));
  EXPECT_EQ(tt_data_check(0, 123, p.key), e.data_check);
  // Another thread's score in this entry's slot: key matches, check does not.
  TTEntry torn = e;
  torn.score = 124;
  tt_write_slot(&table, 0x640, torn);
  EXPECT_FALSE(tt_probe(&p, &e));
  // Starts again from the intact entry, so that only the move is wrong this time.
  torn = e;
  torn.move = 0x0102;
  tt_write_slot(&table, 0x640, torn);
  EXPECT_FALSE(tt_probe(&p, &e));
}

TEST_F(TT, StoredMoveMustBePlayable) {
  TestBlock block;
  block.td->tt = &table;
  Position* pos = block.pos();
  set_from_fen(pos, START_FEN);
  TTEntry e;
  tt_store(pos, 1, 5, mv("e2", "e4"), 20, -50, 50);
  ASSERT_TRUE(tt_probe(pos, &e));
  EXPECT_EQ(mv("e2", "e4"), e.move);
  // A colliding position where that move is not possible.
  Position other = *pos;
  set_from_fen(&other, "rnbqkbnr/pppppppp/8/8/4N3/8/PPPPPPPP/RNBQKB1R w KQkq -");
  // Must follow set_from_fen, which sets up the new position. The equal key imitates a collision:
  // e4 now holds White's own knight, so the pawn cannot go there.
  other.key = pos->key;
  EXPECT_FALSE(tt_probe(&other, &e)) << "e2e4 through a knight";
  // A pawn going three squares, a knight moving straight, castling through its own pieces, and a
  // move of the side not to move. Had a store left the playable e2-e4 in place, the probe would
  // hit.
  for (Move bad : {mv("e2", "e5"), mv("g1", "g3"), mv("e1", "g1"), mv("e7", "e5")}) {
    tt_store(pos, 1, 5, bad, 20, -50, 50);
    EXPECT_FALSE(tt_probe(pos, &e)) << bad;
  }
  tt_store(pos, 1, 5, 0, 20, -50, 50);
  EXPECT_TRUE(tt_probe(pos, &e)) << "an entry without a move passes";
}

// In the table a mate score counts from the node, in the search from the root. Storing adds the
// ply and reading takes it off: 9990 found at ply 5 is stored as 9995 and reads as 9992 at ply 3.
TEST_F(TT, MateScoresRelativeToNode) {
  EXPECT_EQ(9995, tt_score_to_stored(9990, 5));
  EXPECT_EQ(9992, tt_score_from_stored(9995, 3));
  EXPECT_EQ(-9995, tt_score_to_stored(-9990, 5));
  EXPECT_EQ(-9992, tt_score_from_stored(-9995, 3));
  // The limits are not symmetric: adjustment starts at 9799 for positive scores but at -9800 for
  // negative ones.
  EXPECT_EQ(9798, tt_score_to_stored(9798, 5));
  EXPECT_EQ(9804, tt_score_to_stored(9799, 5));
  EXPECT_EQ(-9799, tt_score_to_stored(-9799, 5));
  EXPECT_EQ(-9805, tt_score_to_stored(-9800, 5));
  EXPECT_EQ(300, tt_score_to_stored(300, 9));

  Position p = keyed(key_of(0xDEAD, 0x880));
  tt_store(&p, 5, 4, 0, 9990, -10001, 10001);
  TTEntry e;
  ASSERT_TRUE(tt_probe(&p, &e));
  EXPECT_EQ(9995, e.score);
  // The check is computed from the adjusted score, not from the 9990 passed in.
  EXPECT_EQ(tt_data_check(0, 9995, p.key), e.data_check);
  EXPECT_EQ(9992, tt_score_from_stored(e.score, 3));
}

TEST_F(TT, HashfullCountsCurrentGeneration) {
  EXPECT_EQ(0, tt_hashfull(engine.search, &table, 20)) << "empty table";
  uint64_t mid = table.entries / 2;
  // Marks every second one of the 1000 entries around the middle, 500 in all. The result is in
  // thousandths, so it reads 500, and the control block gets the fraction 0.5.
  for (uint64_t i = mid - 500; i < mid + 500; i += 2) {
    TTEntry e{};
    e.age = 3;
    tt_write_slot(&table, i, e);
  }
  EXPECT_EQ(500, tt_hashfull(engine.search, &table, 7));
  EXPECT_FLOAT_EQ(0.5f, engine.search.search_control.hashfull);
  EXPECT_EQ(0, tt_hashfull(engine.search, &table, 6)) << "too shallow to report";
  engine.search.search_control.tt_age = 4;
  EXPECT_EQ(0, tt_hashfull(engine.search, &table, 7)) << "older generation";
}

// Index 65536 and up lie past the regular entries. They are in use, since a bucket that starts at
// 65534 runs on to 65537, so a clear must reach them too. Neither 3 nor 7 divides 65536 evenly.
TEST_F(TT, ClearZeroesWholeBlock) {
  for (int threads : {1, 3, 7}) {
    engine.search.search_control.threads = uint8_t(threads);
    TTEntry e{};
    e.key_hi = 99;
    e.age = 3;
    for (uint64_t i : {uint64_t(0), uint64_t(12345), uint64_t(65535), uint64_t(65536), uint64_t(65551)})
      tt_write_slot(&table, i, e);
    tt_clear(engine.search, &table);
    for (uint64_t i : {uint64_t(0), uint64_t(12345), uint64_t(65535), uint64_t(65536), uint64_t(65551)}) {
      TTEntry r;
      ASSERT_TRUE(tt_read_slot(&table, i, &r));
      EXPECT_EQ(0u, r.key_hi) << "entry " << i << " with " << threads << " threads";
    }
  }
  EXPECT_EQ(0.0f, engine.search.search_control.hashfull);
}

TEST_F(TT, FailedAllocationKeepsTable) {
  const uint64_t phys = uint64_t(sysconf(_SC_PHYS_PAGES)) * uint64_t(sysconf(_SC_PAGE_SIZE));
  // 32768 MB is 32 GB, the size requested below. With that much memory the allocation might
  // succeed and there would be no failure to test.
  if (phys >= (uint64_t(32768) << 20)) GTEST_SKIP() << "machine could hold the largest table";
  Position p = keyed(key_of(0x4242, 0x10));
  tt_store(&p, 1, 3, 0, 7, -50, 50);
  std::string out;
  EXPECT_EQ(0, alloc_quietly(32768, &out));
  EXPECT_EQ("", out) << "the caller reports the failure";
  EXPECT_EQ(65536u, table.entries);
  // alloc_quietly had set this to 32768, so tt_alloc must put the old size back when it fails.
  EXPECT_EQ(1, engine.search.search_control.hash_mb) << "size of the table in place";
  TTEntry e;
  ASSERT_TRUE(tt_probe(&p, &e));
  EXPECT_EQ(7, e.score);
}

TEST_F(TT, WalkPrincipalVariation) {
  TestBlock block;
  block.td->tt = &table;
  Position* pos = block.pos();
  set_from_fen(pos, START_FEN);
  const Move line[] = {mv("e2", "e4"), mv("e7", "e5"), mv("g1", "f3")};
  // Each move is stored under the position it is played from, so the board has to advance between
  // stores and be taken back before the walk.
  for (Move m : line) {
    tt_store(pos, 1, 5, m, 0, -50, 50);
    make_move(pos, m);
  }
  for (int i = 0; i < 3; ++i) unmake_move(pos);
  Move pv[MAX_PLY] = {};
  tt_walk_pv(pos, 1, pv);
  EXPECT_EQ(line[0], pv[1]);
  EXPECT_EQ(line[1], pv[2]);
  EXPECT_EQ(line[2], pv[3]);
  EXPECT_EQ(0, pv[4]);
  EXPECT_EQ(0, block.td->hist_len) << "every move taken back";
  char fen[128];
  write_fen(pos, fen, 0);
  EXPECT_STREQ(START_FEN, fen);
}

// Four stored moves lead back to the start position, so without a repetition check the walk would
// keep finding entries.
TEST_F(TT, WalkStopsAtRepetition) {
  TestBlock block;
  block.td->tt = &table;
  Position* pos = block.pos();
  set_from_fen(pos, START_FEN);
  // Knights out and back: the table leads round in a circle.
  const Move cycle[] = {mv("g1", "f3"), mv("g8", "f6"), mv("f3", "g1"), mv("f6", "g8")};
  for (int i = 0; i < 4; ++i) {
    tt_store(pos, 1, 5, cycle[i], 0, -50, 50);
    make_move(pos, cycle[i]);
  }
  for (int i = 0; i < 4; ++i) unmake_move(pos);
  Move pv[MAX_PLY];
  // A filler that the walk would not write itself: pv[11] still holding it shows that nothing was
  // written there after the line ended.
  for (Move& m : pv) m = 0xEEEE;
  pv[1] = 0;
  tt_walk_pv(pos, 1, pv);
  // Twice round; the start position then stands for the third time.
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(cycle[(i - 1) % 4], pv[i]) << i;
  EXPECT_EQ(0, pv[9]);
  EXPECT_EQ(0xEEEE, pv[11]);
  EXPECT_EQ(0, block.td->hist_len);
}

}  // namespace

#include <thread>
#include <vector>
#include "shell/engine.h"

namespace {

// Threads hammering the same few buckets never read back a mixed entry.
TEST_F(TT, ConcurrentStoresStayConsistent) {
  // The score follows from the key alone, so a reader can tell a foreign score without sharing any
  // state. For id 0 it is 1 * 37 - 1000 = -963, and the 64 ids give 64 different scores.
  auto score_for = [](uint64_t key) { return int((key >> 36) * 37 % 2000) - 1000; };
  std::vector<std::thread> threads;
  std::vector<int> bad(4, 0), hits(4, 0);
  for (int t = 0; t < 4; ++t) {
    // The thread number is captured by value because the loop goes on changing it. Each thread
    // counts in its own element of the vectors, so the counters need no lock.
    threads.emplace_back([&, t] {
      // The generator below would stay at zero for ever if it started there; t + 1 keeps the seed
      // from being zero.
      uint64_t x = 0x9E3779B97F4A7C15ULL * uint64_t(t + 1);
      for (int i = 0; i < 20000; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        // 64 keys shared by all threads over 8 neighbouring buckets.
        uint64_t id = (x >> 11) % 64;
        // Eight ids share each lower half, twice what a bucket of four holds, so threads keep
        // evicting each other's entries. Their upper halves differ, which tells them apart.
        uint64_t key = (id + 1) << 36 | (id & 7);
        Position p = keyed(key);
        if (i & 1) {
          tt_store(&p, 1, int(x % 20), 0, score_for(key), -2000, 2000);
        } else {
          TTEntry e;
          if (tt_probe(&p, &e)) {
            ++hits[t];
            if (e.score != score_for(key)) ++bad[t];
          }
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(0, bad[t]) << "thread " << t;
  // Without a single hit the checks above would pass with nothing compared.
  EXPECT_GT(hits[0] + hits[1] + hits[2] + hits[3], 0);
}

}  // namespace
