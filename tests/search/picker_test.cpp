/*
 * Builds small positions by hand, lets pick_next run dry on them and checks which moves come out,
 * in what order and with what score; the later tests check the statistics those scores are read
 * from. A test calls setup, which loads the position and wipes the ordering tables, then play for
 * the moves leading to the node. Only after that may it write killers, counters or history,
 * because setup would erase them. start_node then fills in the check state, hash move and mode
 * that pick_next works from, and drain collects the result. The state they share is the ply
 * records and tables of one thread block.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <algorithm>
#include <set>
#include <vector>
#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"
#include "board/see.h"
#include "search/picker.h"
#include "test_support.h"

namespace {


class Picker : public ::testing::Test {
 protected:
  void SetUp() override {
    set_see_piece_values();
    reset_ordering(td());
  }
  ThreadData* td() { return block.td; }
  Position* pos() { return block.pos(); }

  void setup(const char* fen) {
    ASSERT_EQ(0, set_from_fen(pos(), fen)) << fen;
    reset_ordering(td());
  }
  // Plays a move the way the search does: it is the cursor entry of its ply.
  void play(Move m) {
    // The move goes where the current ply's list begins and is closed with MOVE_END. The next
    // ply's list starts at e + 2, behind that terminator, so moves generated there cannot
    // overwrite this entry, which scoring still needs as the previous move.
    PlyRecord* pr = &td()->plies[td()->ply];
    MoveEntry* e = pr->list_begin;
    // A null move has no squares to look up on the board, so set_null_list prepares the ply and
    // the ordinary entry is skipped.
    if (m == MOVE_NONE) {
      set_null_list(td());
      make_null(pos());
      return;
    }
    *e = MoveEntry{m, 0, pos()->board[move_from(m)], pos()->board[move_to(m)]};
    e[1].move = MOVE_END;
    pr->cursor = e;
    td()->plies[td()->ply + 1].list_begin = e + 2;
    td()->plies[td()->ply + 2].list_begin = e + 3;
    // Must come last: the entry above reads the mover and the captured piece from the board as it
    // stands before the move.
    make_move(pos(), m);
  }
  // Starts a node at the current ply the way the search does.
  void start_node(uint16_t mode, Move hash = 0) {
    PlyRecord* pr = &td()->plies[td()->ply];
    int side = pos()->side;
    // Looks from the king of the side to move for an attacker of the other side; NO_SQUARE means
    // no check, and in_check follows from that.
    pr->checker_sq = uint8_t(find_attacker(pos(), pos()->king_sq[side], 1 - side, occupancy(pos())));
    pr->in_check = pr->checker_sq != NO_SQUARE;
    pr->hash_move = hash;
    // Writing the mode also restarts picking, so a test can call start_node again at a ply whose
    // moves are already used up.
    pr->pick_mode = mode;
  }
  std::vector<MoveEntry> drain() {
    std::vector<MoveEntry> out;
    while (MoveEntry* e = pick_next(pos())) {
      out.push_back(*e);
      // Ends the loop if the picker never returns null. No chess position has this many moves, so
      // a correct run does not get here.
      if (out.size() > 300) break;
    }
    return out;
  }
  // Every pseudo-legal move of the full generator.
  std::set<Move> all_moves() {
    std::set<Move> out;
    // The generator writes at the current ply's list, so the ply is moved close to MAX_PLY for the
    // call, with its list in the last 300 entries of the move stack. The list of the node under
    // test stays intact, and the ply is put back afterwards.
    int saved = td()->ply;
    td()->ply = MAX_PLY - 4;
    td()->plies[td()->ply].list_begin = &td()->move_stack[MOVE_STACK_SIZE - 300];
    gen_all_moves(pos());
    for (MoveEntry* e = td()->plies[td()->ply].list_begin; e->move != MOVE_END; ++e) out.insert(e->move);
    td()->ply = int16_t(saved);
    return out;
  }
  std::set<Move> legal(const std::set<Move>& moves) {
    std::set<Move> out;
    for (Move m : moves)
      if (is_legal(pos(), pos()->side, m)) out.insert(m);
    return out;
  }
  // Gives the first place of the move, or -1 if it is absent. A hash move that is returned twice
  // is therefore found at its first place.
  static int index_of(const std::vector<MoveEntry>& list, Move m) {
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i].move == m) return int(i);
    return -1;
  }

  TestBlock block;
};

const char* const KIWIPETE = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -";

TEST_F(Picker, FullModeStageOrder) {
  // Black to move, so a null move brings White to a ply-2 node with scored quiets.
  setup("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq -");
  play(MOVE_NONE);
  Move hash = mv("a1", "b1");
  start_node(PICK_HASH | PICK_FULL, hash);
  std::vector<MoveEntry> got = drain();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(hash, got[0].move);
  EXPECT_EQ(255, got[0].score);

  // Hash move again in its own place, every other move exactly once.
  std::set<Move> seen;
  for (size_t i = 1; i < got.size(); ++i) EXPECT_TRUE(seen.insert(got[i].move).second) << "move given twice";
  EXPECT_EQ(all_moves(), seen);

  // Good captures first, best first; then the rest sorted down to score 2.
  size_t i = 1;
  // 150 separates the stages: the best quiet score tested in this suite is 8 + 60 = 68, while good
  // captures and queen promotions score around 200.
  for (; i < got.size() && got[i].score > 150; ++i) {
    EXPECT_TRUE(got[i].captured != 0 || is_promotion(got[i].move)) << i;
    if (i > 1) {
      EXPECT_LE(got[i].score, got[i - 1].score) << i;
    }
  }
  EXPECT_GT(i, 1u) << "Kiwipete has good captures";
  // Starting at i + 1 leaves out the step from the captures to the rest. Once the entry before
  // scores 2 or less the check ends, since the order of such moves is left open.
  for (size_t j = i + 1; j < got.size() && got[j - 1].score > 2; ++j) EXPECT_LE(got[j].score, got[j - 1].score) << j;

  // Qxf6 loses the queen for a knight: scored as knight type + 4, after the quiets.
  int bad = index_of(got, mv("f3", "f6"));
  ASSERT_GE(bad, 0);
  EXPECT_EQ(KNIGHT + 4, got[bad].score);
  for (size_t j = 1; j < got.size(); ++j)
    if (got[j].captured == 0 && got[j].score > got[bad].score) {
      EXPECT_LT(int(j), bad);
    }
}

TEST_F(Picker, CaptureAndPromotionScores) {
  // After a black null move: white pawn e7 can promote on e8 (unwatched) or take on d8.
  setup("3n4/4P3/8/8/8/8/k7/4K3 b - -");
  play(MOVE_NONE);
  start_node(PICK_FULL);
  std::vector<MoveEntry> got = drain();
  auto score_of = [&](Move m) {
    int i = index_of(got, m);
    EXPECT_GE(i, 0) << m;
    // Returning -1 for a missing move reports a failure instead of indexing the list out of range.
    return i < 0 ? -1 : got[i].score;
  };
  // The push scores 210 - 1 - 6 = 203 and the capture below 230 - 1 = 229, which is why d8 is
  // expected first and e8 second.
  EXPECT_EQ(210 - 1 - 6, score_of(mv("e7", "e8", PROMO_QUEEN)));
  EXPECT_EQ(15, score_of(mv("e7", "e8", PROMO_KNIGHT)));
  EXPECT_EQ(15, score_of(mv("e7", "e8", PROMO_ROOK)));
  EXPECT_EQ(230 - 1, score_of(mv("e7", "d8", PROMO_QUEEN)));
  EXPECT_EQ(15, score_of(mv("e7", "d8", PROMO_BISHOP)));
  EXPECT_EQ(mv("e7", "d8", PROMO_QUEEN), got[0].move);
  EXPECT_EQ(mv("e7", "e8", PROMO_QUEEN), got[1].move);
  // Under-promotions wait for the sorted rest, ahead of plain quiet moves (8).
  int king_move = index_of(got, mv("e1", "d2"));
  ASSERT_GE(king_move, 0);
  // A reset history cell holds 2048 and 2048 / 256 = 8. The score is the mean of two such cells,
  // so a quiet move without statistics gets 8.
  EXPECT_EQ(8, got[king_move].score);
  for (Move promo : {PROMO_KNIGHT, PROMO_BISHOP, PROMO_ROOK}) {
    int i = index_of(got, mv("e7", "e8", promo));
    EXPECT_GT(i, 1);
    EXPECT_LT(i, king_move);
  }
}

TEST_F(Picker, CaptureOnlyModes) {
  setup("4k3/8/8/2p5/4N3/8/7Q/R3KB2 b - -");
  play(MOVE_NONE);
  // Without flags: captures by victim then mover, queen promotions only, no quiet moves.
  start_node(0);
  std::vector<MoveEntry> got = drain();
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ(mv("e4", "c5"), got[0].move);  // nothing else takes c5
  EXPECT_EQ(220 - KNIGHT, got[0].score);
  EXPECT_EQ(nullptr, pick_next(pos())) << "exhausted stays exhausted";

  // With checks: the captures, then every quiet check at score 100.
  start_node(PICK_CHECKS);
  got = drain();
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(mv("e4", "c5"), got[0].move);
  // The checks share one score and have no order among themselves, so they are compared as a set.
  std::set<Move> checks;
  for (size_t i = 1; i < got.size(); ++i) {
    EXPECT_EQ(100, got[i].score);
    checks.insert(got[i].move);
  }
  std::set<Move> expected = {mv("e4", "d6"), mv("e4", "f6"), mv("a1", "a8"), mv("f1", "b5"),
                             mv("h2", "h8"), mv("h2", "h5"), mv("h2", "b8"), mv("h2", "e5")};
  EXPECT_EQ(expected, checks);
  EXPECT_EQ(nullptr, pick_next(pos()));
}

TEST_F(Picker, QuietChecksOfPawns) {
  setup("8/8/8/4k3/8/5P2/3P4/4K3 w - -");
  MoveEntry list[64];
  // The generator fills the caller's array and returns the position after the last entry, which
  // bounds the loop below.
  MoveEntry* end = gen_quiet_checks(pos(), list);
  std::set<Move> got;
  for (MoveEntry* e = list; e != end; ++e) {
    got.insert(e->move);
    EXPECT_EQ(0, e->captured);
    EXPECT_EQ(pos()->board[move_from(e->move)], e->piece);
  }
  // A pawn checks from the square it arrives on: d4 and f4 both attack e5. The single step to d3
  // does not, so it must be absent.
  EXPECT_EQ((std::set<Move>{mv("d2", "d4"), mv("f3", "f4")}), got);
}

TEST_F(Picker, EvasionsInCheck) {
  // White king in check from the rook on e8; the other rook can take it.
  setup("4r1k1/8/8/8/8/2N5/3B4/R3K2R w KQ -");
  start_node(PICK_HASH | PICK_FULL);
  ASSERT_TRUE(td()->plies[td()->ply].in_check);
  std::vector<MoveEntry> got = drain();
  int checker = sq("e8"), king = sq("e1");
  // Compared below with the full generator after both sets have passed is_legal, so the picker is
  // free to return or leave out moves that are not legal.
  std::set<Move> returned;
  for (const MoveEntry& e : got) {
    returned.insert(e.move);
    // A king can answer the check by stepping away; every other piece has to capture the checker
    // or land between it and the king.
    if (piece_type(e.piece) == KING) continue;
    int to = move_to(e.move);
    EXPECT_TRUE(to == checker || (between[king][checker] & bit(to))) << "move " << e.move << " ignores the check";
  }
  // Nothing legal is missing.
  EXPECT_EQ(legal(all_moves()), legal(returned));
  EXPECT_EQ(1u, returned.count(mv("c3", "e4")));
  EXPECT_EQ(1u, returned.count(mv("d2", "e3")));
}

TEST_F(Picker, QuietScoresFromStatistics) {
  // Ply 3 node after d2d3 and g8f6; the pawn on e5 is one step from the sixth rank.
  setup("rnbqkbnr/pppppppp/8/4P3/8/8/PPPP1PPP/RNBQKBNR w KQkq -");
  play(mv("d2", "d3"));
  play(mv("g8", "f6"));
  ASSERT_EQ(3, td()->ply);
  PlyRecord* pr = &td()->plies[3];
  pr->killer1 = mv("g1", "f3");
  pr->killer2 = mv("b1", "c3");
  int f6 = sq("f6"), d3 = sq("d3");
  int black_knight = make_piece(BLACK, KNIGHT), white_pawn = make_piece(WHITE, PAWN);
  // Counter moves are looked up by the piece that moved last and its target square, here the black
  // knight on f6. The follow-up below uses the side's own move two plies back, the pawn on d3.
  td()->counter1[black_knight][f6] = mv("c1", "g5");
  td()->counter2[black_knight][f6] = mv("h2", "h3");
  td()->followup[white_pawn][d3] = mv("a2", "a3");
  // History of the bishop on e3: plain 4096, after a knight move 8192.
  int white_bishop = make_piece(WHITE, BISHOP), e3 = sq("e3");
  td()->history[0][white_bishop][e3] = 4096;
  td()->history[KNIGHT][white_bishop][e3] = 8192;

  start_node(PICK_HASH | PICK_FULL);
  std::vector<MoveEntry> got = drain();
  auto score_of = [&](Move m) {
    int i = index_of(got, m);
    EXPECT_GE(i, 0) << m;
    return i < 0 ? -1 : got[i].score;
  };
  // Each bonus is added to the base of 8 that an untouched history gives.
  EXPECT_EQ(8 + 60, score_of(mv("g1", "f3")));
  EXPECT_EQ(8 + 55, score_of(mv("b1", "c3")));
  EXPECT_EQ(8 + 50, score_of(mv("c1", "g5")));
  EXPECT_EQ(8 + 45, score_of(mv("h2", "h3")));
  EXPECT_EQ(8 + 40, score_of(mv("a2", "a3")));
  EXPECT_EQ(8 + 30, score_of(mv("e5", "e6")));
  // 8192 / 256 = 32 and 4096 / 256 = 16, so the mean is 24.
  EXPECT_EQ((8192 / 256 + 4096 / 256) / 2, score_of(mv("c1", "e3")));
  EXPECT_EQ(8, score_of(mv("g2", "g3")));
  int capture = index_of(got, mv("e5", "f6"));
  ASSERT_GE(capture, 0);
  EXPECT_EQ(mv("g1", "f3"), got[capture + 1].move) << "killer right after the captures";
}

TEST_F(Picker, QuietScoresInCheck) {
  // Black's queen checks along the e-file; White answers at ply 2.
  setup("4k3/8/8/8/7q/8/3P4/R3K3 b - -");
  play(mv("h4", "e4"));
  ASSERT_EQ(2, td()->ply);
  int bq = make_piece(BLACK, QUEEN), e4 = sq("e4");
  PlyRecord* pr = &td()->plies[2];
  pr->evasion_killer = mv("e1", "f1");
  pr->killer1 = mv("e1", "f2");
  td()->counter1[bq][e4] = mv("e1", "d1");
  // Kf2 is entered both here and as killer1. Its expected 8 + 50 can only come from this counter
  // slot, which shows that killer1 is ignored in check.
  td()->counter2[bq][e4] = mv("e1", "f2");
  start_node(PICK_FULL);
  ASSERT_TRUE(pr->in_check);
  std::vector<MoveEntry> got = drain();
  auto score_of = [&](Move m) {
    int i = index_of(got, m);
    EXPECT_GE(i, 0) << m;
    return i < 0 ? -1 : got[i].score;
  };
  EXPECT_EQ(8 + 60, score_of(mv("e1", "f1")));
  EXPECT_EQ(8 + 55, score_of(mv("e1", "d1")));
  EXPECT_EQ(8 + 50, score_of(mv("e1", "f2"))) << "the plain killer does not count in check";
  EXPECT_EQ(-1, index_of(got, mv("a1", "b1"))) << "rook moves cannot meet the check";
}

TEST_F(Picker, HistoryStaysInBounds) {
  setup(START_FEN);
  play(mv("e2", "e4"));
  ASSERT_EQ(2, td()->ply);
  MoveEntry entry{mv("g8", "f6"), 0, uint8_t(make_piece(BLACK, KNIGHT)), 0};
  // These are references, so the asserts in the loops see each update. The first index is 0 for
  // the plain history and the type of the previous mover, here the pawn from e2e4, for the other.
  int16_t& plain = td()->history[0][entry.piece][sq("f6")];
  int16_t& cont = td()->history[PAWN][entry.piece][sq("f6")];
  for (int n = 0; n < 500; ++n) {
    update_quiet_stats(td(), 2, &entry, 69, 100, 0);
    // Each step is a fraction of the distance left to the bound, so repeated updates close in on
    // 16384, or on 0 in the second loop, without crossing it.
    ASSERT_LE(plain, 16384);
    ASSERT_LE(cont, 16384);
  }
  EXPECT_GT(plain, 16000);
  EXPECT_GT(cont, 16000);
  for (int n = 0; n < 500; ++n) {
    update_quiet_stats(td(), 2, &entry, 69, -100, 0);
    ASSERT_GE(plain, 0);
    ASSERT_GE(cont, 0);
  }
  EXPECT_LT(plain, 200);
  EXPECT_LT(cont, 200);
}

TEST_F(Picker, HistoryArithmetic) {
  setup(START_FEN);
  play(mv("e2", "e4"));
  MoveEntry entry{mv("g8", "f6"), 0, uint8_t(make_piece(BLACK, KNIGHT)), 0};
  int16_t& plain = td()->history[0][entry.piece][sq("f6")];
  int16_t& cont = td()->history[PAWN][entry.piece][sq("f6")];
  update_quiet_stats(td(), 2, &entry, 10, 50, 0);  // w = 71
  // (16384 - 2048) * 71 / 1024 = 994, so the cell rises from 2048 to 3042. Both cells started
  // equal and take the same step.
  EXPECT_EQ(2048 + (16384 - 2048) * 71 / 1024, plain);
  EXPECT_EQ(plain, cont);
  int before = plain;
  update_quiet_stats(td(), 2, &entry, 5, 0, 0);  // fail low, w = 46
  // A score equal to the bound counts as a fail low. 3042 * 46 / 2048 truncates to 68, which
  // leaves 2974.
  EXPECT_EQ(before - before * 46 / 2048, plain);

  // With no previous move the two steps hit the same cell.
  setup(START_FEN);
  MoveEntry first{mv("g1", "f3"), 0, uint8_t(make_piece(WHITE, KNIGHT)), 0};
  update_quiet_stats(td(), 1, &first, 1, 0, 0);  // w = 16
  int once = 2048 - 2048 * 16 / 2048;
  // Without a previous mover the first index is 0 for both updates: 2048 drops by 16 to 2032, then
  // by 15 to 2017.
  EXPECT_EQ(once - once * 16 / 2048, td()->history[0][first.piece][sq("f3")]);
}

TEST_F(Picker, KillersCountersFollowups) {
  setup(START_FEN);
  play(mv("e2", "e4"));
  play(mv("e7", "e5"));
  ASSERT_EQ(3, td()->ply);
  auto quiet = [&](const char* f, const char* t) {
    Move m = mv(f, t);
    return MoveEntry{m, 0, pos()->board[move_from(m)], 0};
  };
  MoveEntry a = quiet("g1", "f3"), b = quiet("b1", "c3");
  PlyRecord* pr = &td()->plies[3];
  update_quiet_stats(td(), 3, &a, 4, 10, 20);  // fail low: no killer
  EXPECT_EQ(0, pr->killer1);
  update_quiet_stats(td(), 3, &a, 4, 30, 20);
  EXPECT_EQ(a.move, pr->killer1);
  update_quiet_stats(td(), 3, &b, 4, 30, 20);
  EXPECT_EQ(b.move, pr->killer1);
  EXPECT_EQ(a.move, pr->killer2);
  update_quiet_stats(td(), 3, &b, 4, 30, 20);
  EXPECT_EQ(a.move, pr->killer2) << "the same killer again does not push the other out";

  int bp = make_piece(BLACK, PAWN), wp = make_piece(WHITE, PAWN);
  // The counters shift like the killers: b displaced a into the second slot, and repeating b left
  // a there. The follow-up has one slot and keeps the latest move.
  EXPECT_EQ(b.move, td()->counter1[bp][sq("e5")]);
  EXPECT_EQ(a.move, td()->counter2[bp][sq("e5")]);
  EXPECT_EQ(b.move, td()->followup[wp][sq("e4")]);

  // Only the flag is set, the board holds no check; the flag alone decides which killer slot is
  // written.
  pr->in_check = 1;
  MoveEntry c = quiet("d1", "e2");
  update_quiet_stats(td(), 3, &c, 4, 30, 20);
  EXPECT_EQ(c.move, pr->evasion_killer);
  EXPECT_EQ(b.move, pr->killer1) << "evasions keep their own killer";
}

TEST_F(Picker, HistBonusAndReset) {
  // For depth 2, 16 * 2^0.65 is about 25.1 and rounds to 25.
  const int expected[][2] = {{0, 0}, {1, 16}, {2, 25}, {3, 33}, {4, 39}, {5, 46}, {10, 71}, {20, 112}, {69, 251}};
  for (auto [d, v] : expected) EXPECT_EQ(v, hist_bonus[d]) << d;
  // The written-out table is the formula at every depth.
  for (int d = 1; d < MAX_PLY; d++) EXPECT_EQ(std::lround(16.0 * std::pow(double(d), 0.65)), hist_bonus[d]) << d;
  td()->history[3][5][7] = 99;
  td()->counter1[2][3] = 5;
  td()->followup[9][9] = 5;
  td()->plies[7].killer1 = 5;
  td()->plies[7].evasion_killer = 5;
  reset_ordering(td());
  EXPECT_EQ(2048, td()->history[3][5][7]);
  // This cell was not touched above, so it shows that the reset fills the history well beyond the
  // changed entry.
  EXPECT_EQ(2048, td()->history[7][15][63]);
  EXPECT_EQ(0, td()->counter1[2][3]);
  EXPECT_EQ(0, td()->followup[9][9]);
  EXPECT_EQ(0, td()->plies[7].killer1);
  EXPECT_EQ(0, td()->plies[7].evasion_killer);
}

TEST_F(Picker, RootQuietsAreNotScored) {
  setup(START_FEN);
  // Away from the root 16000 / 256 would give this move 62, so the zeros below show that history
  // is not consulted at ply 1.
  td()->history[0][make_piece(WHITE, KNIGHT)][sq("f3")] = 16000;
  start_node(PICK_FULL);
  std::vector<MoveEntry> got = drain();
  ASSERT_EQ(20u, got.size());
  for (const MoveEntry& e : got) EXPECT_EQ(0, e.score);
}

}  // namespace
