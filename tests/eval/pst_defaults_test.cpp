// Built-in piece-square tables: ranges, orientation and the two given tables.
#include <gtest/gtest.h>
#include "test_support.h"
#include "eval/pst_defaults.h"

namespace {

// Holds the built-in tables to hand-written facts about them. The tests read pst_defaults directly
// as [table][square][half], with half 0 the middlegame value and half 1 the endgame value, so they
// need no setup or evaluation. Squares count from a1 = 0 along the rank, then upwards to h8 = 63.
// The enum, NAMES and the rows of ranges share one table order, so a table that is added or moved
// must change in all of them and in pst_defaults together.
enum { P1, CP, DP, N1, B1, R1, Q1, K, P2, N2, B2, R2, Q2 };
const char* const NAMES[PST_COUNT] = {"PST_P1", "PST_CP", "PST_DP", "PST_N1", "PST_B1", "PST_R1", "PST_Q1",
                                      "PST_K",  "PST_P2", "PST_N2", "PST_B2", "PST_R2", "PST_Q2"};

int mg(int t, const char* name) { return pst_defaults[t][sq(name)][0]; }
int eg(int t, const char* name) { return pst_defaults[t][sq(name)][1]; }

TEST(PstDefaults, ValuesWithinTheirRanges) {
  struct Range {
    int mg_lo, mg_hi, eg_lo, eg_hi;
  };
  // One row per table in enum order; both bounds are inclusive. For P1 and K they are the exact
  // extremes of the diagrams below: P1 reaches -32 on d3 and 46 on f6 in the middlegame.
  const Range ranges[PST_COUNT] = {
      {-32, 46, -11, 34}, {-12, 47, -17, 34}, {-1, 52, -5, 47},  {-67, 37, -65, 22}, {-46, 24, -25, 14},
      {-31, 35, -25, 21}, {-43, 25, -29, 20}, {-40, 8, -87, 40}, {-42, 42, -4, 60},  {-68, 32, -64, 15},
      {-26, 28, -25, 9},  {-44, 18, -29, 21}, {-19, 8, -16, 11},
  };
  for (int t = 0; t < PST_COUNT; t++)
    for (int s = 0; s < 64; s++) {
      EXPECT_GE(pst_defaults[t][s][0], ranges[t].mg_lo) << NAMES[t] << " square " << s;
      EXPECT_LE(pst_defaults[t][s][0], ranges[t].mg_hi) << NAMES[t] << " square " << s;
      EXPECT_GE(pst_defaults[t][s][1], ranges[t].eg_lo) << NAMES[t] << " square " << s;
      EXPECT_LE(pst_defaults[t][s][1], ranges[t].eg_hi) << NAMES[t] << " square " << s;
    }
}

TEST(PstDefaults, PawnTablesEmptyOnBackRanks) {
  for (int t : {P1, CP, DP, P2})
    for (int f = 0; f < 8; f++)
      for (int s : {f, 56 + f}) {
        EXPECT_EQ(pst_defaults[t][s][0], 0) << NAMES[t] << " square " << s;
        EXPECT_EQ(pst_defaults[t][s][1], 0) << NAMES[t] << " square " << s;
      }
}

TEST(PstDefaults, KingTableEmptyOnQueenside) {
  // s % 8 is the file, so files a to d must be zero: d8 is 59 and gives 3, while e8 is 60, gives 4
  // and is not checked.
  for (int s = 0; s < 64; s++)
    if (s % 8 < 4) {
      EXPECT_EQ(pst_defaults[K][s][0], 0) << s;
      EXPECT_EQ(pst_defaults[K][s][1], 0) << s;
    }
}

// The two tables as printed in a diagram: rank 8 first, files a-h, mg/eg.
const int P1_DIAGRAM[8][8][2] = {
    {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
    {{28, 34}, {26, 32}, {27, 22}, {25, 5}, {20, 2}, {12, 0}, {0, 5}, {-16, -7}},
    {{-12, 33}, {1, 20}, {10, 4}, {12, -9}, {20, -4}, {46, 5}, {38, 18}, {2, 9}},
    {{-13, 19}, {-2, 4}, {-13, 1}, {-5, -11}, {2, 0}, {14, -2}, {7, 11}, {-6, 9}},
    {{-16, 3}, {-11, -2}, {-12, -11}, {-11, -10}, {-7, -2}, {-8, 6}, {-5, 10}, {-15, 4}},
    {{-25, -4}, {-21, -10}, {-31, -6}, {-32, 2}, {-28, 9}, {-15, 9}, {5, 1}, {-20, 0}},
    {{-25, -2}, {-22, -6}, {-26, -4}, {-29, 0}, {-24, 18}, {7, 14}, {28, -1}, {-15, -4}},
    {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
};
const int K_DIAGRAM[8][8][2] = {
    {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {-17, -2}, {-12, -2}, {-7, -1}, {-13, -46}},
    {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {-15, 22}, {-8, 31}, {-2, 25}, {-12, -25}},
    {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {-9, 35}, {-2, 40}, {3, 24}, {-9, -7}},
    {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {-7, 31}, {0, 28}, {3, 18}, {-10, -6}},
    {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {-9, 21}, {-5, 15}, {-6, 2}, {-21, -23}},
    {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {-23, 9}, {-23, 2}, {-14, -13}, {-32, -32}},
    {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {-40, -4}, {-29, -8}, {1, -29}, {-1, -52}},
    {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {-18, -49}, {-32, -34}, {8, -59}, {1, -87}},
};

TEST(PstDefaults, GivenTablesMatchDiagrams) {
  for (int row = 0; row < 8; row++)
    for (int f = 0; f < 8; f++) {
      // Turns a diagram cell into a square index. Row 2, file 5 gives (7 - 2) * 8 + 5 = 45, which
      // is f6, where P1 holds 46 and 5.
      int s = (7 - row) * 8 + f;
      for (int h = 0; h < 2; h++) {
        EXPECT_EQ(pst_defaults[P1][s][h], P1_DIAGRAM[row][f][h]) << "PST_P1 square " << s;
        EXPECT_EQ(pst_defaults[K][s][h], K_DIAGRAM[row][f][h]) << "PST_K square " << s;
      }
    }
  // Spot checks straight from the diagrams, in square names.
  EXPECT_EQ(mg(P1, "f6"), 46);
  EXPECT_EQ(eg(K, "h1"), -87);
  EXPECT_EQ(mg(K, "g1"), 8);
}

// Shapes that an upside-down or mirrored table would break.
TEST(PstDefaults, ChessShapes) {
  // The four centre squares map onto each other when the board is flipped or mirrored, and so do
  // the corners; orientation therefore rests on the lopsided comparisons further down.
  for (int t : {N1, N2})
    for (const char* centre : {"d4", "e4", "d5", "e5"})
      for (const char* corner : {"a1", "h1", "a8", "h8"}) {
        EXPECT_GT(mg(t, centre), mg(t, corner) + 30) << NAMES[t] << " " << centre << " " << corner;
        EXPECT_GT(eg(t, centre), eg(t, corner) + 30) << NAMES[t] << " " << centre << " " << corner;
      }
  const char files[] = "abcdefgh";
  for (int f = 0; f < 8; f++) {
    // Square names are built as C strings for sq(), so each array needs its closing zero.
    char r2[3] = {files[f], '2', 0}, r3[3] = {files[f], '3', 0}, r6[3] = {files[f], '6', 0},
         r7[3] = {files[f], '7', 0};
    for (int t : {CP, DP, P2}) EXPECT_GT(eg(t, r7), eg(t, r3) + 20) << NAMES[t] << " file " << files[f];
    for (int t : {R1, R2}) EXPECT_GT(eg(t, r7), eg(t, r2) + 20) << NAMES[t] << " file " << files[f];
    // Storming pawns on the enemy king's wing, shelter pawns at home on ours.
    if (f <= 2) {
      // Only files a to c are held to this and only f to h to the next check; d and e are left
      // free.
      EXPECT_GT(mg(P2, r6), mg(P2, r3) + 20) << files[f];
    }
    if (f >= 5) {
      EXPECT_GT(mg(P2, r2), mg(P2, r6)) << files[f];
    }
  }
  EXPECT_GT(mg(R1, "e7"), mg(R1, "e3"));
  EXPECT_LT(mg(R1, "h1"), mg(R1, "f1"));  // boxed in by the castled king
  EXPECT_LT(mg(R2, "h1"), mg(R2, "c1"));
  EXPECT_GT(mg(B1, "g2"), mg(B1, "f1"));  // fianchetto beside the king
  EXPECT_GT(mg(Q1, "d1"), mg(Q1, "d7"));  // no early queen sorties
  EXPECT_GT(mg(Q2, "d2"), mg(Q2, "h7"));
  // The two knight tables lean to opposite wings, so mirroring either one, or swapping N1 with N2,
  // fails here.
  EXPECT_GT(mg(N1, "f5"), mg(N1, "c5"));  // the attacking post follows the enemy king
  EXPECT_GT(mg(N2, "c5"), mg(N2, "f5"));
}

TEST(PstDefaults, TablesAreDistinct) {
  // Starting at a + 1 visits each pair once and keeps a table from being compared with itself,
  // which would match on 64 squares.
  for (int a = 0; a < PST_COUNT; a++)
    for (int b = a + 1; b < PST_COUNT; b++) {
      int same = 0;
      for (int s = 0; s < 64; s++)
        same += pst_defaults[a][s][0] == pst_defaults[b][s][0] && pst_defaults[a][s][1] == pst_defaults[b][s][1];
      // Some overlap is normal: two pawn tables already agree on the 16 empty back-rank squares,
      // which leaves room for at most 23 more matches among the other 48. A table copied by
      // mistake would reach 64.
      EXPECT_LT(same, 40) << NAMES[a] << " and " << NAMES[b];
    }
}

}  // namespace
