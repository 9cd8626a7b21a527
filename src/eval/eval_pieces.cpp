// Knights, bishops, rooks and queens: material, squares, mobility, and the attack sets.
#include "eval/hce_terms.h"

// Scores each piece type from material, square tables and mobility while building the attack sets
// that later terms read. The passes must run in the order knights, bishops, rooks, queens:
// mobility leaves out squares attacked by cheaper enemy men, and each pass from bishops on
// publishes the set its successors need (minor_att, rook_att_level, piece_att). Each loop copies a
// colour's running sets into PieceSets, extends them piece by piece, then writes them back with
// the king-attack units.
constexpr Bitboard CENTRE_BLOCK = 0x3c3c3c3c0000ULL;  // c3..f6
constexpr Bitboard RAM_FILES = 0x7e7e7e7e7e7e00ULL;   // files b..g
constexpr Bitboard ENEMY_HALF[2] = {0xffffffff00000000ULL, 0x00000000ffffffffULL};

// Attack bookkeeping of one colour's pieces of one type, kept in registers
// while the loop runs and written back once.
struct PieceSets {
  Bitboard all, twice, own;
  int units;
};

// Starting from the attacks already collected, pawns and king included, lets the first piece's
// overlap with them count as a double attack.
static inline PieceSets start_sets(const EvalInfo* ei, int c) { return {ei->att[c][0], ei->double_att[c], 0, 0}; }

static inline void attack(PieceSets& s, Bitboard a, Bitboard enemy_zone, int weight) {
  // Must come before `all` is widened, or each attack would overlap itself.
  s.twice |= s.all & a;
  s.all |= a;
  s.own |= a;
  // Counted once per piece, however many zone squares it hits.
  if (a & enemy_zone) s.units += weight;
}

static inline void finish_sets(EvalInfo* ei, int c, int type, const PieceSets& s) {
  ei->att[c][0] = s.all;
  ei->double_att[c] = s.twice;
  ei->att[c][type] |= s.own;
  // Units are indexed by the king under attack, not by the attacker.
  ei->attack_units[c ^ 1] += s.units;
}

// Material of every piece of the type, then the square values one by one.
static inline ScorePair material_and_squares(const EvalInfo* ei, int c, int type, int table_same, int table_opp,
                                             Bitboard pieces) {
  const ParamHandles& h = ei->params->handles;
  EvalParam* const* pst = h.pst[ei->same_wing ? table_same : table_opp];
  int flip = ei->pst_xor[c];
  ScorePair acc = times(h.mtl[type], popcount(pieces));
  while (pieces) add(acc, pst[pop_lsb(pieces) ^ flip]->packed);
  return acc;
}

static inline void outpost_terms(ScorePair& acc, const EvalInfo* ei, int c, int sq, Bitboard a, const EvalParam* on,
                                 const EvalParam* attacks) {
  // An outpost without pawn support earns 0.4 of the bonus: 22 becomes 8 after truncation.
  if (ei->outposts[c] & bit(sq)) add(acc, scaled(on, (ei->att[c][1] & bit(sq)) ? 1.0f : 0.4f));
  if (a & ei->outposts[c]) add(acc, attacks->packed);
}

void eval_knights(EvalInfo* ei) {
  const ParamHandles& h = ei->params->handles;
  const Position* pos = ei->pos;
  for (int c = 0; c < 2; c++) {
    Bitboard knights = pos->bb[c][KNIGHT];
    if (!knights) continue;
    // These squares are left out of mobility only; the attack sets keep them, so own pieces under
    // cover show as defended.
    Bitboard avoid = pos->bb[c][0] | ei->att[c ^ 1][1];
    Bitboard zone = ei->king_zone[c ^ 1];
    PieceSets s = start_sets(ei, c);
    ScorePair acc = material_and_squares(ei, c, KNIGHT, PST_N1, PST_N2, knights);
    for (Bitboard b = knights; b;) {
      int sq = pop_lsb(b);
      Bitboard a = knight_attacks[sq];
      attack(s, a, zone, 4);
      add(acc, h.knight_mobility[popcount(a & ~avoid)]->packed);
      outpost_terms(acc, ei, c, sq, a, h.knight_outpost, h.knight_outpost_atk);
    }
    finish_sets(ei, c, KNIGHT, s);
    add(ei->acc[c], acc);
  }
}

static int rammed_count(Bitboard rammed, Bitboard bishops) {
  int n = 0;
  if (bishops & LIGHT_SQUARES) n += popcount(rammed & LIGHT_SQUARES);
  if (bishops & DARK_SQUARES) n += popcount(rammed & DARK_SQUARES);
  return n;
}

void eval_bishops(EvalInfo* ei) {
  const ParamHandles& h = ei->params->handles;
  const Position* pos = ei->pos;
  // Bishops see through bishops and queens of both colours.
  Bitboard occ = ei->occupied & ~(pos->bb[0][BISHOP] | pos->bb[1][BISHOP] | pos->bb[0][QUEEN] | pos->bb[1][QUEEN]);
  for (int c = 0; c < 2; c++) {
    Bitboard bishops = pos->bb[c][BISHOP];
    if (!bishops) continue;
    Bitboard avoid = pos->bb[c][0] | ei->att[c ^ 1][1];
    Bitboard zone = ei->king_zone[c ^ 1];
    PieceSets s = start_sets(ei, c);
    ScorePair acc = material_and_squares(ei, c, BISHOP, PST_B1, PST_B2, bishops);
    int centre = 0;
    for (Bitboard b = bishops; b;) {
      int sq = pop_lsb(b);
      Bitboard a = bishop_attacks(sq, occ);
      attack(s, a, zone, 3);
      int n = popcount(a & ~avoid);
      // An open board gives a bishop up to 13 squares, so the larger counts share the last entry,
      // 11.
      add(acc, h.bishop_mobility[n < 11 ? n : 11]->packed);
      centre += popcount(a & CENTRE_BLOCK);
      outpost_terms(acc, ei, c, sq, a, h.bishop_outpost, h.bishop_outpost_atk);
    }
    add(acc, times(h.bishop_mob2, centre));
    // Tests for both square colours, not for two bishops: two on the same colour earn nothing
    // here.
    if ((bishops & LIGHT_SQUARES) && (bishops & DARK_SQUARES)) add(acc, h.bishop_pair->packed);
    finish_sets(ei, c, BISHOP, s);
    add(ei->acc[c], acc);
  }
  // Marks white pawns with a black pawn directly ahead. The black partner stands one rank up, on
  // the other square colour, hence the shift for Black below: with e4 against e5, White's
  // light-squared bishop and Black's dark-squared one are counted.
  Bitboard rammed = pos->bb[WHITE][PAWN] & (pos->bb[BLACK][PAWN] >> 8) & RAM_FILES;
  if (rammed) {
    if (pos->bb[WHITE][BISHOP])
      add(ei->acc[WHITE], times(h.bishop_rampawns, rammed_count(rammed, pos->bb[WHITE][BISHOP])));
    if (pos->bb[BLACK][BISHOP])
      add(ei->acc[BLACK], times(h.bishop_rampawns, rammed_count(rammed << 8, pos->bb[BLACK][BISHOP])));
  }
  // Kept outside the loop above, which skips a colour with no bishops: its pawn and knight attacks
  // must still reach the rook, passed-pawn and threat terms.
  for (int c = 0; c < 2; c++) ei->minor_att[c] = ei->att[c][1] | ei->att[c][2] | ei->att[c][3];
}

void eval_rooks(EvalInfo* ei) {
  const ParamHandles& h = ei->params->handles;
  const Position* pos = ei->pos;
  // Rooks see through rooks and queens of both colours, so doubled rooks keep their full reach
  // along the file.
  Bitboard occ = ei->occupied & ~(pos->bb[0][ROOK] | pos->bb[1][ROOK] | pos->bb[0][QUEEN] | pos->bb[1][QUEEN]);
  Bitboard all_pawns = pos->bb[0][PAWN] | pos->bb[1][PAWN];
  for (int c = 0; c < 2; c++) {
    Bitboard rooks = pos->bb[c][ROOK];
    if (!rooks) continue;
    int e = c ^ 1;
    Bitboard avoid = pos->bb[c][0] | ei->minor_att[e];
    Bitboard zone = ei->king_zone[e];
    bool enemy_king_back = relative_rank(c, pos->king_sq[e]) >= 6;
    PieceSets s = start_sets(ei, c);
    ScorePair acc = material_and_squares(ei, c, ROOK, PST_R1, PST_R2, rooks);
    int file_squares = 0;
    for (Bitboard b = rooks; b;) {
      int sq = pop_lsb(b);
      Bitboard a = rook_attacks(sq, occ);
      attack(s, a, zone, 4);
      int n = popcount(a & ~avoid);
      add(acc, h.rook_mobility[n < 11 ? n : 11]->packed);
      Bitboard file = FILE_A << square_file(sq);
      // Own men on these squares count too, unlike in mobility.
      file_squares += popcount(a & file & ENEMY_HALF[c]);
      if (!(file & all_pawns)) add(acc, h.rook_openfile->packed);
      if (relative_rank(c, sq) == 6 && enemy_king_back) add(acc, h.rook_7th->packed);
    }
    add(acc, times(h.rook_mob2, file_squares));
    finish_sets(ei, c, ROOK, s);
    add(ei->acc[c], acc);
  }
  for (int c = 0; c < 2; c++) ei->rook_att_level[c] = ei->minor_att[c] | ei->att[c][4];
}

void eval_queens(EvalInfo* ei) {
  const ParamHandles& h = ei->params->handles;
  const Position* pos = ei->pos;
  Bitboard occ = ei->occupied;
  for (int c = 0; c < 2; c++) {
    Bitboard queens = pos->bb[c][QUEEN];
    if (!queens) continue;
    int e = c ^ 1;
    Bitboard avoid = pos->bb[c][0] | ei->rook_att_level[e];
    Bitboard zone = ei->king_zone[e];
    Bitboard own_bishops = pos->bb[c][BISHOP], own_rooks = pos->bb[c][ROOK];
    PieceSets s = start_sets(ei, c);
    ScorePair acc = material_and_squares(ei, c, QUEEN, PST_Q1, PST_Q2, queens);
    for (Bitboard b = queens; b;) {
      int sq = pop_lsb(b);
      Bitboard diag = bishop_attacks(sq, occ);
      Bitboard line = rook_attacks(sq, occ);
      Bitboard a = diag | line;
      // Batteries with own bishops or rooks count for the king attack and double attacks.
      Bitboard x = a;
      // With a queen on c2 behind a bishop on d3, x runs on past d3: the squares towards h7 that
      // the bishop also attacks become double attacks, and a king zone there earns units. Mobility
      // and the att sets keep the real reach, a.
      if (diag & own_bishops) x |= bishop_attacks(sq, occ & ~own_bishops);
      if (line & own_rooks) x |= rook_attacks(sq, occ & ~own_rooks);
      s.twice |= s.all & x;
      s.all |= a;
      s.own |= a;
      if (x & zone) s.units += 5;
      int n = popcount(a & ~avoid);
      add(acc, h.queen_mobility[n < 17 ? n : 17]->packed);
    }
    finish_sets(ei, c, QUEEN, s);
    add(ei->acc[c], acc);
  }
  for (int c = 0; c < 2; c++) ei->piece_att[c] = ei->rook_att_level[c] | ei->att[c][QUEEN];
}
