/*
 * Translates engine positions into the Fathom library's arguments and its packed results back into
 * engine terms. Both probes share one board conversion and differ in what they unpack. The open
 * tables are Fathom's global state, so library_init must come before any probe.
 */
#include "tablebase/tb_library.h"
#include <tbprobe.h>

namespace {

struct TbBoards {
  uint64_t white, black, kings, queens, rooks, bishops, knights, pawns;
  unsigned ep;
  bool white_to_move;
};

TbBoards boards_of(const Position* pos) {
  // Index 0 of each colour's boards holds all its pieces; the library wants each piece type with
  // both colours merged.
  const Bitboard(*bb)[8] = pos->bb;
  TbBoards b;
  b.white = bb[WHITE][0];
  b.black = bb[BLACK][0];
  b.kings = bb[WHITE][KING] | bb[BLACK][KING];
  b.queens = bb[WHITE][QUEEN] | bb[BLACK][QUEEN];
  b.rooks = bb[WHITE][ROOK] | bb[BLACK][ROOK];
  b.bishops = bb[WHITE][BISHOP] | bb[BLACK][BISHOP];
  b.knights = bb[WHITE][KNIGHT] | bb[BLACK][KNIGHT];
  b.pawns = bb[WHITE][PAWN] | bb[BLACK][PAWN];
  // The library takes 0 for "no en-passant square".
  b.ep = pos->ep_square == NO_SQUARE ? 0u : unsigned(pos->ep_square);
  b.white_to_move = pos->side == WHITE;
  return b;
}

Move engine_promotion(unsigned promotes) {
  switch (promotes) {
    case TB_PROMOTES_QUEEN: return PROMO_QUEEN;
    case TB_PROMOTES_ROOK: return PROMO_ROOK;
    case TB_PROMOTES_BISHOP: return PROMO_BISHOP;
    case TB_PROMOTES_KNIGHT: return PROMO_KNIGHT;
    // Zero leaves the move word unchanged when it is OR-ed in.
    default: return 0;
  }
}

}  // namespace

void library_init(const char* folders) { tb_init(folders); }

int library_largest() { return int(TB_LARGEST); }

int library_probe_wdl(const Position* pos) {
  TbBoards b = boards_of(pos);
  unsigned r = tb_probe_wdl(b.white, b.black, b.kings, b.queens, b.rooks, b.bishops, b.knights, b.pawns, 0, 0, b.ep,
                            b.white_to_move);
  // The failure code is a large unsigned value; -1 lets callers test for >= 0.
  return r == TB_RESULT_FAILED ? -1 : int(r);
}

TbRootResult library_probe_root(const Position* pos) {
  TbBoards b = boards_of(pos);
  unsigned r = tb_probe_root(b.white, b.black, b.kings, b.queens, b.rooks, b.bishops, b.knights, b.pawns, pos->fifty,
                             0, b.ep, b.white_to_move, nullptr);
  TbRootResult out{TB_ROOT_FAILED, -1, 0, 0};
  if (r == TB_RESULT_FAILED) return out;
  // Tested before unpacking: these codes are themselves packed win and draw values with no move,
  // and would otherwise pass for a found result.
  if (r == TB_RESULT_CHECKMATE || r == TB_RESULT_STALEMATE) {
    out.outcome = TB_ROOT_TERMINAL;
    return out;
  }
  out.outcome = TB_ROOT_FOUND;
  out.wdl = int(TB_GET_WDL(r));
  out.dtz = int(TB_GET_DTZ(r));
  out.move = Move(make_move_word(int(TB_GET_FROM(r)), int(TB_GET_TO(r))) | engine_promotion(TB_GET_PROMOTES(r)));
  return out;
}
