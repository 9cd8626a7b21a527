// Material configurations the evaluation answers by formula.
#include "eval/endgame.h"
#include "board/attacks.h"

namespace {

constexpr int32_t SIG_PAWNS = 0xF;
constexpr int32_t SIG_KNIGHT_BISHOP = 0x110;
constexpr int32_t SIG_ROOKS_QUEENS = 0xFF000;

// The formulas score for the strong side; this turns the result to the view of `side`.
int signed_for(int v, int strong, int side) { return side == strong ? v : -v; }

int kpk_score(const Position* pos, int strong, int side) {
  int weak = strong ^ 1;
  int p = lsb(pos->bb[strong][PAWN]);
  int s = pos->king_sq[strong];
  int k = pos->king_sq[weak];
  int rel_rank = strong == WHITE ? square_rank(p) : 7 - square_rank(p);
  // Taken from the real squares, before the turning below changes them.
  int queen_sq = strong == WHITE ? 56 + square_file(p) : square_file(p);
  int v = distance(k, queen_sq) + 4 * rel_rank - distance(s, queen_sq);

  // The table holds a white pawn on files a-d.
  if (strong == BLACK) {
    // Turns the board by 180 degrees: a black pawn on e7 (52) becomes a white one on d2 (11). Both
    // kings must turn with it.
    p = 63 - p;
    s = 63 - s;
    k = 63 - k;
  }
  // Mirrors the files, so e2 (12) becomes d2 (11).
  if (square_file(p) >= 4) {
    p ^= 7;
    s ^= 7;
    k ^= 7;
  }
  // The table half depends on who is to move in the position, not on `side`, which just sets the
  // sign.
  int half = pos->side == strong ? 0 : KPK_WEAK_TO_MOVE;
  if (kpk_table[half + kpk_index(p, s, k)] == KPK_WIN) v += 800;
  return signed_for(v, strong, side);
}

int kbnk_score(const Position* pos, int strong, int side) {
  int s = pos->king_sq[strong];
  int k = pos->king_sq[strong ^ 1];
  int b = lsb(pos->bb[strong][BISHOP]);
  // a1 has file + rank = 0 and is dark, so even sums are dark squares.
  bool dark = ((square_file(b) + square_rank(b)) & 1) == 0;
  // For a light bishop the mirrored index makes h1 and a8 read the 9s of a1 and h8, worth 700 + 90
  // before the strong king's terms.
  int corner_index = dark ? k : k ^ 7;
  int v = 700 + 10 * kbnk_corner[corner_index] + 8 * centre_ring[s] - 6 * distance(s, k);
  return signed_for(v, strong, side);
}

// Rewards driving the bare king to the edge and bringing the kings together. At king distance 2, a
// bare king in the corner adds 200 + 2 * (60 - 16) = 288, one in the centre 168.
int mop_up_score(const Position* pos, int side) {
  int vw = 100 * pos->nonpawn_mat[WHITE];
  int vb = 100 * pos->nonpawn_mat[BLACK];
  int kings = distance(pos->king_sq[WHITE], pos->king_sq[BLACK]);
  if (pos->nonpawn_mat[WHITE] > pos->nonpawn_mat[BLACK])
    vw += 200 + 2 * (edge_distance[pos->king_sq[BLACK]] - 8 * kings);
  else vb += 200 + 2 * (edge_distance[pos->king_sq[WHITE]] - 8 * kings);
  return side == WHITE ? vw - vb : vb - vw;
}

}  // namespace

bool special_endgame(const Position* pos, int side, int* score) {
  int32_t w = pos->mat_sig[WHITE];
  int32_t b = pos->mat_sig[BLACK];

  // No pawns, nothing that can force mate on either side.
  if (!((w | b) & SIG_PAWNS) && w < SIG_KNIGHT_BISHOP && b < SIG_KNIGHT_BISHOP && ((w >> 4) & 15) <= 2 &&
      ((b >> 4) & 15) <= 2) {
    *score = 0;
    return true;
  }

  // The formulas below index tables by king square.
  if (pos->king_sq[WHITE] >= 64 || pos->king_sq[BLACK] >= 64) return false;

  int strong;
  // Two bare kings were already scored as a draw, so the other side has material here.
  if (w == 0) strong = BLACK;
  else if (b == 0) strong = WHITE;
  else return false;

  int32_t g = pos->mat_sig[strong];
  if (g == 1) {
    *score = kpk_score(pos, strong, side);
  } else if (g == SIG_KNIGHT_BISHOP) {
    *score = kbnk_score(pos, strong, side);
  } else if (g & SIG_ROOKS_QUEENS) {
    *score = mop_up_score(pos, side);
  } else {
    // Other material, such as two lone pawns, leaves *score unwritten.
    return false;
  }
  return true;
}
