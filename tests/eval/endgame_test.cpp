// Special endgames: which material is recognised and what it scores.
#include <gtest/gtest.h>
#include "board/position.h"
#include "board/movegen.h"
#include "eval/endgame.h"
#include "eval/eval_positions.h"
#include "test_support.h"

namespace {

// Builds the tables once for the whole suite, since the king-and-pawn cases read kpk_table.
// GoogleTest makes a new fixture, and with it a new block, for each test.
class Endgame : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    init_for_tests();
    build_kpk_table();
  }
  TestBlock block;

  // Score from `side`'s view, or NOT_RECOGNISED.
  static constexpr int NOT_RECOGNISED = 99999;
  // Turns the recogniser's yes-or-no answer and its score into one number the tests can compare. A
  // bad FEN is reported with EXPECT, because ASSERT cannot be used in a function that returns a
  // value.
  int score_of(const char* fen, int side) {
    EXPECT_EQ(set_from_fen(block.pos(), fen), 0) << fen;
    int score = -12345;
    return special_endgame(block.pos(), side, &score) ? score : NOT_RECOGNISED;
  }
};

// Each row is asked from both sides. Black's answer must be the exact negative of White's, and a
// position that is not recognised must be refused for both.
TEST_F(Endgame, ScoresByMaterial) {
  struct Case {
    const char* fen;
    int white_view;  // NOT_RECOGNISED when the normal evaluation must run
    const char* what;
  };
  const int N = NOT_RECOGNISED;
  // The pawn rows add 800 for a table win to a small base: the weak king's distance to the
  // promotion square, plus 4 per rank, less the strong king's distance. For Ke1 a5 / Kh8 that is 7
  // + 4 * 4 - 7 = 16, so 816; for Ka6 a5 / Ka8 it is 0 + 16 - 2 = 14 with no win. The rook row's
  // 788 is 500 + 200 + 2 * (60 - 16), with the weak king in the corner and the kings two apart.
  const Case cases[] = {
      {"8/8/8/4k3/8/8/8/KNN5 w - -", 0, "KNNK"},
      {"8/8/8/4k3/8/8/2n5/KB6 w - -", 0, "KBKN"},
      {"8/8/8/4k3/8/8/8/4K3 b - -", 0, "bare kings"},
      {"8/8/3nn3/4k3/8/8/8/KB6 w - -", 0, "KBKNN"},
      {"8/8/8/4k3/8/8/8/KNNN4 w - -", N, "KNNNK is left to the evaluation"},
      {"8/8/8/4k3/8/8/8/KBB5 w - -", N, "KBBK"},
      {"8/8/8/4k3/8/8/3b4/KN6 w - -", 0, "KNKB"},
      {"8/8/8/4k3/8/8/3r4/KN6 w - -", N, "KNKR: both sides have material"},
      {"7k/8/8/P7/8/8/8/4K3 w - -", 816, "Ke1 a5 / Kh8: the king cannot catch the pawn"},
      {"7k/8/8/P7/8/8/8/4K3 b - -", 816, "same, black to move"},
      {"k7/8/K7/P7/8/8/8/8 w - -", 14, "Ka6 a5 / Ka8: rook-pawn corner draw"},
      {"k7/8/K7/P7/8/8/8/8 b - -", 14, "same, black to move"},
      {"8/8/8/8/7p/7k/8/7K w - -", -14, "colours reversed: Kh3 h4 / Kh1 draw"},
      {"8/8/8/8/7p/7k/8/7K b - -", -14, "same, black to move"},
      {"3k4/8/8/8/7p/8/8/K7 w - -", -816, "Kd8 h4 / Ka1: black pawn runs"},
      {"k7/8/8/7P/8/8/8/3K4 b - -", 816, "h-pawn runs: the file mirror"},
      {"3k4/3P4/3K4/8/8/8/8/8 w - -", 822, "Kd6 d7 / Kd8, white to move wins"},
      {"3k4/3P4/3K4/8/8/8/8/8 b - -", 22, "same, black to move: stalemate"},
      {"8/8/8/8/8/4k3/4p3/4K3 b - -", -822, "turned and mirrored: black to move wins"},
      {"8/8/8/8/8/4k3/4p3/4K3 w - -", -22, "turned and mirrored: white stalemated"},
      {"8/8/8/4k3/8/8/1PP5/4K3 w - -", N, "two pawns are left to the evaluation"},
      {"8/8/8/4k3/8/8/1pP5/4K3 w - -", N, "a pawn each"},
      {"k7/8/2K5/8/8/8/8/7R w - -", 788, "KRK: corner, kings two apart"},
      {"k7/8/2K5/8/8/8/8/7R b - -", 788, "KRK, black to move"},
      {"8/8/8/3k4/8/8/8/q6K w - -", -1256, "KQK for black: 1000 + 200 + 2 * (60 - 32)"},
      {"8/8/8/3k4/8/8/4P3/R3K3 w - -", 500 + 200 + 2 * (0 - 32), "rook and pawn, mop-up ignores the pawn"},
      {"7k/8/5K2/8/8/8/8/1NB5 w - -", 794, "KBNK dark bishop, king in the dark corner"},
      {"k7/8/2K5/8/8/8/8/1NB5 w - -", 724, "KBNK dark bishop, king in the light corner"},
      {"k7/8/2K5/8/8/8/8/1N1B4 w - -", 794, "KBNK light bishop, king in the light corner"},
  };
  for (const Case& c : cases) {
    int w = score_of(c.fen, WHITE);
    int b = score_of(c.fen, BLACK);
    EXPECT_EQ(w, c.white_view) << c.what << ": " << c.fen;
    EXPECT_EQ(b, c.white_view == N ? N : -c.white_view) << c.what << ": " << c.fen;
  }
}

// The ring counts are the 28 border squares, the 20 just inside them and the 16 in the middle, 64
// in all. Despite its name, edge_distance grows away from the centre: 0 on d4, e4, d5 and e5, and
// 60 in the corners. kbnk_corner is checked on the dark corners a1 and h8 (9) and the light ones
// a8 and h1 (2).
TEST(EndgameTables, ShapesAndOrientation) {
  int ring_count[3] = {0, 0, 0};
  for (int s = 0; s < 64; s++) ring_count[centre_ring[s]]++;
  EXPECT_EQ(ring_count[0], 28);
  EXPECT_EQ(ring_count[1], 20);
  EXPECT_EQ(ring_count[2], 16);
  EXPECT_EQ(centre_ring[18], 2);  // c3
  EXPECT_EQ(centre_ring[45], 2);  // f6
  EXPECT_EQ(centre_ring[9], 1);   // b2
  for (int s : {27, 28, 35, 36}) EXPECT_EQ(edge_distance[s], 0);
  for (int s : {0, 7, 56, 63}) EXPECT_EQ(edge_distance[s], 60);
  EXPECT_EQ(edge_distance[8], 50);  // a2: 10 * (3 + 2)
  EXPECT_EQ(kbnk_corner[0], 9);     // a1
  EXPECT_EQ(kbnk_corner[63], 9);    // h8
  EXPECT_EQ(kbnk_corner[56], 2);    // a8
  EXPECT_EQ(kbnk_corner[7], 2);     // h1
  EXPECT_EQ(kbnk_corner[35], 0);    // d5
  EXPECT_EQ(kbnk_corner[46], 6);    // g6
  EXPECT_EQ(kbnk_corner[14], 2);    // g2
}

// From the first position to the second the weak king goes from d5 to d8, which also takes it from
// 4 to 7 steps away from the king on e1. The gain for the edge must therefore outweigh the loss
// for the more distant kings. The third position then brings the strong king to d6.
TEST_F(Endgame, KrkGrowsTowardsEdgeAndWithCloserKings) {
  int centre = score_of("8/8/8/3k4/8/8/8/R3K3 w - -", WHITE);
  int edge = score_of("3k4/8/8/8/8/8/8/R3K3 w - -", WHITE);
  int edge_closer = score_of("3k4/8/3K4/8/8/8/8/R7 w - -", WHITE);
  EXPECT_LT(centre, edge);
  EXPECT_LT(edge, edge_closer);
}

TEST_F(Endgame, KbnkCornersFollowBishopColour) {
  // Weak king in each corner, strong king two squares away on the diagonal.
  const char* dark[] = {"7k/8/5K2/8/8/8/8/1NB5 w - -", "8/8/8/8/8/2K5/8/k1B1N3 w - -"};
  // The bishop stands on c1, a dark square, in both lists, so only a1 and h8 are the right
  // corners. Every right-corner position must beat every wrong-corner one.
  const char* light[] = {"k7/8/2K5/8/8/8/8/1NB5 w - -", "8/8/8/8/8/5K2/8/1NB4k w - -"};
  for (const char* d : dark)
    for (const char* l : light) EXPECT_GT(score_of(d, WHITE), score_of(l, WHITE)) << d << " vs " << l;
}

// Every king-and-pawn position: the +800 bonus matches the table, and the
// black and file-mirrored versions of a position score the same.
TEST_F(Endgame, KpkAllPositionsConsistentUnderSymmetry) {
  Position* pos = block.pos();
  // Sets the three pieces directly, without a FEN, and scores from the pawn owner's side. Clearing
  // first matters, because the same Position is used again for every placement.
  auto score = [&](int pawn_colour, int pawn, int strong_king, int weak_king, int stm) {
    position_clear(pos);
    put_piece(pos, pawn_colour, KING, strong_king);
    put_piece(pos, pawn_colour ^ 1, KING, weak_king);
    put_piece(pos, pawn_colour, PAWN, pawn);
    pos->side = uint8_t(stm);
    int v = 0;
    EXPECT_TRUE(special_endgame(pos, pawn_colour, &v));
    return v;
  };
  int checked = 0, wins = 0;
  for (int p = 8; p < 56; p++)
    for (int s = 0; s < 64; s++)
      for (int k = 0; k < 64; k++) {
        // Skips shared squares and touching kings. Other placements stay in, even those where the
        // pawn attacks the weak king with the strong side to move.
        if (p == s || p == k || s == k || distance(s, k) <= 1) continue;
        for (int strong_to_move = 0; strong_to_move < 2; strong_to_move++) {
          int stm = strong_to_move ? WHITE : BLACK;
          int v = score(WHITE, p, s, k, stm);
          // rel is the pawn's rank counted from 0 and q its promotion square: a pawn on a5 (32)
          // has rel = 4 and q = 56 (a8).
          int rel = p >> 3, q = 56 + (p & 7);
          int base = distance(k, q) + 4 * rel - distance(s, q);
          int f = p & 7;
          // The table is looked up with the pawn on files a to d, so a pawn on e to h has all
          // three squares mirrored by XOR 7: h5 (39) becomes a5 (32).
          int m = f >= 4 ? 7 : 0;
          uint8_t entry = kpk_table[(strong_to_move ? 0 : KPK_WEAK_TO_MOVE) + kpk_index(p ^ m, s ^ m, k ^ m)];
          ASSERT_EQ(v, base + (entry == KPK_WIN ? 800 : 0)) << p << " " << s << " " << k;
          wins += entry == KPK_WIN;
          // 63 - s turns the board by half, a2 (8) to h7 (55), which swaps the colours' directions
          // and mirrors the files at once. The side to move has to be swapped with it.
          ASSERT_EQ(score(BLACK, 63 - p, 63 - s, 63 - k, stm ^ 1), v) << p << " " << s << " " << k;
          ASSERT_EQ(score(WHITE, p ^ 7, s ^ 7, k ^ 7, stm), v) << p << " " << s << " " << k;
          checked++;
        }
      }
  // The expected scores come from the same table as the scores under test, so a table with hardly
  // any wins would pass the comparisons above. This count is what catches it.
  EXPECT_GT(wins, checked / 2);
}

// The three boards have no king at all, only White's, and only Black's. score_of also expects the
// FEN reader to accept them, so it is the recogniser that has to decline.
TEST_F(Endgame, MissingKingIsLeftAlone) {
  EXPECT_EQ(score_of("8/8/8/8/8/8/8/R7 w - -", WHITE), NOT_RECOGNISED);
  EXPECT_EQ(score_of("8/8/8/8/8/8/P7/4K3 w - -", WHITE), NOT_RECOGNISED);
  EXPECT_EQ(score_of("8/8/8/3k4/8/8/8/1NB5 w - -", BLACK), NOT_RECOGNISED);
}

// The shared list must hold only sound positions with a move to play, and
// the recognisers must answer a position and its colour-flipped twin alike.
TEST_F(Endgame, SharedTestPositionsAreSoundAndSymmetric) {
  Position* pos = block.pos();
  for (const char* fen : EVAL_TEST_FENS) {
    ASSERT_EQ(set_from_fen(pos, fen), 0) << fen;
    const char* why = position_unsound_reason(pos);
    EXPECT_EQ(why, nullptr) << fen << ": " << (why ? why : "");
    gen_all_moves(pos);
    int legal = 0;
    // The list starts at the current ply's list_begin and ends at MOVE_END. Moves are filtered
    // through is_legal, so that a position with only illegal moves does not count as playable.
    for (MoveEntry* m = block.td->plies[block.td->ply].list_begin; m->move != MOVE_END; m++)
      legal += is_legal(pos, pos->side, m->move);
    EXPECT_GT(legal, 0) << fen;

    int v = 0, flipped_v = 0;
    bool recognised = special_endgame(pos, pos->side, &v);
    Position flipped = *pos;
    position_clear(&flipped);
    // s ^ 56 flips the ranks and keeps the file, a2 (8) to a7 (48), while each piece changes
    // colour. With the side to move swapped as well, the score from the mover's view must stay the
    // same.
    for (int s = 0; s < 64; s++)
      if (int code = pos->board[s]) put_piece(&flipped, piece_colour(code) ^ 1, piece_type(code), s ^ 56);
    flipped.side = uint8_t(pos->side ^ 1);
    EXPECT_EQ(special_endgame(&flipped, flipped.side, &flipped_v), recognised) << fen;
    if (recognised) {
      EXPECT_EQ(flipped_v, v) << fen;
    }
  }
}

}  // namespace
