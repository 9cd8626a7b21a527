// The evaluation frame: start position, caches, contempt, scale factor, colour symmetry.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>
#include "board/makemove.h"
#include "board/movegen.h"
#include "eval/hce_terms.h"
#include "search/records.h"
#include "shell/snapshot.h"
#include "eval_positions.h"
#include "hce_test_support.h"
#include "shell/engine.h"

namespace {

TEST(Evaluate, StartPositionIsTheMoveBonusForEitherSide) {
  HceBlock b;
  EXPECT_EQ(b.eval(START_FEN), 21);
  EXPECT_EQ(b.eval("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -"), 21);
  EXPECT_FLOAT_EQ(b.td->eval.info.phase, 0.0f);
}

TEST(Evaluate, SkipCountsTheCallOnly) {
  HceBlock b;
  b.set(START_FEN);
  b.td->plies[5].threat[0] = 77;
  b.td->plies[5].threat[1] = 78;
  uint64_t count = b.td->eval_count;
  EXPECT_EQ(evaluate_hce(b.td, 0, 5, 1, 0), -10001);
  EXPECT_EQ(b.td->eval_count, count + 1);
  EXPECT_EQ(b.td->eval_cache_hits, 0u);
  EXPECT_EQ(b.td->pawn_probes, 0u);
  EXPECT_EQ(b.td->plies[5].threat[0], 77);
  EXPECT_EQ(b.td->plies[5].threat[1], 78);
}

TEST(Evaluate, MissingKingScoresZeroWithoutTouchingTables) {
  HceBlock b;
  EXPECT_EQ(b.eval("8/8/8/8/8/8/PPPP4/RNBQ4 w - -"), 0);
  EXPECT_EQ(b.eval("4k3/8/8/8/8/8/8/8 b - -"), 0);
}

TEST(Evaluate, SpecialEndgamesAnswerBeforeAnyTerm) {
  HceBlock b;
  b.set("8/8/3k4/8/8/2N5/2N5/4K3 w - -");  // two knights cannot mate
  b.td->plies[2].threat[0] = b.td->plies[2].threat[1] = 9;
  EXPECT_EQ(evaluate_hce(b.td, 0, 2, 0, 0), 0);
  EXPECT_EQ(b.td->eval_count, 1u);
  EXPECT_EQ(b.td->pawn_probes, 0u);
  EXPECT_EQ(b.td->plies[2].threat[0], 9);
  EXPECT_EQ(b.td->plies[2].threat[1], 9);
  // King and rook against king: the mop-up formula, from either side's view.
  b.set("k7/8/2K5/8/8/8/8/7R w - -");
  EXPECT_EQ(evaluate_hce(b.td, 0, 1, 0, 0), 788);
  EXPECT_EQ(evaluate_hce(b.td, 1, 1, 0, 0), -788);
}

TEST(Evaluate, CachesAreUsedAboveThePlyOfTheRoot) {
  HceBlock b;
  // A black knight hanging to a rook gives a threat value to copy back.
  b.set("4k3/8/2n5/8/8/8/3PP3/2R1K3 w - -");
  int first = evaluate_hce(b.td, 0, 2, 0, 0);
  int16_t t0 = b.td->plies[2].threat[0], t1 = b.td->plies[2].threat[1];
  EXPECT_EQ(t1, 256);
  EXPECT_EQ(b.td->eval_cache_hits, 0u);
  b.td->plies[3].threat[0] = b.td->plies[3].threat[1] = -1;
  EXPECT_EQ(evaluate_hce(b.td, 0, 3, 0, 0), first);
  EXPECT_EQ(b.td->eval_cache_hits, 1u);
  EXPECT_EQ(b.td->plies[3].threat[0], t0);
  EXPECT_EQ(b.td->plies[3].threat[1], t1);
  // At the root ply both caches are bypassed, and the slot is written again.
  uint64_t pawn_hits = b.td->pawn_hits;
  EXPECT_EQ(evaluate_hce(b.td, 0, 1, 0, 0), first);
  EXPECT_EQ(b.td->eval_cache_hits, 1u);
  EXPECT_EQ(b.td->pawn_hits, pawn_hits);
  EXPECT_EQ(b.td->eval_count, 3u);
  // Same pawns and wings, other pieces: a pawn table hit at ply 2.
  b.set("4k3/8/2n5/8/8/8/3PP3/3RK3 w - -");
  evaluate_hce(b.td, 0, 2, 0, 0);
  EXPECT_EQ(b.td->pawn_hits, pawn_hits + 1);
  EXPECT_EQ(b.td->pawn_probes, 3u);  // the eval cache hit never reached the pawn table
}

TEST(Evaluate, ChangedParametersEmptyTheCaches) {
  HceBlock b;
  ThreadData* saved = engine.search.game_td;
  engine.search.game_td = b.td;
  b.set(START_FEN);
  EXPECT_EQ(evaluate_hce(b.td, 0, 2, 0, 0), 21);
  {
    ScopedTempDir dir;
    FILE* f = std::fopen("params.txt", "w");
    ASSERT_TRUE(f);
    std::fputs("mtl_pawn, 100, 100\n", f);  // same values: the caches stay
    std::fclose(f);
    rebuild_eval_params(engine.search);
    EXPECT_EQ(evaluate_hce(b.td, 0, 2, 0, 0), 21);
    EXPECT_EQ(b.td->eval_cache_hits, 1u);
    f = std::fopen("params.txt", "w");
    std::fputs("mtl_pawn, 100, 100\n", f);
    for (int i = 1; i < 133; i++)
      std::fprintf(f, "%s, %d, %d\n", b.params().entries[i].name, int(b.params().entries[i].mg),
                   int(b.params().entries[i].eg));
    std::fputs("stm_bonus, 30, 17\n", f);
    std::fclose(f);
    rebuild_eval_params(engine.search);
  }
  EXPECT_EQ(evaluate_hce(b.td, 0, 2, 0, 0), 30);
  EXPECT_EQ(b.td->eval_cache_hits, 1u);
  engine.search.game_td = saved;
}

TEST(Evaluate, KingWingChangesThePawnKeyAndTable) {
  HceBlock b;
  const char* kg1 = "6k1/p7/8/8/4P3/8/8/6K1 w - -";
  const char* kc1 = "6k1/p7/8/8/4P3/8/8/2K5 w - -";
  b.set(kg1);
  evaluate_hce(b.td, 0, 2, 0, 0);
  b.set(kc1);
  uint64_t hits = b.td->pawn_hits;
  evaluate_hce(b.td, 0, 2, 0, 0);
  EXPECT_EQ(b.td->pawn_hits, hits);  // the mirror flag is part of the key
  const ParamHandles& h = b.handles();
  int e4 = 28;
  EXPECT_EQ(b.term(kg1, h.pst[PST_P1][e4], ROW_PAWNS, WHITE), 1000);
  EXPECT_EQ(b.term(kg1, h.pst[PST_P2][e4 ^ 7], ROW_PAWNS, WHITE), 0);
  EXPECT_EQ(b.term(kc1, h.pst[PST_P2][e4 ^ 7], ROW_PAWNS, WHITE), 1000);
  EXPECT_EQ(b.term(kc1, h.pst[PST_P1][e4], ROW_PAWNS, WHITE), 0);
}

TEST(Evaluate, ContemptFavoursTheRootSideUnlessAnalysing) {
  HceBlock b;
  // The options as a search set up now would copy them into its blocks.
  auto eval = [&b](const char* fen) {
    b.td->eval_options = current_eval_options();
    return b.eval(fen);
  };
  engine.settings.contempt = 20;
  engine.search.search_control.side_at_start = WHITE;
  engine.search.search_control.target_time = 10.0f;
  EXPECT_EQ(eval(START_FEN), 41);
  EXPECT_EQ(eval("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -"), 1);
  engine.search.search_control.side_at_start = BLACK;
  EXPECT_EQ(eval(START_FEN), 1);
  engine.settings.contempt = -20;  // a negative value is measured on the other colour's material
  EXPECT_EQ(eval(START_FEN), 41);
  engine.search.search_control.target_time = 100000.0f;
  EXPECT_EQ(eval(START_FEN), 21);
  engine.settings.contempt = 0;
  engine.search.search_control.target_time = 0;
  engine.search.search_control.side_at_start = WHITE;
}

struct ScaleCase {
  const char* fen;
  int score;  // sign picks the side ahead
  float factor;
};

TEST(Evaluate, ScaleFactorRules) {
  const ScaleCase cases[] = {
      {"4k3/8/8/8/8/8/8/2BBK1n1 w - -", 100, 0.75f},                       // two bishops against a knight
      {"4k3/8/8/8/8/8/8/R3K1b1 w - -", 100, float(5 * 0.007 + 0.1)},       // no pawns for the side ahead
      {"4k3/8/8/8/8/8/3P4/3NKr2 w - -", -100, float(5 * 0.007 + 0.1)},     // black ahead without pawns
      {"k7/8/P7/8/8/8/8/2B1K3 w - -", 100, 0.05f},                         // a-pawn, light corner, dark bishop
      {"k7/8/P7/8/8/8/8/3BK3 w - -", 100, 1.0f},                           // light bishop controls a8
      {"7k/7P/8/8/8/8/8/4K3 w - -", 100, 0.05f},                           // h-pawn, king in the corner
      {"4k3/8/8/8/8/8/p7/1K1b4 b - -", -100, 0.05f},                       // black a-pawn: a1 dark, bishop light
      {"4k3/8/8/8/8/8/p7/1Kb5 b - -", -100, 1.0f},                         // dark bishop controls a1
      {"2b1k3/pp3pp1/8/8/8/8/PPP2PP1/2B1K3 w - -", 100, 0.6f},             // opposite bishops, 5 pawns to 4
      {"2b1k2r/pp3pp1/8/8/8/8/PPP2PP1/2B1K2R w - -", 100, 0.9f},           // ... with rooks
      {"3bk3/pp3pp1/8/8/8/8/PPP2PP1/2B1K3 w - -", 100, 1.0f},              // same-coloured bishops
      {"4k3/8/8/8/8/3P4/8/3NK1b1 w - -", 100, float(1.0f * 0.6) * 0.75f},  // one pawn in front of the king
      {"8/8/8/4k3/8/8/3P4/3NK1b1 w - -", 100, float(1.0f * 0.6) * 0.75f},
      {"8/8/8/8/8/4k3/1P6/1N2K1b1 w - -", 100, float(1.0f * 0.6)},  // pawn off the king's files
      {"8/8/8/8/8/2k5/PP6/1N2K1r1 w - -", 100, float(1.0f * 0.9)},  // two pawns, no defending minor
      {"8/8/8/8/8/2k1p3/PP6/1N2K1b1 w - -", 100, float(1.0f * 0.8)},
      {"4k3/8/8/8/8/8/PPP5/R3K1bn w - -", 100, float(1.0f * 0.8)},  // one piece against two
      {"4k3/8/8/8/8/8/PPPPPPPP/RNBQKBNR w - -", 100, 1.0f},         // too much material
  };
  HceBlock b;
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE(c.fen);
    b.set(c.fen);
    EXPECT_FLOAT_EQ(scale_factor(b.pos(), c.score), c.factor);
  }
}

// The position with the board turned, colours and side to move swapped.
void mirror(const Position* src, Position* dst) {
  int side = src->side ^ 1;
  position_clear(dst);
  for (int s = 0; s < 64; s++) {
    int code = src->board[s];
    if (code) put_piece(dst, piece_colour(code) ^ 1, piece_type(code), s ^ 56);
  }
  dst->side = uint8_t(side);
  dst->castle = uint8_t(((src->castle & 3) << 2) | ((src->castle >> 2) & 3));
  dst->ep_square = src->ep_square == NO_SQUARE ? NO_SQUARE : uint8_t(src->ep_square ^ 56);
  dst->fifty = src->fifty;
  compute_keys(dst);
}

int legal_list(Position* pos, Move* out) {
  MoveEntry list[256];
  MoveEntry* end = gen_captures(pos, pos->side, list, NO_SQUARE);
  end = gen_promotions(pos, pos->side, end, true);
  end = gen_seventh_pushes(pos, pos->side, end);
  end = gen_quiets(pos, pos->side, end, NO_SQUARE);
  int n = 0;
  for (MoveEntry* m = list; m < end; m++)
    if (is_legal(pos, pos->side, m->move)) out[n++] = m->move;
  return n;
}

TEST(Evaluate, PositionsTheSearchNeverSeesStillEvaluate) {
  // Only the console's editor lets such boards through; they must not break
  // the evaluation, and mirrored they must still agree.
  const char* fens[] = {
      "P6k/8/8/8/8/8/8/K6p w - -",                                        // pawns on the last ranks
      "p6k/8/8/8/8/8/8/K6P w - -",                                        // pawns on their own back ranks
      "rnbqkbnr/pppppppp/pppppppp/8/8/PPPPPPPP/PPPPPPPP/RNBQKBNR w - -",  // sixteen pawns a side
      "NNNNkNNN/NNNNNNNN/8/8/8/8/nnnnnnnn/nnnnKnnn w - -",                // fifteen knights: counts overflow
      "4k3/p7/8/8/8/8/8/RRRRKRRR b - -",
  };
  HceBlock b, m;
  for (const char* fen : fens) {
    SCOPED_TRACE(fen);
    b.set(fen);
    mirror(b.pos(), m.pos());
    EXPECT_EQ(evaluate_hce(b.td, b.pos()->side, 1, 0, 0), evaluate_hce(m.td, m.pos()->side, 1, 0, 0));
    testing::internal::CaptureStdout();
    evaluate_hce(b.td, b.pos()->side, 1, 0, 2);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("eval= "), std::string::npos);
  }
  b.set("QQQQQQQQ/QQQQQQQk/8/8/8/8/qqqqqqqq/K7 w - -");  // ScorePair halves overflow
  evaluate_hce(b.td, 0, 1, 0, 0);
}

TEST(Evaluate, ColourMirrorGivesTheSameScore) {
  const char* starts[] = {
      START_FEN,
      "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ -",
      "r3k2r/pppq1ppp/2np1n2/2b1p1B1/2B1P1b1/2NP1N2/PPPQ1PPP/R3K2R w KQkq -",
      "2kr3r/ppp2ppp/2n5/3q4/3P4/2P2N2/PP3PPP/R2Q1RK1 b - -",
      "8/5pk1/6p1/3B4/8/6P1/5PK1/2b5 w - -",
      "8/8/4k3/3p4/3P4/4K3/8/8 w - -",
      "8/2p5/8/1P6/8/4k3/8/4K2R w - -",
      "6k1/5ppp/8/8/8/8/r4PPP/3R2K1 w - -",
      "8/8/3k4/8/8/2N5/1B6/4K3 w - -",
      "8/p7/8/8/8/3k4/8/2B1K3 w - -",
      "4k3/8/8/8/8/8/4P3/4K3 w - -",
  };
  HceBlock b, m;
  uint32_t rng = 12345;
  auto next = [&rng]() {
    rng = rng * 1103515245u + 12345u;
    return rng >> 8;
  };
  int checked = 0, specials = 0, scaled = 0;
  Move moves[256];
  std::vector<const char*> fens(std::begin(starts), std::end(starts));
  fens.insert(fens.end(), std::begin(EVAL_TEST_FENS), std::end(EVAL_TEST_FENS));
  for (int seed = 0; seed < 3; seed++) {
    for (const char* fen : fens) {
      b.set(fen);
      for (int ply = 0; ply < 60; ply++) {
        const Position* p = b.pos();
        // Pins are measured against the first queen found, so two queens of a
        // colour are not symmetric by design.
        bool extra_queens = popcount(p->bb[0][QUEEN]) > 1 || popcount(p->bb[1][QUEEN]) > 1;
        if (ply % 3 == 0 && !extra_queens) {
          mirror(b.pos(), m.pos());
          int a = evaluate_hce(b.td, b.pos()->side, 1, 0, 0);
          int c = evaluate_hce(m.td, m.pos()->side, 1, 0, 0);
          char text[128];
          write_fen(b.pos(), text, 0);
          ASSERT_EQ(a, c) << text;
          checked++;
          int ignored;
          if (special_endgame(b.pos(), 0, &ignored)) specials++;
          else if (scale_factor(b.pos(), 1) != 1.0f || scale_factor(b.pos(), -1) != 1.0f) scaled++;
        }
        int n = legal_list(b.pos(), moves);
        if (n == 0 || b.td->hist_len >= GAME_HIST_LIMIT - 1) break;
        game_make_move(b.pos(), moves[next() % n]);
      }
    }
  }
  EXPECT_GT(checked, 1000);
  EXPECT_GT(specials, 10);  // the endgame starts reach the formula answers
  EXPECT_GT(scaled, 30);    // and the drawish scale factors
}

}  // namespace
