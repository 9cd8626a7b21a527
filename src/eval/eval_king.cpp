// King safety: square value, shelter, safe checks, attack danger, trapped king, pawn distance.
#include "eval/hce_terms.h"

// Indexed by the steps counted in eval_kings, from 1 to 7; the cost stops growing at 5.
constexpr float PAWN_DIST_FACTOR[8] = {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.0f, 1.0f};

// Grows a set by one king move. Widening sideways first makes the vertical shifts cover the
// diagonals too; the file masks stop squares wrapping round the board edge.
static inline Bitboard king_step(Bitboard b) {
  b |= ((b << 1) & ~FILE_A) | ((b >> 1) & ~FILE_H);
  return b | (b << 8) | (b >> 8);
}

static void king_danger(EvalInfo* ei, int c) {
  const ParamHandles& h = ei->params->handles;
  const Position* pos = ei->pos;
  int e = c ^ 1;
  int k = pos->king_sq[c];
  Bitboard zone = ei->king_zone[c];
  const Bitboard* ea = ei->att[e];

  Bitboard p = pos->bb[c][PAWN];
  Bitboard shelter = p | forward(c, p) | forward(c, forward(c, p));
  int n = popcount(shelter & forward(c, zone));
  if (n > 9) n = 9;
  // Nine or more sheltered squares give 0, six give -0.333 and none gives -0.999.
  float g = float((n - 9) * 0.111);
  add(ei->acc[c], scaled(h.pawn_shield, g));
  int m = n < 8 ? n : 8;

  // Squares where a checking piece could stand: not held by its own side, and either unattacked by
  // the defender or attacked twice by the attacker, with the defender's stronger cover excluded.
  Bitboard safe = ~pos->bb[e][0] & ~ei->double_att[c] & ~ei->rook_att_level[c] & (~ei->att[c][0] | ei->double_att[e]);
  Bitboard diag = bishop_attacks(k, ei->occupied) & safe;
  Bitboard line = rook_attacks(k, ei->occupied) & safe;
  Bitboard jumps = safe & ea[KNIGHT] & knight_attacks[k];
  // The queen adds at most one check per direction, however many squares it has.
  int checks = popcount((ea[BISHOP] & diag) | (ea[ROOK] & line) | jumps) + ((ea[QUEEN] & diag) ? 1 : 0) +
               ((ea[QUEEN] & line) ? 1 : 0);

  Bitboard weak_zone = zone & ~ei->minor_att[c];
  int q = popcount(ea[QUEEN] & ((zone & ~ei->piece_att[c]) | diag | line));
  if (q > 3) q = 3;
  int units = ei->attack_units[c] - m + 3 * popcount(ea[BISHOP] & (weak_zone | diag)) +
              2 * popcount(ea[PAWN] & zone & ~ei->att[c][PAWN]) + 4 * popcount((ea[KNIGHT] & weak_zone) | jumps) +
              4 * popcount(ea[ROOK] & (line | (zone & ~ei->rook_att_level[c]))) + 5 * q + 2 * checks;

  if (checks > 0) add(ei->acc[c], times(h.enemy_checks, checks));
  if (ea[QUEEN] & safe & king_attacks[k]) ei->threat[c] += 800;
  // Shelter is subtracted, so `units` can be negative; squaring such a value would turn good cover
  // into danger.
  if (units > 1) {
    int u = units < 39 ? units : 39;
    float hf = float(1.0 - u * 0.006);
    // Grows faster than the units: 10 give 0.18 * 0.94 = 0.169, 20 give 0.72 * 0.88 = 0.634.
    float danger_factor = float((u * u * 0.0018) * hf);
    bool queen = (pos->mat_sig[e] >> 16) & 15;
    add(ei->acc[c], scaled(queen ? h.king_danger1 : h.king_danger2, danger_factor));
  }
}

void eval_kings(EvalInfo* ei) {
  const ParamHandles& h = ei->params->handles;
  const Position* pos = ei->pos;
  Bitboard all_pawns = pos->bb[WHITE][PAWN] | pos->bb[BLACK][PAWN];
  Bitboard paths = ei->front_fill[WHITE] | ei->front_fill[BLACK];
  for (int c = 0; c < 2; c++) {
    int e = c ^ 1;
    int k = pos->king_sq[c];
    add(ei->acc[c], h.pst[PST_K][k ^ ei->pst_xor[c]]->packed);
    if (pos->nonpawn_mat[e] > 8) king_danger(ei, c);
    // Only own pieces block an exit, so an unprotected enemy piece next to the king still counts
    // as one.
    if (!(king_attacks[k] & ~pos->bb[c][0] & ~ei->att[e][0])) add(ei->acc[c], h.king_trapped->packed);
    if (all_pawns) {
      Bitboard region = bit(k) | king_attacks[k];
      if (!(region & paths)) {
        // The region already covers one king move. A path three moves away is met after two more
        // steps, so d = 2 and the factor is 0.4.
        int d = 0;
        // Capped: a pawn without a path (never in a sound position) ends the walk.
        do {
          d++;
          region = king_step(region);
        } while (!(region & paths) && d < 7);
        add(ei->acc[c], scaled(h.king_pawn_dist, PAWN_DIST_FACTOR[d]));
      }
    }
  }
}
