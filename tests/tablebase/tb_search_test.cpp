// What the search does with the tables: root result, castling rule, scores
// of the first table position on a line, and nothing at all with tables off.
#include <gtest/gtest.h>
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "search/root.h"
#include "search/search_params.h"
#include "search/tb_search.h"
#include "tablebase/tb_fixture.h"
#include "shell/engine.h"

namespace {

TEST_F(TablesLoaded, WonEndingsAreWinsAtTheRootFromTheFirstIteration) {
  for (const char* fen : {"8/8/8/4k3/8/8/8/3QK3 w - -", "8/8/8/4k3/8/8/8/R3K3 w - -", "4k3/r7/8/8/8/8/8/6K1 b - -"}) {
    search_position(fen, 1);
    SearchControl& sc = engine.search.search_control;
    EXPECT_EQ(sc.root_wdl, WDL_WIN) << fen;
    int side = engine.search.game_td->pos.side;
    EXPECT_EQ(sc.tb_score[side], 9799) << fen;
    EXPECT_EQ(sc.tb_score[side ^ 1], -9799) << fen;
    EXPECT_NE(sc.tb_move, 0) << fen;
    EXPECT_EQ(sc.result_depth, 1) << fen;  // the counter is 0: the search plays
  }
  search_position("8/8/8/4k3/8/8/q7/4K3 w - -", 1);
  EXPECT_EQ(engine.search.search_control.root_wdl, WDL_LOSS);
  EXPECT_EQ(engine.search.search_control.tb_score[WHITE], -9800);
}

// A win the fifty-move rule spoils: the table move is still played at once,
// with the draw score and no win shown.
TEST_F(TablesLoaded, CursedWinAtTheRootScoresADraw) {
  Position* pos = &engine.search.game_td->pos;
  set_from_fen(pos, "8/8/8/4k3/8/8/8/3QK3 w - -");
  const char* cycle[] = {"e1e2", "e5e6", "e2e1", "e6e5"};
  for (int ply = 0; ply < 88; ply++) {
    Move m = 0;
    ASSERT_EQ(parse_move(pos, cycle[ply % 4], &m), 1);
    ASSERT_TRUE(game_make_move(pos, m));
  }
  ASSERT_EQ(pos->fifty, 88);
  search_game_position(5);
  SearchControl& sc = engine.search.search_control;
  EXPECT_EQ(sc.root_wdl, WDL_CURSED_WIN);
  EXPECT_EQ(sc.tb_score[WHITE], 0);
  EXPECT_EQ(sc.result_depth, 99);
  EXPECT_EQ(sc.score, 0);
  EXPECT_NE(sc.pv[1], 0);
}

TEST_F(TablesLoaded, CastlingRightsKeepTheRootOutOfTheTables) {
  const char* fen = "r3k3/8/8/8/8/8/8/4K3 b q -";
  set_from_fen(&engine.search.game_td->pos, fen);
  int code = -9, dtz = 0;
  Move m = 0;
  EXPECT_EQ(root_tb_probe(engine.tablebases, &engine.search.game_td->pos, &code, &dtz, &m), WDL_NONE);
  EXPECT_EQ(search_tb_probe(&engine.search.game_td->pos, 10), WDL_NONE);
  search_position(fen, 3);
  EXPECT_EQ(engine.search.search_control.root_wdl, WDL_NONE);
  EXPECT_EQ(engine.search.search_control.tb_move, 0);
  // Without the rights the same material is a table position.
  search_position("r3k3/8/8/8/8/8/8/4K3 b - -", 3);
  EXPECT_EQ(engine.search.search_control.root_wdl, WDL_WIN);
}

TEST_F(TablesLoaded, ACaptureIntoTheTablesScoresTheTableWin) {
  // Five pieces, so the root is not in the tables; taking the rook leaves
  // king and queen against king and a far pawn: a table win at ply 2.
  search_position("7k/8/8/p7/8/8/3r4/2K1Q3 w - -", 3);
  SearchControl& sc = engine.search.search_control;
  EXPECT_EQ(sc.root_wdl, WDL_NONE);
  EXPECT_EQ(sc.score, TB_LOSS_BASE - 2);
  EXPECT_EQ(move_to(sc.pv[1]), 11) << "the rook on d2 is taken";
  update_totals(engine.search);
  EXPECT_GT(sc.totals[TOTAL_TB_HITS], 0u);
}

TEST_F(TablesLoaded, TablesOffMeansNoProbeAnywhere) {
  load_tablebases(engine.tablebases, "");
  const char* fen = "7k/8/8/p7/8/8/3r4/2K1Q3 w - -";
  search_position(fen, 3);
  SearchControl& sc = engine.search.search_control;
  EXPECT_EQ(sc.root_wdl, WDL_NONE);
  EXPECT_LT(sc.score, 9000);
  update_totals(engine.search);
  EXPECT_EQ(sc.totals[TOTAL_TB_HITS], 0u);
  set_from_fen(&engine.search.game_td->pos, "8/8/8/4k3/8/8/8/3QK3 w - -");
  EXPECT_EQ(search_tb_probe(&engine.search.game_td->pos, 10), WDL_NONE);
}

TEST_F(TablesLoaded, ProbeDepthsLimitTheSearchProbes) {
  set_from_fen(&engine.search.game_td->pos, "8/8/8/4k3/8/8/8/3QK3 w - -");
  engine.search.search_params.tb_probe_depth = 0;
  EXPECT_EQ(search_tb_probe(&engine.search.game_td->pos, 0), WDL_WIN);
  EXPECT_EQ(search_tb_probe(&engine.search.game_td->pos, -1), WDL_NONE);
  engine.search.search_params.tb_probe_depth = 3;
  EXPECT_EQ(search_tb_probe(&engine.search.game_td->pos, 2), WDL_NONE);
  EXPECT_EQ(search_tb_probe(&engine.search.game_td->pos, 3), WDL_WIN);
  engine.search.search_params.tb_probe_depth = 0;
}

}  // namespace
