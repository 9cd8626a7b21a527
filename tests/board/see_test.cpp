#include <gtest/gtest.h>
#include <string>
#include "board/attacks.h"
#include "board/position.h"
#include "board/see.h"
#include "shell/report.h"
#include "test_support.h"

namespace {


struct SeeCase {
  const char* fen;
  const char* from;  // nullptr: best exchange on `to` for the side to move
  const char* to;
  int expected;
};

// Default exchange values: pawn 100, knight and bishop 350, rook 550, queen 1075.
const SeeCase CASES[] = {
    {"4k3/8/8/3n4/4P3/8/8/4K3 w - -", "e4", "d5", 350},         // undefended knight
    {"4k3/8/2p5/3p4/8/8/8/3QK3 w - -", "d1", "d5", -975},       // queen for a defended pawn
    {"3r2k1/3r4/8/8/8/8/3R4/3R2K1 w - -", "d2", "d7", 550},     // doubled rooks: the x-ray recaptures
    {"3r2k1/3r4/8/8/8/8/3R4/6K1 w - -", "d2", "d7", 0},         // single rook: rook for rook
    {"4k3/8/8/8/8/2p5/3p4/4K3 w - -", "e1", "d2", 100 - 9999},  // king takes a defended pawn
    {"4k3/8/8/8/8/8/3p4/4K3 w - -", "e1", "d2", 100},           // king takes a loose pawn
    {"4k3/8/8/8/8/8/4P3/4K3 w - -", "e2", "e3", 0},             // quiet move to a safe square
    {"4k3/5n2/8/8/4P3/8/8/4K3 w - -", "e4", "e5", -100},        // pawn pushed to where it is taken
    {"4k3/2p5/8/3pP3/8/8/8/4K3 w - d6", "e5", "d6", -100},      // en passant: the victim counts 0
    {"1k1r3q/1ppn3p/p4b2/4p3/8/P2N2P1/1PP1R1BP/2K1Q3 w - -", "d3", "e5", -250},  // x-rays on both sides
    {"4k3/8/8/3q4/4P3/8/8/4K3 w - -", nullptr, "d5", 1075},                      // loose queen attacked by a pawn
    {"4k3/8/8/3q4/8/8/8/4K3 w - -", nullptr, "d5", 0},                           // no attacker
    {"4k3/8/2p5/3p4/8/8/8/3QK3 w - -", nullptr, "d5", 0},                        // capturing does not pay
    {"4k3/8/8/3p4/8/8/8/3RK3 w - -", nullptr, "d5", 100},
};

TEST(See, ExchangeValues) {
  set_see_piece_values();
  for (const SeeCase& c : CASES) {
    TestBlock block;
    ASSERT_EQ(0, set_from_fen(block.pos(), c.fen)) << c.fen;
    int from = c.from ? sq(c.from) : NO_SQUARE;
    EXPECT_EQ(c.expected, see(block.pos(), block.pos()->side, from, sq(c.to)))
        << c.fen << " " << (c.from ? c.from : "-") << c.to;
  }
}

TEST(See, FollowsTheValueTable) {
  TestBlock block;
  set_from_fen(block.pos(), "4k3/8/8/3n4/4P3/8/8/4K3 w - -");
  see_piece_value[KNIGHT] = 300;
  EXPECT_EQ(300, see(block.pos(), WHITE, sq("e4"), sq("d5")));
  set_see_piece_values();
  EXPECT_EQ(350, see(block.pos(), WHITE, sq("e4"), sq("d5")));
}

TEST(See, MaskedAttackerOrder) {
  TestBlock block;
  // d4 is attacked by the pawn e3, the knight b3, the bishop b2 and the rook d1.
  set_from_fen(block.pos(), "4k3/8/8/8/3p4/1N2P3/1B6/3RK3 w - -");
  Position* pos = block.pos();
  Bitboard occ = occupancy(pos);
  EXPECT_EQ(sq("e3"), find_attacker_masked(pos, sq("d4"), WHITE, occ));
  occ &= ~bit(sq("e3"));
  EXPECT_EQ(sq("b3"), find_attacker_masked(pos, sq("d4"), WHITE, occ));
  occ &= ~bit(sq("b3"));
  EXPECT_EQ(sq("b2"), find_attacker_masked(pos, sq("d4"), WHITE, occ));
  occ &= ~bit(sq("b2"));
  EXPECT_EQ(sq("d1"), find_attacker_masked(pos, sq("d4"), WHITE, occ));
  occ &= ~bit(sq("d1"));
  EXPECT_EQ(NO_SQUARE, find_attacker_masked(pos, sq("d4"), WHITE, occ));
  EXPECT_EQ(NO_SQUARE, find_attacker_masked(pos, sq("d4"), BLACK, occupancy(pos)));
}

TEST(See, SwapCommandListsAttackedPieces) {
  set_see_piece_values();
  TestBlock block;
  set_from_fen(block.pos(), "4k3/8/8/3n4/4P3/8/8/4K3 w - -");
  testing::internal::CaptureStdout();
  swap_command(block.pos());
  EXPECT_EQ("sq= d5, swap1=  350\n", testing::internal::GetCapturedStdout());
}

}  // namespace
