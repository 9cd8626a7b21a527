// Network forward pass with first-layer sums kept per side to move.
#include "eval/nn_eval.h"
#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <random>
#include "board/attacks.h"
#include "eval/evaluate.h"
#include "eval/nn_inputs.h"

namespace {

constexpr float LEAK = 0.0625f;
constexpr int SKIP_SCORE = -10001;
// Below this many inputs a from-scratch pass costs no more than the difference.
constexpr int MIN_DIFF_INPUTS = 6;
constexpr int DRAWISH_DIVISOR = 4;
constexpr int DRAWISH_MATERIAL = 3;
constexpr double VARIATION_STEP = 0.0001;
constexpr int VARIATION_CENTRE = 127;

std::atomic<uint32_t> seed_value{0};
std::atomic<bool> seed_drawn{false};

// Cache tag of a loaded network set: never the hand-crafted evaluation's.
uint16_t cache_source(const Network* first) { return uint16_t(1 + first->id % 0xFFFE); }

// max(x, x * LEAK) is x for x >= 0 and x * LEAK below, without a branch.
inline float leaky(float x) { return std::max(x, x * LEAK); }

// Four lanes by index mod 4, combined in a fixed order so that every build
// adds in the same sequence. Written this plainly the compiler keeps the
// lanes in one vector register; interleaving units made it slower.
inline float dot4(const float* a, const float* w, int n, float bias) {
  float lane[NN_LANES] = {0.0f, 0.0f, 0.0f, 0.0f};
  for (int i = 0; i < n; i += NN_LANES)
    for (int j = 0; j < NN_LANES; j++) lane[j] += a[i + j] * w[i + j];
  return lane[3] + (lane[2] + ((lane[0] + lane[1]) + bias));
}

// Four floats that the compiler adds and multiplies as one SSE2 register
// (or whatever the target has); no instruction set is named, so the build
// stays generic. Element-wise operations round exactly as scalar ones.
using Float4 = float __attribute__((vector_size(NN_LANES * sizeof(float))));
inline Float4 load4(const float* p) {
  Float4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void store4(float* p, Float4 v) { std::memcpy(p, &v, sizeof v); }

// Lane j of a second-layer unit gathers the inputs i with i mod 4 = j in
// increasing order, and the lanes combine as
// lane3 + (lane2 + ((lane0 + lane1) + bias)), exactly as a four-lane dot
// product per unit would. One block of units is done at a time, its lanes
// held in registers for the whole pass over the inputs: element k of
// lane[j][g] is lane j of unit 4g + k.
template <int WIDTH>
inline void second_layer_block(const Float4* a1_wide, int h1, const float* w, float bias, float* out) {
  constexpr int GROUPS = WIDTH / NN_LANES;
  Float4 lane[NN_LANES][GROUPS] = {};
  for (int i = 0; i < h1; i += NN_LANES, w += NN_LANES * WIDTH)
    for (int j = 0; j < NN_LANES; j++)
      for (int g = 0; g < GROUPS; g++) lane[j][g] += a1_wide[i + j] * load4(w + j * WIDTH + g * NN_LANES);
  for (int g = 0; g < GROUPS; g++)
    store4(out + g * NN_LANES, lane[3][g] + (lane[2][g] + ((lane[0][g] + lane[1][g]) + bias)));
}

// Each activation is spread over four floats once, not once per block.
void second_layer_narrow(const float* a1, int h1, const float* blocked, int h2, float bias, float* out) {
  Float4 a1_wide[NN_MAX_HIDDEN1];
  for (int i = 0; i < h1; i++) a1_wide[i] = Float4{a1[i], a1[i], a1[i], a1[i]};
  int k0 = 0;
  for (; k0 + NN_UNIT_BLOCK <= h2; k0 += NN_UNIT_BLOCK, blocked += int64_t(h1) * NN_UNIT_BLOCK)
    second_layer_block<NN_UNIT_BLOCK>(a1_wide, h1, blocked, bias, out + k0);
  if (k0 < h2) second_layer_block<NN_LANES>(a1_wide, h1, blocked, bias, out + k0);
}

// On x86-64 a second build of the layer for processors with eight-float
// registers is picked when the program starts: a full block of units is one
// register, each activation broadcast straight from memory. Each element
// still adds in the order of second_layer_block, so scores do not depend
// on the machine.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
using Float8 = float __attribute__((vector_size(NN_UNIT_BLOCK * sizeof(float))));

// BLOCKS blocks of units at once: each lane is a chain of additions, and
// one block alone leaves the adder waiting on them.
template <int BLOCKS>
__attribute__((target("avx2"))) inline void second_layer_blocks(const float* a1, int h1, const float* blocked,
                                                                float bias, float* out) {
  const int64_t block_stride = int64_t(h1) * NN_UNIT_BLOCK;
  Float8 lane[BLOCKS][NN_LANES] = {};
  for (int i = 0; i < h1; i += NN_LANES)
    for (int j = 0; j < NN_LANES; j++) {
      const Float8 a = Float8{} + a1[i + j];
      for (int b = 0; b < BLOCKS; b++) {
        Float8 row;  // copied, not returned: an eight-float return value is ABI-specific
        std::memcpy(&row, blocked + b * block_stride + int64_t(i + j) * NN_UNIT_BLOCK, sizeof row);
        lane[b][j] += a * row;
      }
    }
  for (int b = 0; b < BLOCKS; b++) {
    const Float8 sum = lane[b][3] + (lane[b][2] + ((lane[b][0] + lane[b][1]) + bias));
    std::memcpy(out + b * NN_UNIT_BLOCK, &sum, sizeof sum);
  }
}

__attribute__((target("avx2"))) void second_layer_avx2(const float* a1, int h1, const float* blocked, int h2,
                                                       float bias, float* out) {
  constexpr int PAIR = 2 * NN_UNIT_BLOCK;
  const int64_t block_stride = int64_t(h1) * NN_UNIT_BLOCK;
  int k0 = 0;
  for (; k0 + PAIR <= h2; k0 += PAIR, blocked += 2 * block_stride)
    second_layer_blocks<2>(a1, h1, blocked, bias, out + k0);
  for (; k0 + NN_UNIT_BLOCK <= h2; k0 += NN_UNIT_BLOCK, blocked += block_stride)
    second_layer_blocks<1>(a1, h1, blocked, bias, out + k0);
  // The units past the last full block: fewer than a block, so the narrow
  // version does them in its own tail step.
  if (k0 < h2) second_layer_narrow(a1, h1, blocked, h2 - k0, bias, out + k0);
}

using SecondLayer = void (*)(const float*, int, const float*, int, float, float*);

// Chosen through a pointer set when the program starts rather than by the
// compiler's function versions, whose resolver runs before a sanitizer's
// runtime is ready.
SecondLayer pick_second_layer() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? second_layer_avx2 : second_layer_narrow;
}
const SecondLayer second_layer = pick_second_layer();
#else
void second_layer(const float* a1, int h1, const float* blocked, int h2, float bias, float* out) {
  second_layer_narrow(a1, h1, blocked, h2, bias, out);
}
#endif

// First-layer rows are applied to a strip of units at a time, the strip's
// sums held in registers across all rows. Each unit still takes its rows in
// the same order, so strips change no sum.
constexpr int NN_STRIP = 32;

// sums - the rows of `removed` in order, then + the rows of `added` in order.
template <int WIDTH>
inline void update_strip(float* sums, const float* w1, int h1, const int16_t* removed, int removed_count,
                         const int16_t* added, int added_count) {
  constexpr int GROUPS = WIDTH / NN_LANES;
  Float4 acc[GROUPS];
  for (int g = 0; g < GROUPS; g++) acc[g] = load4(sums + g * NN_LANES);
  for (int i = 0; i < removed_count; i++) {
    const float* row = w1 + int64_t(removed[i]) * h1;
    for (int g = 0; g < GROUPS; g++) acc[g] -= load4(row + g * NN_LANES);
  }
  for (int i = 0; i < added_count; i++) {
    const float* row = w1 + int64_t(added[i]) * h1;
    for (int g = 0; g < GROUPS; g++) acc[g] += load4(row + g * NN_LANES);
  }
  for (int g = 0; g < GROUPS; g++) store4(sums + g * NN_LANES, acc[g]);
}

void update_rows(float* sums, const float* w1, int h1, const int16_t* removed, int removed_count,
                 const int16_t* added, int added_count) {
  int j = 0;
  for (; j + NN_STRIP <= h1; j += NN_STRIP)
    update_strip<NN_STRIP>(sums + j, w1 + j, h1, removed, removed_count, added, added_count);
  // What is left takes one pass per power of two, not one per four units.
  if (j + NN_STRIP / 2 <= h1) {
    update_strip<NN_STRIP / 2>(sums + j, w1 + j, h1, removed, removed_count, added, added_count);
    j += NN_STRIP / 2;
  }
  if (j + NN_STRIP / 4 <= h1) {
    update_strip<NN_STRIP / 4>(sums + j, w1 + j, h1, removed, removed_count, added, added_count);
    j += NN_STRIP / 4;
  }
  if (j < h1) update_strip<NN_LANES>(sums + j, w1 + j, h1, removed, removed_count, added, added_count);
}

void draw_seed() {
  if (seed_drawn.load(std::memory_order_acquire)) return;
  std::minstd_rand gen(uint32_t(std::time(nullptr)));
  uint32_t expected = 0;
  seed_value.compare_exchange_strong(expected, uint32_t(gen()), std::memory_order_relaxed);
  seed_drawn.store(true, std::memory_order_release);
}

// Moves the slot's sums from the old list to the new: the rows of the
// inputs that left are subtracted in the old list's order, then those that
// came are added in the new list's order. Consecutive lists mostly agree at
// both ends, and an input there (lists hold no repeats) is in both lists,
// so only the stretch between is compared.
void list_difference_update(const Network* net, NnThreadState* st, float* sums, const int16_t* old_list,
                            int old_count, const int16_t* list, int count) {
  int old_end = old_count, new_end = count, start = 0;
  while (start < old_end && start < new_end && old_list[start] == list[start]) start++;
  while (old_end > start && new_end > start && old_list[old_end - 1] == list[new_end - 1]) {
    old_end--;
    new_end--;
  }
  NnMark* marks = st->marks;
  for (int i = start; i < old_end; i++) marks[old_list[i]] = MARK_OLD;
  for (int i = start; i < new_end; i++) marks[list[i]] = NnMark(marks[list[i]] | MARK_NEW);
  int16_t removed[NN_MAX_INPUTS], added[NN_MAX_INPUTS];
  int removed_count = 0, added_count = 0;
  for (int i = start; i < old_end; i++)
    if (marks[old_list[i]] == MARK_OLD) removed[removed_count++] = old_list[i];
  for (int i = start; i < new_end; i++)
    if (marks[list[i]] == MARK_NEW) added[added_count++] = list[i];
  for (int i = start; i < old_end; i++) marks[old_list[i]] = MARK_NONE;
  for (int i = start; i < new_end; i++) marks[list[i]] = MARK_NONE;
  if (removed_count + added_count)
    update_rows(sums, net->w1, net->hidden1, removed, removed_count, added, added_count);
}

// The same change from the two input sets. While no king has changed wing,
// an input's index depends only on its square, so the inputs that left are
// the squares only the old set holds, taken kind by kind in increasing
// square order: the old list's order. Otherwise, and for a board with more
// inputs than a list holds, the lists are compared.
void difference_update(const Network* net, NnThreadState* st, FeatureSlot* slot, const NnInputSet* now) {
  const NnInputSet* old = &slot->inputs;
  if (old->base[WHITE] != now->base[WHITE] || old->base[BLACK] != now->base[BLACK] ||
      old->transform[WHITE] != now->transform[WHITE] || old->transform[BLACK] != now->transform[BLACK] ||
      old->count == NN_MAX_INPUTS || now->count == NN_MAX_INPUTS) {
    int16_t old_list[NN_MAX_INPUTS], list[NN_MAX_INPUTS];
    const int old_count = nn_input_list(old, old_list), count = nn_input_list(now, list);
    list_difference_update(net, st, slot->sums, old_list, old_count, list, count);
    return;
  }
  int16_t removed[NN_MAX_INPUTS], added[NN_MAX_INPUTS];
  int removed_count = 0, added_count = 0;
  for (int c = WHITE; c <= BLACK; c++)
    for (int kind = 0; kind < NN_KINDS; kind++) {
      const Bitboard was = old->squares[c][kind], is = now->squares[c][kind];
      for (Bitboard left = was & ~is; left;)
        removed[removed_count++] = int16_t(nn_input_index(old, c, kind, pop_lsb(left)));
      for (Bitboard came = is & ~was; came;)
        added[added_count++] = int16_t(nn_input_index(now, c, kind, pop_lsb(came)));
    }
  if (old->balance != now->balance) {
    removed[removed_count++] = old->balance;
    added[added_count++] = now->balance;
  }
  if (removed_count + added_count)
    update_rows(slot->sums, net->w1, net->hidden1, removed, removed_count, added, added_count);
}

}  // namespace

uint32_t nn_seed() { return seed_value.load(std::memory_order_relaxed); }

const Network* nn_choose_network(const Position* pos, float* u) {
  *u = nn_blend_weight(pos);
  const Network* net = &nn_networks.nets[0];
  if (nn_networks.count > 1) {
    const Network* low = &nn_networks.nets[1];
    // A one-output second network serves positions without pieces, a
    // two-output one those where each side has at most one piece.
    int m = nn_piece_count(pos);
    int k = low->outputs > 1 ? 1 : 0;
    if (k >= m) {
      net = low;
      *u = low->outputs == 2 ? float(m) : 0.0f;
    }
  }
  return net;
}

void nn_first_layer_full(const Network* net, const int16_t* list, int count, float* sums) {
  for (int j = 0; j < net->hidden1; j++) sums[j] = 0.0f;
  update_rows(sums, net->w1, net->hidden1, nullptr, 0, list, count);
}

float nn_output_from_sums(const Network* net, const float* sums, float u, float* a1, float* a2) {
  const int h1 = net->hidden1, h2 = net->hidden2;
  for (int j = 0; j < h1; j++) a1[j] = leaky(sums[j] + net->bias1);
  second_layer(a1, h1, net->w2_blocked, h2, net->bias2, a2);
  for (int k = 0; k < h2; k++) a2[k] = leaky(a2[k]);
  const float y0 = dot4(a2, net->w3, h2, 0.0f);
  if (net->outputs == 1) return y0;
  const float y1 = dot4(a2, net->w3 + h2, h2, 0.0f);
  return float(double(u * y0) + (1.0 - double(u)) * double(y1));
}

int nn_score_of_output(const Position* pos, float z) {
  int v = nn_output_to_score(z);
  const bool heavy_or_pawns = (pos->bb[WHITE][PAWN] | pos->bb[BLACK][PAWN] | pos->bb[WHITE][ROOK] |
                               pos->bb[BLACK][ROOK] | pos->bb[WHITE][QUEEN] | pos->bb[BLACK][QUEEN]) != 0;
  if (!heavy_or_pawns && pos->nonpawn_mat[WHITE] <= DRAWISH_MATERIAL && pos->nonpawn_mat[BLACK] <= DRAWISH_MATERIAL)
    v /= DRAWISH_DIVISOR;
  return v;
}

int nn_static_score(const Position* pos) {
  if (!network_ready()) return 0;
  float u;
  const Network* net = nn_choose_network(pos, &u);
  int16_t list[NN_MAX_INPUTS];
  int n = nn_inputs(pos, net->piece_inputs, list);
  float sums[NN_MAX_HIDDEN1], a1[NN_MAX_HIDDEN1], a2[NN_MAX_HIDDEN2];
  nn_first_layer_full(net, list, n, sums);
  return nn_score_of_output(pos, nn_output_from_sums(net, sums, u, a1, a2));
}

int evaluate_nn(EvalBlock* td, int skip) {
  const Position* pos = &td->pos;
  EvalStorage* es = &td->eval;
  const int ply = td->ply;
  es->info.pos = pos;
  es->info.ply = uint8_t(ply);
  td->eval_count++;
  if (skip) return SKIP_SCORE;

  EvalCacheEntry* entry = eval_cache_slot(es, pos->key);
  const uint16_t source = network_ready() ? cache_source(&nn_networks.nets[0]) : EVAL_SOURCE_HCE;
  if (entry->key == pos->key && entry->source == source && ply > 1) {
    td->eval_cache_hits++;
    return entry->score;
  }
  if (!network_ready()) return 0;

  NnThreadState* st = &es->nn;
  if (!st->ready) {
    draw_seed();
    st->slots[0].inputs.count = st->slots[1].inputs.count = 0;
    st->slots[0].network_id = st->slots[1].network_id = 0;
    st->ready = 1;
  }

  float u;
  const Network* net = nn_choose_network(pos, &u);
  const int side = pos->side;
  NnInputSet* features = &st->features;
  nn_input_set(pos, net->piece_inputs, features);

  FeatureSlot* slot = &st->slots[side];
  if (ply >= slot->ply && features->count > MIN_DIFF_INPUTS && slot->inputs.count > MIN_DIFF_INPUTS &&
      slot->network_id == net->id)
    difference_update(net, st, slot, features);
  else {
    int16_t list[NN_MAX_INPUTS];
    nn_first_layer_full(net, list, nn_input_list(features, list), slot->sums);
  }
  slot->inputs = *features;
  slot->ply = int16_t(ply);
  slot->network_id = net->id;

  float z = nn_output_from_sums(net, slot->sums, u, st->a1, st->a2);
  if (td->eval_options.vary) {
    int low_byte = int((pos->key ^ nn_seed()) & 0xFF);
    z = float(double(z) + (low_byte - VARIATION_CENTRE) * VARIATION_STEP);
  }
  int v = nn_score_of_output(pos, z);
  int white_offset = contempt_offset(td->eval_options, pos);
  v += side == WHITE ? white_offset : -white_offset;

  entry->key = pos->key;
  entry->score = int16_t(v);
  entry->source = source;
  return v;
}
