// Threats against pieces (hanging, attacked, pawn-push threats) and pins.
#include "eval/hce_terms.h"

// Squares where colour e wins a piece of colour c standing there.
static inline Bitboard won_by(const EvalInfo* ei, int c) {
  int e = c ^ 1;
  // Two enemy attackers win against at most one defender that is not a pawn; a single attacker
  // wins only when nothing defends.
  return (ei->double_att[e] & ~ei->att[c][PAWN] & ~ei->double_att[c]) | (ei->att[e][0] & ~ei->att[c][0]);
}

void eval_threats(EvalInfo* ei) {
  const ParamHandles& h = ei->params->handles;
  const Position* pos = ei->pos;
  Bitboard won[2] = {won_by(ei, WHITE), won_by(ei, BLACK)};
  ei->hung = 0;

  for (int c = 0; c < 2; c++) {
    int e = c ^ 1;
    Bitboard t = pos->bb[c][PAWN] & ei->att[e][0] & ~ei->att[c][PAWN] & ~ei->att[e][PAWN];
    Bitboard hanging = t & won[c];
    int n = popcount(hanging);
    add(ei->acc[c], times(h.hung_pawn, n));
    add(ei->acc[c], times(h.attacked_pawn, popcount(t & ~won[c])));
    // threat[c] grows with what colour c stands to lose, the same index the passed-pawn pass uses
    // for the side facing the pawn.
    ei->threat[c] += 64 * n;
    ei->hung |= hanging;
  }
  for (int c = 0; c < 2; c++) {
    int e = c ^ 1;
    Bitboard minors = (pos->bb[c][KNIGHT] | pos->bb[c][BISHOP]) & ei->att[e][0];
    // A pawn attack makes a minor count as hanging however well it is defended.
    Bitboard hanging = minors & (won[c] | ei->att[e][PAWN]);
    int n = popcount(hanging);
    add(ei->acc[c], times(h.hung_minor, n));
    add(ei->acc[c], times(h.attacked_minor, popcount(minors & ~won[c] & ~ei->att[c][PAWN])));
    ei->threat[c] += 256 * n;
    ei->hung |= hanging;
  }
  for (int c = 0; c < 2; c++) {
    int e = c ^ 1;
    // An attack by a pawn or minor is enough here; defenders of the rook or queen make no
    // difference.
    Bitboard majors = (pos->bb[c][ROOK] | pos->bb[c][QUEEN]) & ei->minor_att[e];
    int n = popcount(majors);
    add(ei->acc[c], times(h.hung_major, n));
    ei->threat[c] += 256 * n;
    ei->hung |= majors;
  }

  Bitboard empty = ~ei->occupied;
  {
    Bitboard push = (pos->bb[WHITE][PAWN] << 8) & empty;
    // The double step builds on single steps that reached rank 3, so both squares must be empty.
    push |= ((push & RANK_3) << 8) & empty & RANK_4;
    // No enemy pawn may attack the arrival square, and attacks by other men are accepted only
    // where an own pawn guards it.
    push &= ~ei->att[BLACK][PAWN] & ~(ei->att[BLACK][0] & ~ei->att[WHITE][PAWN]);
    Bitboard hits = ((push & ~FILE_H) << 9) | ((push & ~FILE_A) << 7);
    // hung must be complete for both colours by now, so that no piece is counted again; one hit by
    // two pushes is still one bit.
    Bitboard victims = hits & pos->bb[BLACK][0] & ~pos->bb[BLACK][PAWN] & ~ei->hung;
    add(ei->acc[BLACK], times(h.ppush_threat, popcount(victims)));
  }
  {
    Bitboard push = (pos->bb[BLACK][PAWN] >> 8) & empty;
    push |= ((push & RANK_6) >> 8) & empty & RANK_5;
    push &= ~ei->att[WHITE][PAWN] & ~(ei->att[WHITE][0] & ~ei->att[BLACK][PAWN]);
    Bitboard hits = ((push & ~FILE_A) >> 9) | ((push & ~FILE_H) >> 7);
    Bitboard victims = hits & pos->bb[WHITE][0] & ~pos->bb[WHITE][PAWN] & ~ei->hung;
    add(ei->acc[WHITE], times(h.ppush_threat, popcount(victims)));
  }
}

// Squares between each pinner and the target holding at most one piece.
static inline Bitboard pinned_squares(Bitboard pinners, int target, Bitboard occ) {
  Bitboard taken = 0;
  while (pinners) {
    Bitboard b = between[pop_lsb(pinners)][target] & occ;
    // The test is true for no bit or one bit. Two or more men in between mean no pin, and an empty
    // line adds nothing.
    if (!(b & (b - 1))) taken |= b;
  }
  return taken;
}

void eval_pins(EvalInfo* ei) {
  const Position* pos = ei->pos;
  Bitboard occ = ei->occupied;
  for (int c = 0; c < 2; c++) {
    int e = c ^ 1;
    int k = pos->king_sq[c];
    Bitboard lines = pos->bb[e][ROOK] | pos->bb[e][QUEEN];
    Bitboard diags = pos->bb[e][BISHOP] | pos->bb[e][QUEEN];
    Bitboard taken = pinned_squares((lines & rook_empty[k]) | (diags & bishop_empty[k]), k, occ);
    if (pos->bb[c][QUEEN]) {
      int q = lsb(pos->bb[c][QUEEN]);
      taken |= pinned_squares((pos->bb[e][ROOK] & rook_empty[q]) | (pos->bb[e][BISHOP] & bishop_empty[q]), q, occ);
    }
    // taken can hold enemy men and pawns, hence the filter; a piece pinned to both king and queen
    // counts once.
    int n = popcount(taken & pos->bb[c][0] & ~pos->bb[c][PAWN]);
    add(ei->acc[c], times(ei->params->handles.pinned_piece, n));
  }
}
