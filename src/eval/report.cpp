// Printed breakdown of the hand-crafted evaluation, and the network's score.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include "board/text_hook.h"
#include "eval/eval_block.h"
#include "eval/eval_report.h"
#include "eval/hce_terms.h"

namespace {

// The report is written piece by piece; each finished line is handed to the
// shell as console text.
thread_local char pending[512];
// Stays at most 511, which leaves room for the terminating zero; characters beyond that are
// dropped until a newline resets it.
thread_local size_t pending_len = 0;

// One call formats at most 255 characters. Text without a newline waits in the buffer for later
// calls, so a table row can be built from many of them.
__attribute__((format(printf, 1, 2))) void out(const char* fmt, ...) {
  char buf[256];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  for (const char* p = buf; *p; ++p) {
    if (*p == '\n') {
      pending[pending_len] = 0;
      emit_text(TEXT_CONSOLE, pending);
      pending_len = 0;
    } else if (pending_len < sizeof pending - 1) {
      pending[pending_len++] = *p;
    }
  }
}

}  // namespace

// The phase is the endgame weight: 0 gives the middlegame value, 1 the endgame value. With mg 100,
// eg 40 and phase 0.25 the result is 10 + 75 = 85; fractions are cut towards zero.
static int blend(ScorePair v, float phase) {
  float eg_part = float(sp_eg(v)) * phase;
  return int(double(eg_part) + double(sp_mg(v)) * (1.0 - double(phase)));
}

static void print_squares(const char* label, Bitboard b) {
  out("%s", label);
  while (b) {
    int sq = pop_lsb(b);
    out(" %c%c", 'a' + square_file(sq), '1' + square_rank(sq));
  }
  out("\n");
}

static void print_parameters(const ParamTable& table) {
  for (int i = 0; i < table.count; i++) {
    const EvalParam& p = table.entries[i];
    if (std::strstr(p.name, "PST_")) continue;
    out("%-22s  %4d , %4d\n", p.name, int(p.mg), int(p.eg));
  }
  // Each title carries its table index because the print order puts the two variants of a piece
  // side by side, unlike the registration order.
  struct Titled {
    int table;
    const char* title;
  };
  static constexpr Titled ORDER[PST_TABLES] = {
      {PST_P1, "Pawn1"},   {PST_P2, "Pawn2"},   {PST_CP, "Connected Pawn"}, {PST_DP, "Defended Pawn"},
      {PST_N1, "Knight1"}, {PST_N2, "Knight2"}, {PST_B1, "Bishop1"},        {PST_B2, "Bishop2"},
      {PST_R1, "Rook1"},   {PST_R2, "Rook2"},   {PST_Q1, "Queen1"},         {PST_Q2, "Queen2"},
      {PST_K, "King"}};
  for (const Titled& t : ORDER) {
    out("%s\n", t.title);
    EvalParam* const* pst = table.handles.pst[t.table];
    for (int rank = 7; rank >= 0; rank--) {
      for (int file = 0; file < 8; file++) out(" %3d", int(pst[rank * 8 + file]->mg));
      out("     ");
      for (int file = 0; file < 8; file++) out(" %3d", int(pst[rank * 8 + file]->eg));
      out("\n");
    }
    out("\n");
  }
}

void print_eval_report(const EvalInfo* ei, float factor) {
  static constexpr const char* LABELS[REPORT_ROWS] = {"pawns:", "knights:", "bishops:", "rooks:",  "queens:",
                                                      "king:",  "ppawns:",  "threats:", "special:"};
  const Position* pos = ei->pos;
  float phase = ei->phase;
  out("           white  black    pos    mtl\n");
  for (int row = 0; row < REPORT_ROWS; row++) {
    int w = blend(ei->rows[row][WHITE], phase), b = blend(ei->rows[row][BLACK], phase);
    int mw = 0, mb = 0;
    if (row <= ROW_QUEENS) {
      int type = PAWN + row;
      int shift = 4 * (type - 1);
      // One multiplication scales both packed halves by the piece count: values 100 and 120 with
      // three pieces give 300 and 360.
      ScorePair m = ei->params->handles.mtl[type]->packed;
      mw = blend(ScorePair(uint32_t(m) * uint32_t((pos->mat_sig[WHITE] >> shift) & 15)), phase);
      mb = blend(ScorePair(uint32_t(m) * uint32_t((pos->mat_sig[BLACK] >> shift) & 15)), phase);
      // Taking the material out leaves the positional share for the first three columns; the
      // material difference gets its own.
      w -= mw;
      b -= mb;
    }
    out("%-10s  %4d   %4d   %4d   %4d\n", LABELS[row], w, b, w - b, mw - mb);
  }
  if (ei->hung) print_squares("hung pieces on: ", ei->hung);
  // Subtracting packed values may borrow from the endgame half, and sp_eg rounds that back: a
  // difference of -5 and 10 has 9 in the upper half but still reads as 10.
  ScorePair d = ScorePair(uint32_t(ei->acc[WHITE]) - uint32_t(ei->acc[BLACK]));
  int e = int(float(blend(d, phase)) * factor);
  // White's view up to here; the printed score is from the side to move.
  if (pos->side == BLACK) e = -e;
  if (ei->free_pawns) print_squares("free pawns on: ", ei->free_pawns);
  out("eval= %d, phase= %0.2f, sf= %0.2f, rule50= %d\n\n", e, phase, factor, pos->fifty);
  if (ei->report >= 2) print_parameters(*ei->params);
}

void print_nn_eval(int score) { out("NN eval= %d\n\n", score); }
