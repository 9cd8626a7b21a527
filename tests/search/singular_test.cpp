// The singular test at a node: the search without the hash move, and what
// the node makes of it.
#include <gtest/gtest.h>
#include "eval/nn_embedded.h"
#include "eval/nn_network.h"
#include "search/search.h"
#include "search_fixture.h"
#include "test_support.h"

namespace {

// Block 0 ready at `fen`, standing at ply 2 as a root move would have left it.
ThreadData* block_at(const char* fen) {
  search_position(fen, 1);
  init_thread_data(engine.search, 0);
  ThreadData* td = engine.search.thread_blocks[0];
  td->ply = 2;
  td->iter_depth = 12;
  td->nodes = 0;
  return td;
}

TEST(Singular, OnlyTheExcludedMoveLegalIsNeitherMateNorStored) {
  // White's one legal move is c3-c4: without it the side has no move, which
  // is no stalemate, and the test's window must not reach the table.
  ThreadData* td = block_at("1b2k1r1/8/8/8/8/2P5/8/7K w - -");
  tt_clear(engine.search, &engine.tt);
  PlyRecord* rec = &td->plies[2];
  Move only = mv("c3", "c4");
  rec->hash_move = only;
  rec->excluded = only;
  rec->singular = 0;
  rec->iid_active = 0;
  Move pv[MAX_PLY] = {};
  int v = search_moves(&td->pos, td->pos.side, 2, 3, -50, -49, 0, NODE_CUT, pv);
  rec->excluded = 0;
  EXPECT_EQ(v, -50);
  TTEntry entry;
  EXPECT_FALSE(tt_probe(&td->pos, &entry));
}

// The shipped network, loaded for the life of the object (none in a build without it).
struct ShippedNetwork {
  bool loaded = false;
  ShippedNetwork() {
    EmbeddedNetwork e = nn_embedded_network();
    if (!e.data) return;
    char message[NN_MESSAGE_LIMIT];
    loaded = load_network_bytes(test_networks(), e.data, e.size, "built-in", message, sizeof message) == NN_LOAD_OK;
    engine.shell_state.nn_mode = 1;
  }
  ~ShippedNetwork() {
    engine.shell_state.nn_mode = 0;
    unload_networks(test_networks());
  }
};

TEST(Singular, AMoveThatAloneHoldsTheStoredBoundIsExtended) {
  ShippedNetwork net;
  if (!net.loaded) GTEST_SKIP() << "built without a network";
  struct Case {
    const char* fen;
    const char* from;
    const char* to;
    int bound;
    bool singular;
  };
  const Case cases[] = {
      // Only the capture wins the queen.
      {"4k3/8/8/3q4/4P3/8/8/4K3 w - -", "e4", "d5", 800, true},
      // Many moves keep an even opening even.
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "e2", "e4", 0, false},
  };
  for (const Case& c : cases) {
    ThreadData* td = block_at(c.fen);
    ASSERT_EQ(td->eval_options.mode, EVAL_NN);
    tt_clear(engine.search, &engine.tt);
    Move hash = mv(c.from, c.to);
    tt_store(&td->pos, 2, 10, hash, c.bound, -SCORE_INF, c.bound);  // a lower bound
    Move pv[MAX_PLY] = {};
    search_node(&td->pos, td->pos.side, 2, 8, -SCORE_INF, SCORE_INF, NODE_PV, pv);
    EXPECT_EQ(td->plies[2].singular, c.singular ? hash : Move(0)) << c.fen;
    EXPECT_EQ(pv[2], hash) << c.fen;
  }
}

TEST(Singular, TheHandCraftedEvaluationSearchesWithoutIt) {
  ThreadData* td = block_at("4k3/8/8/3q4/4P3/8/8/4K3 w - -");
  ASSERT_EQ(td->eval_options.mode, EVAL_HCE);
  tt_clear(engine.search, &engine.tt);
  Move hash = mv("e4", "d5");
  tt_store(&td->pos, 2, 10, hash, 800, -SCORE_INF, 800);
  Move pv[MAX_PLY] = {};
  search_node(&td->pos, td->pos.side, 2, 8, -SCORE_INF, SCORE_INF, NODE_PV, pv);
  EXPECT_EQ(td->plies[2].singular, Move(0));
  EXPECT_EQ(pv[2], hash);
}

}  // namespace
