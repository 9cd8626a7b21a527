// Exact king-and-pawn-against-king results, solved backwards at start-up.
#include <bit>
#include "board/attacks.h"
#include "eval/endgame.h"

uint8_t kpk_table[2 * KPK_HALF];

namespace {

// Pawn squares on files a-d, ranks 2 to 7: the ones the passes decide.
bool inner_pawn_square(int p) { return square_file(p) < 4 && square_rank(p) >= 1 && square_rank(p) <= 6; }

void init_entry(int p, int s, int k) {
  uint8_t* a = &kpk_table[kpk_index(p, s, k)];
  uint8_t* b = a + KPK_WEAK_TO_MOVE;
  *a = *b = KPK_UNDECIDED;
  if (p == s || p == k || s == k || distance(s, k) <= 1) {
    *a = *b = KPK_ILLEGAL;
  } else if (k == p + 9 || (k == p + 7 && square_file(p) != 0)) {
    *a = KPK_ILLEGAL;  // weak king in check with the pawn's side to move
  } else if (square_rank(p) == 7) {
    // Just promoted: the queen wins unless the bare king can take it.
    *a = KPK_WIN;
    if (distance(k, p) > 1 || distance(s, p) == 1) *b = KPK_WIN;
  }
}

// Strong side to move: one winning move is enough.
bool sweep_strong(int p, int s, int k) {
  uint8_t* a = &kpk_table[kpk_index(p, s, k)];
  if (*a != KPK_UNDECIDED) return false;
  uint8_t seen = kpk_table[KPK_WEAK_TO_MOVE + kpk_index(p + 8, s, k)];
  if (square_rank(p) == 1 && seen != KPK_ILLEGAL) seen |= kpk_table[KPK_WEAK_TO_MOVE + kpk_index(p + 16, s, k)];
  for (Bitboard t = king_attacks[s]; t;) seen |= kpk_table[KPK_WEAK_TO_MOVE + kpk_index(p, pop_lsb(t), k)];
  if (seen & KPK_WIN) {
    *a = KPK_WIN;
  } else if (!(seen & KPK_UNDECIDED)) {
    *a = KPK_DRAW;
  } else {
    return false;
  }
  return true;
}

// Weak side to move: one drawing move is enough; a win needs every move lost.
bool sweep_weak(int p, int s, int k) {
  uint8_t* b = &kpk_table[KPK_WEAK_TO_MOVE + kpk_index(p, s, k)];
  if (*b != KPK_UNDECIDED) return false;
  uint8_t seen = 0;
  for (Bitboard t = king_attacks[k]; t;) {
    int to = pop_lsb(t);
    seen |= kpk_table[kpk_index(p, s, to)];
    if (to == p && distance(s, p) >= 2) seen |= KPK_DRAW;
  }
  if (seen & KPK_DRAW) {
    *b = KPK_DRAW;
  } else if (seen & KPK_UNDECIDED) {
    return false;
  } else {
    *b = (seen & KPK_WIN) ? KPK_WIN : KPK_DRAW;  // no legal move: stalemate
  }
  return true;
}

}  // namespace

void build_kpk_table() {
  for (int p = 0; p < 64; p++) {
    if (square_file(p) >= 4) continue;
    for (int s = 0; s < 64; s++)
      for (int k = 0; k < 64; k++) init_entry(p, s, k);
  }

  bool changed = true;
  while (changed) {
    changed = false;
    for (int p = 8; p < 56; p++) {
      if (!inner_pawn_square(p)) continue;
      for (int s = 0; s < 64; s++)
        for (int k = 0; k < 64; k++) changed |= sweep_strong(p, s, k);
    }
    for (int p = 8; p < 56; p++) {
      if (!inner_pawn_square(p)) continue;
      for (int s = 0; s < 64; s++)
        for (int k = 0; k < 64; k++) changed |= sweep_weak(p, s, k);
    }
  }

  // Whatever is not a proven win reads as a draw, impossible positions too.
  for (int p = 8; p < 56; p++) {
    if (!inner_pawn_square(p)) continue;
    for (int s = 0; s < 64; s++)
      for (int k = 0; k < 64; k++) {
        uint8_t* a = &kpk_table[kpk_index(p, s, k)];
        if (a[0] != KPK_WIN) a[0] = KPK_DRAW;
        if (a[KPK_WEAK_TO_MOVE] != KPK_WIN) a[KPK_WEAK_TO_MOVE] = KPK_DRAW;
      }
  }
}
