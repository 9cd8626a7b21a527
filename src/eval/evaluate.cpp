// Frame of the hand-crafted evaluation: caches, shared sets, term order, final combination.
#include "eval/evaluate.h"
#include "eval/endgame.h"
#include "eval/hce_terms.h"
#include "eval/eval_block.h"
#include "eval/eval_state.h"

// Turns a position into one score. evaluate_hce leaves early on skip, a missing king, a special
// endgame or a cache hit; otherwise shared_information resets the scratch record and builds the
// pawn and king sets the term groups start from. The groups then run in a fixed order, because
// later ones use attack sets that earlier ones fill. The packed accumulators are subtracted,
// blended by phase, shifted by contempt and scaled, from White's view until the final sign flip,
// and the result goes to the cache.
constexpr Bitboard OUTPOST_FILES = ~(FILE_A | FILE_H);
constexpr Bitboard WHITE_OUTPOST_RANKS = 0xffffffULL << 24;  // ranks 4..6
constexpr Bitboard BLACK_OUTPOST_RANKS = 0xffffffULL << 16;  // ranks 3..5

static Bitboard zone_of(int k) {
  int f = square_file(k), r = square_rank(k);
  // Keeping the centre off the edge gives every king a full nine-square zone: g1 and h1 both use
  // g2.
  f = f < 1 ? 1 : f > 6 ? 6 : f;
  r = r < 1 ? 1 : r > 6 ? 6 : r;
  int centre = r * 8 + f;
  return bit(centre) | king_attacks[centre];
}

static void shared_information(EvalInfo* ei) {
  const Position* pos = ei->pos;
  ei->occupied = pos->bb[0][0] | pos->bb[1][0];
  double pieces = double(pos->nonpawn_mat[0] + pos->nonpawn_mat[1]) * 0.017;
  // phase runs from 0 with heavy material to 1 with no pieces: a total of 30 gives 1 - 0.51 =
  // 0.49, and from 59 up it stays 0.
  ei->phase = float(1.0 - (pieces < 1.0 ? pieces : 1.0));

  int wk = pos->king_sq[WHITE], bk = pos->king_sq[BLACK];
  ei->king_zone[WHITE] = zone_of(wk);
  ei->king_zone[BLACK] = zone_of(bk);
  bool w_queenside = square_file(wk) < 4, b_queenside = square_file(bk) < 4;
  ei->pst_xor[WHITE] = w_queenside ? 7 : 0;
  ei->pst_xor[BLACK] = 56 + (b_queenside ? 7 : 0);
  ei->same_wing = w_queenside == b_queenside;

  Bitboard wp = pos->bb[WHITE][PAWN], bp = pos->bb[BLACK][PAWN];
  Bitboard w_right = (wp & ~FILE_H) << 9, w_left = (wp & ~FILE_A) << 7;
  Bitboard b_right = (bp & ~FILE_H) >> 7, b_left = (bp & ~FILE_A) >> 9;
  for (int c = 0; c < 2; c++)
    for (int t = 0; t < 8; t++) ei->att[c][t] = 0;
  ei->att[WHITE][PAWN] = w_right | w_left;
  ei->att[BLACK][PAWN] = b_right | b_left;
  ei->att[WHITE][KING] = king_attacks[wk];
  ei->att[BLACK][KING] = king_attacks[bk];
  for (int c = 0; c < 2; c++) {
    ei->pawn_att[c] = ei->att[c][PAWN];
    ei->att[c][0] = ei->att[c][PAWN] | ei->att[c][KING];
    ei->acc[c] = 0;
    ei->threat[c] = 0;
    ei->minor_att[c] = ei->rook_att_level[c] = ei->piece_att[c] = 0;
  }
  ei->double_att[WHITE] = (w_right & w_left) | (ei->att[WHITE][PAWN] & ei->att[WHITE][KING]);
  ei->double_att[BLACK] = (b_right & b_left) | (ei->att[BLACK][PAWN] & ei->att[BLACK][KING]);

  // Counts the squares directly ahead of enemy pawns, not those they capture on.
  ei->attack_units[WHITE] = 2 * popcount((bp >> 8) & ei->king_zone[WHITE]);
  ei->attack_units[BLACK] = 2 * popcount((wp << 8) & ei->king_zone[BLACK]);

  // Shifting before the fill leaves out a pawn's own square, so a pawn inside its own colour's
  // fill has another one behind it.
  ei->front_fill[WHITE] = fill_up(wp << 8);
  ei->front_fill[BLACK] = fill_down(bp >> 8);
  for (int c = 0; c < 2; c++) {
    Bitboard ff = ei->front_fill[c];
    ei->front_span[c] = ((ff & ~FILE_A) >> 1) | ((ff & ~FILE_H) << 1);
  }
  // The enemy span holds the squares its pawns attack now or could attack by advancing on their
  // files, so none of these can drive a piece from an outpost.
  ei->outposts[WHITE] = OUTPOST_FILES & WHITE_OUTPOST_RANKS & ~ei->front_span[BLACK];
  ei->outposts[BLACK] = OUTPOST_FILES & BLACK_OUTPOST_RANKS & ~ei->front_span[WHITE];
  Bitboard w_passed = wp & ~(ei->front_fill[BLACK] | ei->front_span[BLACK]);
  Bitboard b_passed = bp & ~(ei->front_fill[WHITE] | ei->front_span[WHITE]);
  ei->passed = w_passed | b_passed;
  ei->candidates = (wp & ~w_passed & ~ei->front_fill[BLACK]) | (bp & ~b_passed & ~ei->front_fill[WHITE]);
  ei->hung = ei->free_pawns = 0;
}

int contempt_offset(const EvalOptions& options, const Position* pos) {
  int contempt = options.contempt;
  if (contempt == 0) return 0;
  int root = options.root_side & 1;
  // Positive contempt weighs the root side's material, negative contempt the opponent's.
  int c = contempt > 0 ? root : root ^ 1;
  int m = pos->nonpawn_mat[c] - 3;
  if (m < 0) m = 0;
  int p = pos->mat_sig[c] & 15;
  if (p > 6) p = 6;
  // With contempt 20, nonpawn_mat 32 and p at its cap of 6, this is (29 + 12) * 20 / 41 = 20, the
  // full value; trades shrink it towards 0.
  int o = (m + 2 * p) * contempt / 41;
  return root == WHITE ? o : -o;
}

static inline int16_t clamp16(int v) { return int16_t(v > 32767 ? 32767 : v < -32768 ? -32768 : v); }

static void store_threats(EvalBlock* td, int ply, int16_t white, int16_t black) {
  if (ply < 0 || ply >= MAX_PLY) return;
  td->plies[ply].threat[0] = white;
  td->plies[ply].threat[1] = black;
}

int evaluate_hce(EvalBlock* td, int side, int ply, int skip, int report) {
  const Position* pos = &td->pos;
  EvalInfo* ei = &td->eval.info;
  ei->pos = pos;
  ei->params = &td->eval_state->params;
  ei->ply = uint8_t(ply);
  ei->report = uint8_t(report);
  td->eval_count++;
  if (skip) return -SCORE_INF;
  // A position without both kings cannot be scored; never let it index the tables.
  if (pos->king_sq[WHITE] >= 64 || pos->king_sq[BLACK] >= 64) return 0;

  {
    int special;
    if (special_endgame(pos, side, &special)) return special;
  }

  // The cache belongs to the thread that owns the Position.
  EvalBlock* owner = pos->thread ? static_cast<EvalBlock*>(pos->thread) : td;
  EvalCacheEntry* slot = eval_cache_slot(&owner->eval, pos->key);
  if (slot->key == pos->key && slot->source == EVAL_SOURCE_HCE && ply > 1) {
    td->eval_cache_hits++;
    // A hit skips the threat terms, so this ply's record is filled from the entry.
    store_threats(td, ply, slot->threat[0], slot->threat[1]);
    return slot->score;
  }

  shared_information(ei);
  ei->snapshot[0] = ei->snapshot[1] = 0;

  eval_pawn_structure(owner, ei);
  end_section(ei, ROW_PAWNS);
  eval_knights(ei);
  end_section(ei, ROW_KNIGHTS);
  eval_bishops(ei);
  end_section(ei, ROW_BISHOPS);
  eval_rooks(ei);
  end_section(ei, ROW_ROOKS);
  eval_queens(ei);
  end_section(ei, ROW_QUEENS);
  eval_kings(ei);
  end_section(ei, ROW_KING);
  eval_passed_pawns(ei);
  eval_candidates(ei);
  end_section(ei, ROW_PPAWNS);
  eval_threats(ei);
  eval_pins(ei);
  end_section(ei, ROW_THREATS);
  add(ei->acc[pos->side & 1], ei->params->handles.stm_bonus->packed);
  end_section(ei, ROW_SPECIAL);

  ScorePair d = ScorePair(uint32_t(ei->acc[WHITE]) - uint32_t(ei->acc[BLACK]));
  int mg = sp_mg(d), eg = sp_eg(d);
  float eg_part = float(eg) * ei->phase;
  // With mg 40, eg 80 and phase 0.25 this is 20 + 30 = 50.
  int s = int(double(eg_part) + double(mg) * (1.0 - double(ei->phase)));
  s += contempt_offset(td->eval_options, pos);
  // Contempt is already part of s, so the factor applies to it too.
  float f = scale_factor(pos, s);
  s = int(float(s) * f);
  if (side == 1) s = -s;

  int16_t tw = clamp16(ei->threat[WHITE]), tb = clamp16(ei->threat[BLACK]);
  slot->key = pos->key;
  slot->threat[0] = tw;
  slot->threat[1] = tb;
  slot->score = int16_t(s);
  slot->source = EVAL_SOURCE_HCE;
  store_threats(td, ply, tw, tb);
  // Reached only after a full evaluation; a cache hit prints nothing.
  if (report) print_eval_report(ei, f);
  return s;
}
