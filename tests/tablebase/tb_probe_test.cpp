// The engine's probes against the command-line prober on the official tables.
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>
#include "board/makemove.h"
#include "board/notation.h"
#include "search/tb_search.h"
#include "tablebase/fathom_cli.h"
#include "tablebase/random_endings.h"
#include "tablebase/tb_fixture.h"
#include "shell/engine.h"

namespace {

std::string fen_with_counters(const Position* pos) {
  char buf[128];
  write_fen(pos, buf, 1);
  return buf;
}


// Plays n random moves that capture nothing and move no pawn, so the
// fifty-move counter reaches n; false when a side has none.
bool play_quiet_plies(Position* pos, std::mt19937& rng, int n) {
  BoardBlock* td = pos->thread;
  for (int i = 0; i < n; i++) {
    gen_all_moves(pos);
    std::vector<Move> quiet;
    for (MoveEntry* e = td->plies[td->ply].list_begin; e->move != MOVE_END; e++)
      if (e->move && !e->captured && piece_type(e->piece) != PAWN && is_legal(pos, pos->side, e->move))
        quiet.push_back(e->move);
    if (quiet.empty()) return false;
    if (!game_make_move(pos, quiet[rng() % quiet.size()])) return false;
  }
  return true;
}

TEST_F(TablesLoaded, WinDrawLossAgreesWithTheCommandLineProber) {
  std::mt19937 rng(20261218);
  int compared = 0, with_ep = 0, black_to_move = 0;
  int seen[5] = {};
  for (int i = 0; compared < 300; i++) {
    ASSERT_LT(i, 5000) << "too few legal positions drawn";
    bool ep = i % 5 == 0;
    std::string fen = random_ending_fen(rng, ep);
    Position* pos = &engine.search.game_td->pos;
    if (!set_legal_ending(pos, fen)) continue;
    CliProbe cli = fathom_cli(shared_tables(), fen + " 0 1");
    ASSERT_TRUE(cli.ok) << fen;
    EXPECT_EQ(search_tb_probe(pos, 10), cli.wdl) << fen;
    compared++;
    with_ep += ep;
    black_to_move += pos->side == BLACK;
    seen[cli.wdl]++;
  }
  // The sample reaches the cases the probe must translate.
  EXPECT_GT(with_ep, 30);
  EXPECT_GT(black_to_move, 100);
  EXPECT_GT(seen[WDL_WIN], 20);
  EXPECT_GT(seen[WDL_LOSS], 20);
  EXPECT_GT(seen[WDL_DRAW], 20);
}

// With the fifty-move counter at 10 the table move is played at once; below
// that the search plays, with moves that spoil the win cut off. Either way
// the move must keep the win by the prober's account.
TEST_F(TablesLoaded, RootMovesKeepTheWin) {
  std::mt19937 rng(77);
  int immediate = 0, searched = 0;
  for (int i = 0; immediate + searched < 24; i++) {
    ASSERT_LT(i, 5000);
    std::string fen = random_ending_fen(rng, false);
    Position* pos = &engine.search.game_td->pos;
    if (!set_legal_ending(pos, fen)) continue;
    bool at_once = (i % 2) == 0;
    if (at_once && !play_quiet_plies(pos, rng, 10)) continue;
    CliProbe before = fathom_cli(shared_tables(), fen_with_counters(pos));
    ASSERT_TRUE(before.ok) << fen;
    if (before.wdl != WDL_WIN) continue;

    search_game_position(4);
    SearchControl& sc = engine.search.search_control;
    EXPECT_EQ(sc.root_wdl, WDL_WIN) << fen;
    Move m = sc.pv[1];
    if (at_once) {
      EXPECT_EQ(sc.result_depth, 99) << fen;
      EXPECT_EQ(m, sc.tb_move) << fen;
      immediate++;
    } else {
      EXPECT_LT(sc.result_depth, 99) << fen;
      searched++;
    }
    char text[16];
    move_to_text_raw(m, text, MOVE_TEXT_UCI);
    bool zeroing = pos->board[move_to(m)] != 0 || piece_type(pos->board[move_from(m)]) == PAWN;
    ASSERT_TRUE(game_make_move(pos, m)) << fen << " " << text;
    // The prober reports a checkmate as its own kind of win: a mate keeps the win anyway.
    if (first_legal_move(pos) == 0 && is_attacked(pos, pos->king_sq[pos->side], pos->side ^ 1)) continue;
    CliProbe after = fathom_cli(shared_tables(), fen_with_counters(pos));
    ASSERT_TRUE(after.ok) << fen << " " << text;
    EXPECT_EQ(after.wdl, WDL_LOSS) << fen << " " << text;
    if (at_once && !zeroing) {
      EXPECT_LT(after.dtz, before.dtz) << fen << " " << text;
    }
  }
}

}  // namespace
