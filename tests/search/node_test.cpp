// Scores of the search on positions whose value is known: mates, stalemate,
// draws by rule, and the move classification the pruning depends on.
#include <gtest/gtest.h>
#include "shell/engine.h"
#include "shell/snapshot.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "search/search.h"
#include "search/search_params.h"
#include "search_fixture.h"
#include "test_support.h"

namespace {

TEST(SearchScores, KnownPositions) {
  struct Case {
    const char* fen;
    int depth;
    int score;
    const char* best;  // from-square and to-square, or "" for none
  };
  const Case cases[] = {
      // Mate in two: the checkmated side moves at ply 4, the root sees 9996.
      {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq -", 5, 9996, "d5f6"},
      // The root side is checkmated at ply 3.
      {"r2qkb1r/pp2nppp/3p1N2/2pN2B1/2BnP3/3P4/PPP2PPP/R2bK2R b KQkq -", 4, -9997, ""},
      // Mate in one from the root: 9998, and the iterations stop early.
      {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - -", 10, 9998, "d1d8"},
      // Stalemate at the root, and checkmate at the root.
      {"7k/5Q2/6K1/8/8/8/8/8 b - -", 5, 0, ""},
      {"R6k/6pp/8/8/8/8/8/7K b - -", 5, -9999, ""},
  };
  for (const Case& c : cases) {
    search_position(c.fen, c.depth);
    EXPECT_EQ(engine.search.search_control.score, c.score) << c.fen;
    if (c.best[0]) {
      EXPECT_EQ(engine.search.search_control.pv[1], mv(c.best, c.best + 2)) << c.fen;
    }
  }
}

TEST(SearchScores, FiftyMoveRuleDrawsEveryLine) {
  // King and queen against king wins, unless every move completes the
  // fifty-move count (counter 100 at the root, no capture or pawn move left).
  const char* fen = "8/8/8/4k3/8/8/8/KQ6 w - -";
  search_position(fen, 6);
  EXPECT_GT(engine.search.search_control.score, 500);
  prepare_search_globals();
  set_from_fen(&engine.search.game_td->pos, fen);
  engine.search.game_td->pos.fifty = 100;
  engine.search.search_control.depth_limit = 6;
  tt_clear(engine.search, &engine.tt);
  prepare_search();
  search_in_calling_thread(engine.search);
  EXPECT_EQ(engine.search.search_control.score, 0);
}

TEST(SearchScores, RepetitionInsideTheLineIsADraw) {
  // Black is far behind but checks forever: Qe1+ Kh2 Qh4+ Kg1 Qe1+.
  search_position("7k/RRQ3pp/8/8/8/8/4q1P1/6K1 b - -", 8);
  EXPECT_EQ(engine.search.search_control.score, 0);
}

TEST(SearchScores, ConsoleDepthSettingsOutsideTheTables) {
  // The console sets these without bounds: negative depths reach the
  // reduction table from evasions below the horizon, large ones pass the
  // margin tables. The search must stay in range and still find the mate.
  struct Case {
    int16_t Settings::*field;
    int16_t value;
  };
  const Case cases[] = {
      {&Settings::lmr_depth, -6},     {&Settings::lmr_depth, 0},       {&Settings::nmp_depth, -6},
      {&Settings::fp_depth, 40},      {&Settings::sep_depth, 40},      {&Settings::lmp_depth, 40},
      {&Settings::selectivity, -500}, {&Settings::selectivity, 32767},
  };
  const char* fen = "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq -";
  for (const Case& c : cases) {
    prepare_search_globals();
    engine.settings.*c.field = c.value;
    set_from_fen(&engine.search.game_td->pos, fen);
    engine.search.search_control.depth_limit = 6;
    tt_clear(engine.search, &engine.tt);
    prepare_search();
    search_in_calling_thread(engine.search);
    EXPECT_EQ(engine.search.search_control.score, 9996) << c.value;
    EXPECT_EQ(engine.search.search_control.pv[1], mv("d5", "f6")) << c.value;
  }
  prepare_search_globals();
}

TEST(MoveClass, Bits) {
  prepare_search_globals();
  struct Case {
    const char* fen;
    const char* move;
    Move promo;
    uint16_t expected;
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/8/8/R3K3 w - -", "a1a8", 0, MC_CHECK},
      {"4k3/8/8/8/8/8/8/R3K3 w - -", "a1a7", 0, 0},
      {"4k3/p7/8/8/8/8/8/R3K3 w - -", "a1a7", 0, MC_CAPTURE},
      {"4k3/1P6/8/8/8/8/8/4K3 w - -", "b7b8", PROMO_QUEEN, MC_CHECK | MC_PROMO | MC_ADVANCE},
      {"4k3/1P6/8/8/8/8/8/4K3 w - -", "b7b8", PROMO_KNIGHT, MC_ADVANCE},
      {"4k3/8/1P6/8/8/8/8/4K3 w - -", "b6b7", 0, MC_PAWN7 | MC_ADVANCE},
      {"4k3/8/8/1P6/8/8/8/4K3 w - -", "b5b6", 0, MC_ADVANCE},                 // free path ahead
      {"4k3/2p5/8/1P6/8/8/8/4K3 w - -", "b5b6", 0, 0},                        // an enemy pawn can stop it
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", "e5d6", 0, MC_CAPTURE | MC_ADVANCE},  // en passant, free path
      {"3k4/8/8/8/8/8/3B4/3RK3 w - -", "d2e3", 0, MC_CHECK},                  // discovered check
      {"k7/8/8/8/8/8/8/4K2R w K -", "e1g1", 0, 0},
  };
  for (const Case& c : cases) {
    set_from_fen(&engine.search.game_td->pos, c.fen);
    Position* pos = &engine.search.game_td->pos;
    Move m = mv(c.move, c.move + 2, c.promo);
    MoveEntry e{m, 0, pos->board[move_from(m)], pos->board[move_to(m)]};
    EXPECT_EQ(classify_move(pos, pos->side, &e), c.expected) << c.fen << " " << c.move;
  }
}

TEST(MoveClass, ThreatsRescueLateQuietMoves) {
  prepare_search_globals();
  struct Case {
    const char* fen;
    const char* move;
    bool threat;
  };
  const Case cases[] = {
      {"4k3/8/2r5/8/8/8/3N4/4K3 w - -", "d2b3", false},
      {"4k3/8/2r5/8/3N4/8/8/4K3 w - -", "d4b5", false},
      {"4k3/8/2r5/8/8/3N4/8/4K3 w - -", "d3e5", true},
      {"4k3/8/8/2r5/8/8/8/1N2K3 w - -", "b1a3", false},
      {"4k3/8/8/2r5/8/1N6/8/4K3 w - -", "b3a5", false},
      {"4k3/8/8/8/1r6/8/8/N3K3 w - -", "a1c2", true},
      {"4k3/8/8/8/8/1r6/8/N3K3 w - -", "a1c2", false},
      {"4k3/8/8/2q5/8/8/8/N3K3 w - -", "a1b3", true},
      {"4k3/8/8/2q5/8/3N4/8/4K3 w - -", "d3b4", false},
      {"4k3/8/8/8/8/8/3N4/4K3 w - -", "d2f3", false},
      {"4k3/8/8/3q4/8/8/3N4/4K3 w - -", "d2b3", false},
      {"4k3/8/8/3q4/8/8/2N5/4K3 w - -", "c2e3", true},
      {"4k3/8/8/1q6/8/8/2N5/4K3 w - -", "c2d4", true},
      // knight forks the queen
      {"4k3/8/8/1q6/8/8/8/2N1K3 w - -", "c1d3", false},
      {"4k3/8/8/8/1q6/8/8/2N1K3 w - -", "c1d3", true},
      // knight next to the king
      {"4k3/8/8/8/8/8/8/3NK3 w - -", "d1c3", false},
      {"4k3/8/8/8/8/5N2/8/4K3 w - -", "f3g5", true},
      {"4k3/8/8/8/8/8/5N2/4K3 w - -", "f2g4", false},
      {"4k3/8/8/8/5N2/8/8/4K3 w - -", "f4g6", true},
      // pawn attacks a minor piece
      {"4k3/8/8/2n5/8/1P6/8/4K3 w - -", "b3b4", true},
      {"4k3/8/8/2n5/8/8/1P6/4K3 w - -", "b2b3", false},
      // rook lines up with the queen through empty squares
      {"4k3/8/8/8/3q4/8/8/R3K3 w - -", "a1a4", true},
      {"4k3/8/8/8/3q4/8/8/R3K3 w - -", "a1a3", false},
      // king moves are never threats
      {"4k3/8/8/8/8/8/8/4K3 w - -", "e1d2", false},
  };
  for (const Case& c : cases) {
    set_from_fen(&engine.search.game_td->pos, c.fen);
    Position* pos = &engine.search.game_td->pos;
    Move m = mv(c.move, c.move + 2);
    MoveEntry e{m, 0, pos->board[move_from(m)], pos->board[move_to(m)]};
    EXPECT_EQ(makes_threat(pos, pos->side, &e), c.threat) << c.fen << " " << c.move;
  }
}

TEST(StaticPruning, NetworkThreatFromHangingPiecesAndRunningPawns) {
  // Without the hand-crafted threats, the loss of an attacked piece or a pawn
  // about to promote is estimated from the board. Depth 3 margin: 225.
  prepare_search_globals();
  apply_settings();
  struct Case {
    const char* fen;
    int eval;
    bool pruned;
  };
  const Case cases[] = {
      {"4k3/8/8/8/3Q4/8/PP6/4K3 w - -", 600, true},
      {"4k3/8/8/4p3/3Q4/8/PP6/4K3 w - -", 600, false},  // the pawn wins the queen: 1075
      {"4k3/8/8/4p3/3Q4/8/PP6/4K3 w - -", 1400, true},
      {"4k3/8/8/8/8/8/Pp6/4K3 w - -", 500, false},  // b2-b1 ahead: 350
      {"4k3/8/8/8/8/8/Pp6/4K3 w - -", 600, true},
      {"4k3/8/8/8/8/8/Pp6/1N2K3 w - -", 500, true},    // blocked: no threat
      {"4k3/8/8/8/4n3/8/PP3P2/4K3 w - -", 300, true},  // pawns count only below beta + 100
  };
  for (const Case& c : cases) {
    set_from_fen(&engine.search.game_td->pos, c.fen);
    engine.search.game_td->eval_options.mode = EVAL_NN;
    bool pruned = sep_prune(&engine.search.game_td->pos, WHITE, 3, c.eval, 0, 0);
    engine.search.game_td->eval_options.mode = EVAL_HCE;
    EXPECT_EQ(pruned, c.pruned) << c.fen << " " << c.eval;
  }
}

TEST(Quiescence, StandPatAtOrAboveBetaReturnsBetaExactly) {
  search_position("4k3/8/8/8/8/8/8/3QK3 w - -", 1);  // leaves block 0 ready
  ThreadData* td = engine.search.thread_blocks[0];
  init_thread_data(engine.search, 0);
  Move pv[MAX_PLY] = {};
  td->plies[1].static_eval = 900;
  EXPECT_EQ(qsearch(&td->pos, td->pos.side, 1, 0, -50, 100, 1, pv), 100);
  // Below beta the result never falls under alpha (fail-hard floor).
  td->plies[1].static_eval = -900;
  int v = qsearch(&td->pos, td->pos.side, 1, -1, 30, 100, 1, pv);
  EXPECT_EQ(v, 30);
}

}  // namespace

namespace {

// A node searched on its own at ply 2 of block 0, after a deep lower bound
// for its position was stored in the table.
struct StoredBound {
  ThreadData* td;
  StoredBound(int fifty) {
    search_position("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -", 1);
    init_thread_data(engine.search, 0);
    td = engine.search.thread_blocks[0];
    td->pos.fifty = uint8_t(fifty);
    tt_clear(engine.search, &engine.tt);
    tt_store(&td->pos, 2, 10, 0, 500, -SCORE_INF, 100);
    td->nodes = 0;
  }
  int search(int node_type) {
    Move pv[MAX_PLY] = {};
    td->ply = 2;  // the node stands where a root move would have led
    int v = search_node(&td->pos, td->pos.side, 2, 3, 0, 100, node_type, pv);
    td->ply = 1;
    return v;
  }
};

TEST(NodeTable, DeepBoundCutsOnlyNonPvNodesWithinTheFiftyMoveCount) {
  {
    StoredBound b(0);
    EXPECT_EQ(b.search(1), 100);  // the bound, not the stored 500
    EXPECT_EQ(b.td->nodes, 1u);   // nothing searched below
  }
  {
    StoredBound b(0);
    b.search(0);  // a principal-variation node searches on
    EXPECT_GT(b.td->nodes, 1u);
  }
  {
    StoredBound b(95);  // 95 + 10 reaches 100: the entry may be stale
    b.search(1);
    EXPECT_GT(b.td->nodes, 1u);
  }
}

}  // namespace
