// The king-and-pawn table against a solver written from the rules of chess
// alone: its own move logic, all four promotions, stalemate and mate.
#include <gtest/gtest.h>
#include <cstdint>
#include <cstdlib>
#include <vector>
#include "board/attacks.h"
#include "eval/endgame.h"
#include "test_support.h"

namespace {

// Solves king and pawn against king by repeated passes and compares the outcome with kpk_table
// entry by entry. The geometry helpers work on squares numbered a1 = 0 to h8 = 63 and supply the
// king steps, pawn attacks and promotion verdicts. Solver starts with its whole array unknown and
// settles positions from their successors, so the array may be read only after run() has finished.
// The fixture builds kpk_table once for its tests, which only read it.
struct Sq {
  int f, r;
};
Sq at(int s) { return {s % 8, s / 8}; }
int cheb(int a, int b) { return std::max(std::abs(at(a).f - at(b).f), std::abs(at(a).r - at(b).r)); }
bool near(int a, int b) { return cheb(a, b) <= 1; }
// A white pawn on p attacks t.
bool pawn_hits(int p, int t) { return at(t).r == at(p).r + 1 && std::abs(at(t).f - at(p).f) == 1; }

std::vector<int> king_steps(int s) {
  std::vector<int> out;
  for (int df = -1; df <= 1; df++)
    for (int dr = -1; dr <= 1; dr++) {
      int f = at(s).f + df, r = at(s).r + dr;
      if ((df || dr) && f >= 0 && f < 8 && r >= 0 && r < 8) out.push_back(r * 8 + f);
    }
  return out;
}

// Does a queen or rook on q reach t, with only the strong king on s blocking?
bool slider_hits(bool queen, int q, int s, int t) {
  for (int df = -1; df <= 1; df++)
    for (int dr = -1; dr <= 1; dr++) {
      if (!df && !dr) continue;
      if (!queen && df && dr) continue;
      int f = at(q).f + df, r = at(q).r + dr;
      while (f >= 0 && f < 8 && r >= 0 && r < 8) {
        int x = r * 8 + f;
        // The target is tested before the blocker, and the weak king does not block at all. A king
        // stepping back along the line of a check is therefore still hit on its new square.
        if (x == t) return true;
        if (x == s) break;
        f += df;
        r += dr;
      }
    }
  return false;
}

// Weak side to move just after a promotion on q.
bool promotion_wins(int piece, int q, int s, int k) {
  if (piece != QUEEN && piece != ROOK) return false;  // a lone minor piece never mates
  if (near(q, k) && !near(q, s)) return false;        // the new piece is taken
  bool queen = piece == QUEEN;
  // One flight square is enough for a win; without one, only a check separates mate from
  // stalemate. With kings on c6 and a7, c8=Q leaves no flight and gives no check, so the result is
  // false, while c8=R leaves a6 free and gives true.
  for (int t : king_steps(k))
    if (t != q && !near(t, s) && !slider_hits(queen, q, s, t)) return true;  // it survives: KQK/KRK win
  return slider_hits(queen, q, s, k);                                        // no move: mate or stalemate
}

enum : int8_t { UNKNOWN = 0, WON = 1, NOT_WON = -1 };

struct Solver {
  // [weak to move][pawn][strong king][weak king]
  std::vector<int8_t> v = std::vector<int8_t>(2 * 64 * 64 * 64, UNKNOWN);
  int8_t& at_(int weak_to_move, int p, int s, int k) { return v[((weak_to_move * 64 + p) * 64 + s) * 64 + k]; }

  static bool legal(int weak_to_move, int p, int s, int k) {
    if (p == s || p == k || s == k || near(s, k)) return false;
    return weak_to_move || !pawn_hits(p, k);
  }

  int8_t solve_strong(int p, int s, int k) {
    bool unknown = false;
    // One winning child settles the position at once, but a draw needs all children settled, so an
    // open child is remembered and leaves the position for a later pass.
    auto child = [&](int8_t c) {
      if (c == WON) return true;
      if (c == UNKNOWN) unknown = true;
      return false;
    };
    for (int t : king_steps(s))
      if (t != p && !near(t, k) && child(at_(1, p, t, k))) return WON;
    int one = p + 8;
    if (one != s && one != k) {
      if (at(one).r == 7) {
        for (int piece : {QUEEN, ROOK, BISHOP, KNIGHT})
          if (promotion_wins(piece, one, s, k)) return WON;
      } else {
        if (child(at_(1, one, s, k))) return WON;
        int two = p + 16;
        if (at(p).r == 1 && two != s && two != k && child(at_(1, two, s, k))) return WON;
      }
    }
    return unknown ? UNKNOWN : NOT_WON;
  }

  int8_t solve_weak(int p, int s, int k) {
    bool moves = false, unknown = false;
    for (int t : king_steps(k)) {
      // This also drops the capture of a pawn that the strong king defends, so t == p below means
      // the pawn is free. That test must precede the lookup, because an entry with king and pawn
      // on one square is never settled.
      if (near(t, s) || pawn_hits(p, t)) continue;
      moves = true;
      if (t == p) return NOT_WON;  // takes the undefended pawn
      int8_t c = at_(0, p, s, t);
      if (c == NOT_WON) return NOT_WON;
      if (c == UNKNOWN) unknown = true;
    }
    if (!moves) return pawn_hits(p, k) ? WON : NOT_WON;
    return unknown ? UNKNOWN : WON;
  }

  void run() {
    // Values change only from UNKNOWN to a final result, so reading results of the same pass is
    // harmless and the loop must end. What is still UNKNOWN then has no forced win.
    for (bool changed = true; changed;) {
      changed = false;
      for (int w = 0; w < 2; w++)
        for (int p = 8; p < 56; p++) {
          if (p % 8 >= 4) continue;
          for (int s = 0; s < 64; s++)
            for (int k = 0; k < 64; k++) {
              if (!legal(w, p, s, k) || at_(w, p, s, k) != UNKNOWN) continue;
              int8_t r = w ? solve_weak(p, s, k) : solve_strong(p, s, k);
              if (r != UNKNOWN) {
                at_(w, p, s, k) = r;
                changed = true;
              }
            }
        }
    }
  }
};

class KpkTable : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    init_for_tests();
    build_kpk_table();
  }
};

TEST_F(KpkTable, EveryEntryMatchesIndependentSolver) {
  Solver solver;
  solver.run();
  int mismatches = 0, wins = 0;
  for (int w = 0; w < 2; w++)
    for (int p = 8; p < 56; p++) {
      if (p % 8 >= 4) continue;
      for (int s = 0; s < 64; s++)
        for (int k = 0; k < 64; k++) {
          // Illegal placements are compared too. They stay UNKNOWN in the solver, so the table has
          // to hold KPK_DRAW for them.
          uint8_t expected = solver.at_(w, p, s, k) == WON ? KPK_WIN : KPK_DRAW;
          uint8_t got = kpk_table[w * KPK_WEAK_TO_MOVE + kpk_index(p, s, k)];
          wins += expected == KPK_WIN;
          if (got != expected && ++mismatches <= 10)
            ADD_FAILURE() << "pawn " << p << " strong king " << s << " weak king " << k << (w ? " weak" : " strong")
                          << " to move: table " << int(got) << ", solver " << int(expected);
        }
    }
  EXPECT_EQ(mismatches, 0);
  // A solver that found nothing would agree with an all-draw table.
  EXPECT_GT(wins, 100000);
}

TEST_F(KpkTable, IndexLayout) {
  EXPECT_EQ(kpk_index(0, 0, 0), 0);
  // The pawn part is rank * 4 + file, as only files a to d occur: d1 gives 3, a2 gives 4 and d8
  // gives 7 * 4 + 3 = 31, each worth 64 * 64 entries.
  EXPECT_EQ(kpk_index(3, 1, 2), 3 * 4096 + 64 + 2);          // d1
  EXPECT_EQ(kpk_index(8, 63, 62), 4 * 4096 + 63 * 64 + 62);  // a2
  EXPECT_EQ(kpk_index(59, 0, 0), 31 * 4096);                 // d8
}

TEST_F(KpkTable, KnownPositions) {
  struct Case {
    int pawn, strong, weak;
    int weak_to_move;
    uint8_t want;
    const char* what;
  };
  // Squares: a1 = 0 ... h8 = 63.
  const Case cases[] = {
      {32, 4, 63, 0, KPK_WIN, "Ke1 a5 / Kh8, white to move: pawn outruns the king"},
      {32, 4, 63, 1, KPK_WIN, "Ke1 a5 / Kh8, black to move"},
      {32, 40, 56, 0, KPK_DRAW, "Ka6 a5 / Ka8: rook pawn, king in the corner"},
      {32, 40, 56, 1, KPK_DRAW, "Ka6 a5 / Ka8, black to move"},
      {51, 43, 59, 0, KPK_WIN, "Kd6 d7 / Kd8, white to move: Ke6 Kc7 Ke7"},
      {51, 43, 59, 1, KPK_DRAW, "Kd6 d7 / Kd8, black to move: stalemate"},
      {35, 43, 59, 0, KPK_WIN, "Kd6 d5 / Kd8: king on the sixth ahead of its pawn"},
      {35, 43, 59, 1, KPK_WIN, "Kd6 d5 / Kd8, black to move"},
      {11, 0, 19, 0, KPK_DRAW, "Ka1 d2 / Kd3: the pawn falls"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(kpk_table[c.weak_to_move * KPK_WEAK_TO_MOVE + kpk_index(c.pawn, c.strong, c.weak)], c.want) << c.what;
}

}  // namespace
