// Knights, bishops, rooks and queens: material, squares, mobility, and the attack sets.
#include "eval/hce_terms.h"

constexpr Bitboard CENTRE_BLOCK = 0x3c3c3c3c0000ULL;  // c3..f6
constexpr Bitboard RAM_FILES = 0x7e7e7e7e7e7e00ULL;   // files b..g
constexpr Bitboard ENEMY_HALF[2] = {0xffffffff00000000ULL, 0x00000000ffffffffULL};

// Attack bookkeeping and material/square value shared by every piece.
static inline void common_steps(EvalInfo* ei, int c, int type, int sq, Bitboard a, int weight) {
  ei->double_att[c] |= ei->att[c][0] & a;
  ei->att[c][0] |= a;
  ei->att[c][type] |= a;
  if (a & ei->king_zone[c ^ 1]) ei->attack_units[c ^ 1] += weight;
  static constexpr int PST_OF[2][8] = {{0, 0, PST_N2, PST_B2, PST_R2, PST_Q2, 0, 0},
                                       {0, 0, PST_N1, PST_B1, PST_R1, PST_Q1, 0, 0}};
  add(ei->acc[c], param_handles.mtl[type]->packed);
  add(ei->acc[c], param_handles.pst[PST_OF[ei->same_wing][type]][sq ^ ei->pst_xor[c]]->packed);
}

static inline void outpost_terms(EvalInfo* ei, int c, int sq, Bitboard a, const EvalParam* on,
                                 const EvalParam* attacks) {
  if (ei->outposts[c] & bit(sq)) add(ei->acc[c], scaled(on, (ei->att[c][1] & bit(sq)) ? 1.0f : 0.4f));
  if (a & ei->outposts[c]) add(ei->acc[c], attacks->packed);
}

void eval_knights(EvalInfo* ei) {
  const ParamHandles& h = param_handles;
  const Position* pos = ei->pos;
  for (int c = 0; c < 2; c++) {
    Bitboard avoid = pos->bb[c][0] | ei->att[c ^ 1][1];
    for (Bitboard b = pos->bb[c][KNIGHT]; b;) {
      int sq = pop_lsb(b);
      Bitboard a = knight_attacks[sq];
      common_steps(ei, c, KNIGHT, sq, a, 4);
      add(ei->acc[c], h.knight_mobility[popcount(a & ~avoid)]->packed);
      outpost_terms(ei, c, sq, a, h.knight_outpost, h.knight_outpost_atk);
    }
  }
}

static int rammed_count(Bitboard rammed, Bitboard bishops) {
  int n = 0;
  if (bishops & LIGHT_SQUARES) n += popcount(rammed & LIGHT_SQUARES);
  if (bishops & DARK_SQUARES) n += popcount(rammed & DARK_SQUARES);
  return n;
}

void eval_bishops(EvalInfo* ei) {
  const ParamHandles& h = param_handles;
  const Position* pos = ei->pos;
  // Bishops see through bishops and queens of both colours.
  Bitboard occ = ei->occupied & ~(pos->bb[0][BISHOP] | pos->bb[1][BISHOP] | pos->bb[0][QUEEN] | pos->bb[1][QUEEN]);
  for (int c = 0; c < 2; c++) {
    Bitboard avoid = pos->bb[c][0] | ei->att[c ^ 1][1];
    for (Bitboard b = pos->bb[c][BISHOP]; b;) {
      int sq = pop_lsb(b);
      Bitboard a = bishop_attacks(sq, occ);
      common_steps(ei, c, BISHOP, sq, a, 3);
      int n = popcount(a & ~avoid);
      add(ei->acc[c], h.bishop_mobility[n < 11 ? n : 11]->packed);
      add(ei->acc[c], times(h.bishop_mob2, popcount(a & CENTRE_BLOCK)));
      outpost_terms(ei, c, sq, a, h.bishop_outpost, h.bishop_outpost_atk);
    }
    Bitboard bishops = pos->bb[c][BISHOP];
    if ((bishops & LIGHT_SQUARES) && (bishops & DARK_SQUARES)) add(ei->acc[c], h.bishop_pair->packed);
  }
  Bitboard rammed = pos->bb[WHITE][PAWN] & (pos->bb[BLACK][PAWN] >> 8) & RAM_FILES;
  if (rammed) {
    if (pos->bb[WHITE][BISHOP])
      add(ei->acc[WHITE], times(h.bishop_rampawns, rammed_count(rammed, pos->bb[WHITE][BISHOP])));
    if (pos->bb[BLACK][BISHOP])
      add(ei->acc[BLACK], times(h.bishop_rampawns, rammed_count(rammed << 8, pos->bb[BLACK][BISHOP])));
  }
  for (int c = 0; c < 2; c++) ei->minor_att[c] = ei->att[c][1] | ei->att[c][2] | ei->att[c][3];
}

void eval_rooks(EvalInfo* ei) {
  const ParamHandles& h = param_handles;
  const Position* pos = ei->pos;
  Bitboard occ = ei->occupied & ~(pos->bb[0][ROOK] | pos->bb[1][ROOK] | pos->bb[0][QUEEN] | pos->bb[1][QUEEN]);
  Bitboard all_pawns = pos->bb[0][PAWN] | pos->bb[1][PAWN];
  for (int c = 0; c < 2; c++) {
    int e = c ^ 1;
    Bitboard avoid = pos->bb[c][0] | ei->minor_att[e];
    bool enemy_king_back = relative_rank(c, pos->king_sq[e]) >= 6;
    for (Bitboard b = pos->bb[c][ROOK]; b;) {
      int sq = pop_lsb(b);
      Bitboard a = rook_attacks(sq, occ);
      common_steps(ei, c, ROOK, sq, a, 4);
      int n = popcount(a & ~avoid);
      add(ei->acc[c], h.rook_mobility[n < 11 ? n : 11]->packed);
      Bitboard file = FILE_A << square_file(sq);
      add(ei->acc[c], times(h.rook_mob2, popcount(a & file & ENEMY_HALF[c])));
      if (!(file & all_pawns)) add(ei->acc[c], h.rook_openfile->packed);
      if (relative_rank(c, sq) == 6 && enemy_king_back) add(ei->acc[c], h.rook_7th->packed);
    }
  }
  for (int c = 0; c < 2; c++) ei->rook_att_level[c] = ei->minor_att[c] | ei->att[c][4];
}

void eval_queens(EvalInfo* ei) {
  const ParamHandles& h = param_handles;
  const Position* pos = ei->pos;
  Bitboard occ = ei->occupied;
  for (int c = 0; c < 2; c++) {
    int e = c ^ 1;
    Bitboard avoid = pos->bb[c][0] | ei->rook_att_level[e];
    for (Bitboard b = pos->bb[c][QUEEN]; b;) {
      int sq = pop_lsb(b);
      Bitboard diag = bishop_attacks(sq, occ);
      Bitboard line = rook_attacks(sq, occ);
      Bitboard a = diag | line;
      // Batteries with own bishops or rooks count for the king attack and double attacks.
      Bitboard x = a;
      if (diag & pos->bb[c][BISHOP]) x |= bishop_attacks(sq, occ & ~pos->bb[c][BISHOP]);
      if (line & pos->bb[c][ROOK]) x |= rook_attacks(sq, occ & ~pos->bb[c][ROOK]);
      ei->double_att[c] |= ei->att[c][0] & x;
      ei->att[c][0] |= a;
      ei->att[c][QUEEN] |= a;
      if (x & ei->king_zone[e]) ei->attack_units[e] += 5;
      add(ei->acc[c], h.mtl[QUEEN]->packed);
      add(ei->acc[c], h.pst[ei->same_wing ? PST_Q1 : PST_Q2][sq ^ ei->pst_xor[c]]->packed);
      int n = popcount(a & ~avoid);
      add(ei->acc[c], h.queen_mobility[n < 17 ? n : 17]->packed);
    }
  }
  for (int c = 0; c < 2; c++) ei->piece_att[c] = ei->rook_att_level[c] | ei->att[c][QUEEN];
}
