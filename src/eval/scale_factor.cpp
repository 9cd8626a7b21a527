// Drawishness scale factor of the hand-crafted evaluation.
#include "eval/hce_terms.h"

// Each piece type has four bits of the signature, pawns lowest, so 0x200 means two bishops and
// nothing else.
constexpr int SIG_KNIGHTS = 0xf0, SIG_BISHOPS = 0xf00, SIG_ROOKS = 0xf000, SIG_QUEENS = 0xf0000;

static int piece_count(int sig) {
  return ((sig >> 4) & 15) + ((sig >> 8) & 15) + ((sig >> 12) & 15) + ((sig >> 16) & 15);
}

// S's pawns all on one rook file, the defending king next to the promotion
// corner, and no bishop of S that could ever control that corner.
static bool wrong_rook_pawn(const Position* pos, int s_col, int file) {
  Bitboard pawns = pos->bb[s_col][PAWN];
  Bitboard file_mask = FILE_A << file;
  if (!pawns || (pawns & ~file_mask)) return false;
  // For file 7 this is square 63 when S is White and 7 when S is Black.
  int corner = s_col == WHITE ? 56 + file : file;
  if (distance(pos->king_sq[s_col ^ 1], corner) > 1) return false;
  Bitboard corner_colour = (LIGHT_SQUARES & bit(corner)) ? LIGHT_SQUARES : DARK_SQUARES;
  return !(pos->bb[s_col][BISHOP] & corner_colour);
}

// Only the sign of s matters: positive takes White as the stronger side, negative Black, and zero
// leaves the score unscaled.
float scale_factor(const Position* pos, int s) {
  if (s == 0) return 1.0f;
  int nw = pos->nonpawn_mat[WHITE], nb = pos->nonpawn_mat[BLACK];
  if (nw > 10 || nb > 10 || nw - nb > 3 || nb - nw > 3) return 1.0f;
  int sc = s > 0 ? WHITE : BLACK;
  int kc = sc ^ 1;
  int sig_s = pos->mat_sig[sc], sig_k = pos->mat_sig[kc];
  int ns = pos->nonpawn_mat[sc], nk = pos->nonpawn_mat[kc];
  int ps = sig_s & 15, pk = sig_k & 15;

  // Without pawns the factor grows slowly with the side's pieces: ns of 9 gives 0.163.
  if (ps == 0) {
    if (sig_s == 0x200 && sig_k == 0x10) return 0.75f;
    return float(ns * 0.007 + 0.1);
  }
  if (!(sig_s & (SIG_KNIGHTS | SIG_ROOKS | SIG_QUEENS))) {
    if (wrong_rook_pawn(pos, sc, 0) || wrong_rook_pawn(pos, sc, 7)) return 0.05f;
  }

  float f = 1.0f;
  if (ns == nk && ((sig_s & SIG_BISHOPS) >> 8) == 1 && ((sig_k & SIG_BISHOPS) >> 8) == 1 && ps - pk <= 2 &&
      pk - ps <= 2) {
    Bitboard bishops = pos->bb[WHITE][BISHOP] | pos->bb[BLACK][BISHOP];
    // One light-squared bishop out of two means they run on opposite colours.
    if (popcount(bishops & LIGHT_SQUARES) == 1) f = (sig_s & (SIG_ROOKS | SIG_QUEENS)) ? 0.9f : 0.6f;
  }
  // Reductions multiply: 0.6 for opposite bishops, 0.6 for a single pawn against a minor piece and
  // 0.75 for the king's placement give 0.27.
  if (ps <= 2 && ns + ps <= nk + pk + 1 && nk > 0) {
    bool k_minor = sig_k & (SIG_KNIGHTS | SIG_BISHOPS);
    if (ps == 2) f = float(f * (k_minor ? 0.8 : 0.9));
    if (ps == 1) f = float(f * (k_minor ? 0.6 : 0.8));
    int kk = pos->king_sq[kc];
    int kf = square_file(kk);
    Bitboard files = FILE_A << kf;
    // The masks stop the shifts from wrapping round the board edge: a king on the a-file yields
    // files a and b only.
    files |= ((files << 1) & ~FILE_A) | ((files >> 1) & ~FILE_H);
    int kr = square_rank(kk);
    // Ranks from S's own side up to the defending king's rank.
    Bitboard ranks = sc == WHITE ? (~0ULL >> (56 - 8 * kr)) : (~0ULL << (8 * kr));
    if (!(pos->bb[sc][PAWN] & ~(files & ranks))) f = f * 0.75f;
  }
  if (piece_count(sig_s) == 1 && piece_count(sig_k) > 1) f = float(f * 0.8);
  return f;
}
