/*
 * Works out the material result of successive captures on one square without playing them. The
 * first capture is scored by see, then swap_gain alternates sides, each taking with the piece
 * find_attacker_masked returns. The position stays unchanged; only the occupancy shrinks.
 */
#include "board/see.h"

#include "board/attacks.h"
#include "board/position.h"

int16_t see_piece_value[8] = {0, 100, 350, 350, 550, 1075, 9000, 0};

void set_see_piece_values() {
  static constexpr int16_t VALUES[8] = {0, 100, 350, 350, 550, 1075, 9000, 0};
  for (int i = 0; i < 8; ++i) see_piece_value[i] = VALUES[i];
}

int find_attacker_masked(const Position* pos, int square, int colour, Bitboard occ) {
  const Bitboard* own = pos->bb[colour];
  // Pawn attacks are looked up backwards from the target, hence the opposite colour; occ drops
  // pieces already spent.
  Bitboard b = pawn_attacks[1 - colour][square] & own[PAWN] & occ;
  if (b) return lsb(b);
  b = knight_attacks[square] & own[KNIGHT] & occ;
  if (b) return lsb(b);
  Bitboard diag = 0, straight = 0;
  if ((own[BISHOP] | own[QUEEN]) & occ & bishop_empty[square]) {
    diag = bishop_attacks(square, occ);
    b = diag & own[BISHOP] & occ;
    if (b) return lsb(b);
  }
  if ((own[ROOK] | own[QUEEN]) & occ & rook_empty[square]) {
    straight = rook_attacks(square, occ);
    b = straight & own[ROOK] & occ;
    if (b) return lsb(b);
  }
  b = (diag | straight) & own[QUEEN] & occ;
  if (b) return lsb(b);
  b = king_attacks[square] & own[KING] & occ;
  if (b) return lsb(b);
  return NO_SQUARE;
}

namespace {

constexpr int KING_TAKEN = 9999;

// Best gain for `colour` capturing on `to`, where `victim` stands now and
// `occ` holds the pieces still in play; either side may stop at any time.
int swap_gain(const Position* pos, int colour, int to, int victim, Bitboard occ) {
  int a = find_attacker_masked(pos, to, colour, occ);
  if (a == NO_SQUARE) return 0;
  // Outweighs the 9000 king value, so a king capture onto a defended square nets below zero and is
  // declined.
  if (victim == KING) return KING_TAKEN;
  // Clearing the capturer's bit lets sliders behind it join in.
  int reply = swap_gain(pos, 1 - colour, to, piece_type(pos->board[a]), occ & ~bit(a));
  int gain = see_piece_value[victim] - reply;
  return gain > 0 ? gain : 0;
}

}  // namespace

int see(const Position* pos, int side, int from, int to) {
  Bitboard occ = occupancy(pos);
  int victim = piece_type(pos->board[to]);
  if (from == NO_SQUARE) return swap_gain(pos, side, to, victim, occ);
  int mover = piece_type(pos->board[from]);
  // The first capture is forced, so the result can be negative: rook takes pawn guarded by a pawn
  // gives 100 - 550 = -450.
  return see_piece_value[victim] - swap_gain(pos, 1 - side, to, mover, occ & ~bit(from));
}
