// Network forward pass with first-layer sums kept per side to move.
#include "eval/nn_eval.h"
#include <algorithm>
#include <atomic>
#include <ctime>
#include <random>
#include "board/attacks.h"
#include "eval/evaluate.h"
#include "eval/nn_inputs.h"
#include "eval/eval_state.h"
#include "eval/nn_kernels.h"

namespace {

constexpr float LEAK = 0.0625f;
constexpr int SKIP_SCORE = -10001;
// Below this many inputs a from-scratch pass costs no more than the difference.
constexpr int MIN_DIFF_INPUTS = 6;
constexpr int DRAWISH_DIVISOR = 4;
constexpr int DRAWISH_MATERIAL = 3;
constexpr double VARIATION_STEP = 0.0001;
constexpr int VARIATION_CENTRE = 127;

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

void draw_seed(EvalState* state) {
  if (state->seed_drawn.load(std::memory_order_acquire)) return;
  std::minstd_rand gen(uint32_t(std::time(nullptr)));
  uint32_t expected = 0;
  state->seed.compare_exchange_strong(expected, uint32_t(gen()), std::memory_order_relaxed);
  state->seed_drawn.store(true, std::memory_order_release);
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
    nn_kernels.update_rows(sums, net->w1, net->hidden1, removed, removed_count, added, added_count);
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
    nn_kernels.update_rows(slot->sums, net->w1, net->hidden1, removed, removed_count, added, added_count);
}

// The output from scratch, in buffers of the largest size on the stack (also
// what an evaluation falls back on when no memory for its buffers is left).
[[gnu::noinline]] float output_from_scratch(const Network* net, const NnInputSet* features, float u) {
  int16_t list[NN_MAX_INPUTS];
  float sums[NN_MAX_HIDDEN1], a1[NN_MAX_HIDDEN1], a2[NN_MAX_HIDDEN2];
  nn_first_layer_full(net, list, nn_input_list(features, list), sums);
  return nn_output_from_sums(net, sums, u, a1, a2);
}

}  // namespace

uint32_t nn_seed(const EvalState* state) { return state->seed.load(std::memory_order_relaxed); }

const Network* nn_choose_network(const NetworkSet* set, const Position* pos, float* u) {
  *u = nn_blend_weight(pos);
  const Network* net = &set->nets[0];
  if (set->count > 1) {
    const Network* low = &set->nets[1];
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
  nn_kernels.update_rows(sums, net->w1, net->hidden1, nullptr, 0, list, count);
}

float nn_output_from_sums(const Network* net, const float* sums, float u, float* a1, float* a2) {
  const int h1 = net->hidden1, h2 = net->hidden2;
  for (int j = 0; j < h1; j++) a1[j] = leaky(sums[j] + net->bias1);
  nn_kernels.second_layer(a1, h1, net->w2_blocked, h2, net->bias2, a2);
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

int nn_static_score(const NetworkSet* nets, const Position* pos) {
  if (!network_ready(nets)) return 0;
  float u;
  const Network* net = nn_choose_network(nets, pos, &u);
  NnInputSet set;
  nn_input_set(pos, net->piece_inputs, &set);
  return nn_score_of_output(pos, output_from_scratch(net, &set, u));
}

int evaluate_nn(EvalBlock* td, int skip) {
  const Position* pos = &td->pos;
  EvalStorage* es = &td->eval;
  const int ply = td->ply;
  es->info.pos = pos;
  es->info.ply = uint8_t(ply);
  td->eval_count++;
  if (skip) return SKIP_SCORE;

  const NetworkSet* nets = &td->eval_state->networks;
  EvalCacheEntry* entry = eval_cache_slot(es, pos->key);
  const uint16_t source = network_ready(nets) ? cache_source(&nets->nets[0]) : EVAL_SOURCE_HCE;
  if (entry->key == pos->key && entry->source == source && ply > 1) {
    td->eval_cache_hits++;
    return entry->score;
  }
  if (!network_ready(nets)) return 0;

  NnThreadState* st = &es->nn;
  if (!st->ready) {
    draw_seed(td->eval_state);
    st->ready = 1;
  }

  float u;
  const Network* net = nn_choose_network(nets, pos, &u);
  const int side = pos->side;
  NnInputSet* features = &st->features;
  nn_input_set(pos, net->piece_inputs, features);

  float z;
  // Room for the widest network loaded (the first), so switching between
  // the two never reallocates.
  if (nn_reserve_thread_state(st, nets->nets[0].hidden1, nets->nets[0].hidden2)) {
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
    z = nn_output_from_sums(net, slot->sums, u, st->a1, st->a2);
  } else {
    z = output_from_scratch(net, features, u);
  }
  if (td->eval_options.vary) {
    int low_byte = int((pos->key ^ nn_seed(td->eval_state)) & 0xFF);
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
