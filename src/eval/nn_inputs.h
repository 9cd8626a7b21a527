// Input encoding of the network, shared by the evaluator and the trainer so
// the two can never disagree about what a position looks like.
#pragma once
#include <cstdint>
#include "board/types.h"

// Two kings, at most 30 other pieces, at most 16 passed pawns and the
// material-balance input: 49 at most.
constexpr int NN_MAX_INPUTS = 50;

// One block per colour: the king, five piece types and the passed pawns, 64 squares each.
constexpr int NN_KIND_SQUARES = 64;
constexpr int NN_BLOCK_SIZE = 448;
constexpr int NN_PASSED_OFFSET = 384;
constexpr int NN_PIECE_INPUTS_SAME_WING = 2 * NN_BLOCK_SIZE;   // 896
constexpr int NN_PIECE_INPUTS_SPLIT_WING = 4 * NN_BLOCK_SIZE;  // 1792

// The material-balance input sits at C + NN_BALANCE_CENTRE + clamp(difference).
constexpr int NN_BALANCE_CENTRE = 22;
constexpr int NN_BALANCE_LIMIT = 19;
// Extra inputs a network needs so that every balance input exists.
constexpr int NN_MIN_EXTRA_INPUTS = NN_BALANCE_CENTRE + NN_BALANCE_LIMIT + 1;  // 42

// Centipawns per unit of the network's output (the logistic curve's scale),
// and the clamp the conversion reaches at its tails.
constexpr double NN_SCORE_SCALE = 166.66666521794266;
constexpr int NN_SCORE_CLAMP = 1266;

// Kinds of input in a colour's block, 64 squares each: the king, pawns to
// queens (at their PieceType) and passed pawns.
constexpr int NN_KING_KIND = 0;
constexpr int NN_PASSED_KIND = NN_PASSED_OFFSET / NN_KIND_SQUARES;
constexpr int NN_KINDS = NN_PASSED_KIND + 1;
static_assert(NN_KINDS * NN_KIND_SQUARES == NN_BLOCK_SIZE, "a block holds every kind");

// The active inputs of a position held as squares: each colour's block base
// and square transform, the squares of each kind, and the balance input.
// The input list is these in a fixed order, so two sets with the same bases
// and transforms differ in exactly the squares that differ.
struct NnInputSet {
  Bitboard squares[2][NN_KINDS];
  int16_t base[2];
  uint8_t transform[2];
  int16_t balance;  // index of the material-balance input
  int16_t count;    // length of the list
};

// The input set of `pos` seen from its side to move, for a network with
// `piece_inputs` (896 or 1792) piece inputs. Needs init_board_tables().
void nn_input_set(const Position* pos, int piece_inputs, NnInputSet* set);

// Index of the input of `colour`'s piece of `kind` on `square`.
inline int nn_input_index(const NnInputSet* set, int colour, int kind, int square) {
  return set->base[colour] + NN_KIND_SQUARES * kind + (square ^ set->transform[colour]);
}

// The list of a set: White's king, pawns to queens in increasing square
// order and passed pawns, then Black's the same way, the material-balance
// input last. Writes set->count (at most NN_MAX_INPUTS) entries to `out`
// and returns that count.
int nn_input_list(const NnInputSet* set, int16_t* out);

// The list of `pos` straight away: nn_input_set, then nn_input_list.
int nn_inputs(const Position* pos, int piece_inputs, int16_t* out);

// Blend weight of the two outputs of the first network: 1 with plenty of
// material, falling to 0 with none.
float nn_blend_weight(const Position* pos);

// Larger of the two sides' piece counts (knights to queens, each count taken
// modulo 8), which picks the low-material network.
int nn_piece_count(const Position* pos);

// Centipawns of one network output z: the logistic curve, clamped to
// +-NN_SCORE_CLAMP at its tails, truncated toward zero.
int nn_output_to_score(float z);

// The inverse direction for training targets: the win probability the curve
// gives a score in centipawns.
double nn_score_to_probability(double centipawns);
