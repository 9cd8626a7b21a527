// Input encoding and the score curve of the network.
#include "eval/nn_inputs.h"
#include <algorithm>
#include <cmath>
#include "board/attacks.h"

namespace {

// Squares of a king's own wing are mirrored so the king always stands on
// files e to h; Black's squares are also flipped when Black is to move.
constexpr int WING_MIRROR = 7;
constexpr int RANK_FLIP = 56;
constexpr int QUEEN_WING_LAST_FILE = 3;

int wing_mirror(const Position* pos, int colour) {
  return square_file(pos->king_sq[colour]) <= QUEEN_WING_LAST_FILE ? WING_MIRROR : 0;
}

// Squares where a pawn of `colour` has an enemy pawn ahead of it on its own
// or a neighbouring file: the enemy pawns spread to the side files, then
// filled back toward `colour`'s side of the board.
Bitboard pawns_stopped(int colour, Bitboard enemy_pawns) {
  constexpr Bitboard NOT_FILE_A = ~0x0101010101010101ull, NOT_FILE_H = ~0x8080808080808080ull;
  constexpr int RANK_SHIFT = 8;
  Bitboard span = enemy_pawns | ((enemy_pawns << 1) & NOT_FILE_A) | ((enemy_pawns >> 1) & NOT_FILE_H);
  if (colour == WHITE) {
    span >>= RANK_SHIFT;
    span |= span >> RANK_SHIFT;
    span |= span >> 2 * RANK_SHIFT;
    span |= span >> 4 * RANK_SHIFT;
  } else {
    span <<= RANK_SHIFT;
    span |= span << RANK_SHIFT;
    span |= span << 2 * RANK_SHIFT;
    span |= span << 4 * RANK_SHIFT;
  }
  return span;
}

}  // namespace

static_assert(PAWN == NN_KING_KIND + 1 && QUEEN + 1 == NN_PASSED_KIND, "piece types index their kinds");

// Room for the balance input is kept whatever the board holds.
constexpr int PIECE_ROOM = NN_MAX_INPUTS - 1;

void nn_input_set(const Position* pos, int piece_inputs, NnInputSet* set) {
  const int stm = pos->side;
  const int flip = stm == BLACK ? RANK_FLIP : 0;
  const int mirror[2] = {wing_mirror(pos, WHITE), wing_mirror(pos, BLACK)};
  if (mirror[WHITE] != mirror[BLACK] && piece_inputs >= NN_PIECE_INPUTS_SPLIT_WING) {
    set->base[stm] = 2 * NN_BLOCK_SIZE;
    set->base[stm ^ 1] = 3 * NN_BLOCK_SIZE;
  } else {
    set->base[stm] = 0;
    set->base[stm ^ 1] = NN_BLOCK_SIZE;
  }
  int pieces = 0;
  for (int c = WHITE; c <= BLACK; c++) {
    set->transform[c] = uint8_t(mirror[c] ^ flip);
    Bitboard* squares = set->squares[c];
    squares[NN_KING_KIND] = Bitboard(1) << pos->king_sq[c];
    for (int type = PAWN; type <= QUEEN; type++) squares[type] = pos->bb[c][type];
    squares[NN_PASSED_KIND] = pos->bb[c][PAWN] & ~pawns_stopped(c, pos->bb[c ^ 1][PAWN]);
    for (int kind = 0; kind < NN_KINDS; kind++) pieces += popcount(squares[kind]);
  }
  int balance = pos->nonpawn_mat[stm] - pos->nonpawn_mat[stm ^ 1];
  balance = std::clamp(balance, -NN_BALANCE_LIMIT, NN_BALANCE_LIMIT);
  set->balance = int16_t(piece_inputs + NN_BALANCE_CENTRE + balance);
  set->count = int16_t(std::min(pieces, PIECE_ROOM) + 1);
}

int nn_input_list(const NnInputSet* set, int16_t* out) {
  int n = 0;
  for (int c = WHITE; c <= BLACK; c++)
    for (int kind = 0; kind < NN_KINDS; kind++)
      for (Bitboard squares = set->squares[c][kind]; squares && n < PIECE_ROOM;)
        out[n++] = int16_t(nn_input_index(set, c, kind, pop_lsb(squares)));
  out[n++] = set->balance;
  return n;
}

int nn_inputs(const Position* pos, int piece_inputs, int16_t* out) {
  NnInputSet set;
  nn_input_set(pos, piece_inputs, &set);
  return nn_input_list(&set, out);
}

float nn_blend_weight(const Position* pos) {
  constexpr double PER_POINT = 0.016;
  return float(std::min(1.0, (pos->nonpawn_mat[WHITE] + pos->nonpawn_mat[BLACK]) * PER_POINT));
}

int nn_piece_count(const Position* pos) {
  constexpr int COUNT_MODULUS = 8;
  int most = 0;
  for (int c = WHITE; c <= BLACK; c++) {
    int count = 0;
    for (int type = KNIGHT; type <= QUEEN; type++) count += popcount(pos->bb[c][type]) % COUNT_MODULUS;
    most = std::max(most, count);
  }
  return most;
}

int nn_output_to_score(float z) {
  constexpr double LOW_TAIL = 0.0005, HIGH_TAIL = 0.9995;
  const float p = float(1.0 / (1.0 + std::exp(-double(z))));
  // A network with broken weights must not reach an undefined conversion.
  if (std::isnan(p)) return 0;
  if (p < LOW_TAIL) return -NN_SCORE_CLAMP;
  if (p > HIGH_TAIL) return NN_SCORE_CLAMP;
  const float inverse = 1.0f / p;
  return int(std::log(double(inverse) - 1.0) * -NN_SCORE_SCALE);
}

double nn_score_to_probability(double centipawns) { return 1.0 / (1.0 + std::exp(-centipawns / NN_SCORE_SCALE)); }
