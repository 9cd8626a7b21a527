// The network's inner loops in a generic build and a wide-register one.
#include "eval/nn_kernels.h"
#include <cstring>
#include "eval/nn_format.h"
#include "eval/nn_network.h"

namespace {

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

// First-layer rows are applied to a strip of units at a time, the strip's
// sums held in registers across all rows. Each unit still takes its rows in
// the same order, so strips change no sum. Vec is the register: four floats
// in the generic build, eight in the wide one (where these are inlined into
// functions built for it).
struct RowChange {
  const int16_t* removed;
  int removed_count;
  const int16_t* added;
  int added_count;
};

template <typename Vec, int WIDTH>
[[gnu::always_inline]] inline void update_strip(float* sums, const float* w1, int h1, const RowChange& c) {
  constexpr int LANES = int(sizeof(Vec) / sizeof(float));
  constexpr int GROUPS = WIDTH / LANES;
  Vec acc[GROUPS];
  std::memcpy(acc, sums, sizeof acc);
  for (int i = 0; i < c.removed_count; i++) {
    const float* row = w1 + int64_t(c.removed[i]) * h1;
    for (int g = 0; g < GROUPS; g++) {
      Vec r;
      std::memcpy(&r, row + g * LANES, sizeof r);
      acc[g] -= r;
    }
  }
  for (int i = 0; i < c.added_count; i++) {
    const float* row = w1 + int64_t(c.added[i]) * h1;
    for (int g = 0; g < GROUPS; g++) {
      Vec r;
      std::memcpy(&r, row + g * LANES, sizeof r);
      acc[g] += r;
    }
  }
  std::memcpy(sums, acc, sizeof acc);
}

// What is left after the full strips takes one pass per power of two, not
// one per register.
template <typename Vec, int WIDTH>
[[gnu::always_inline]] inline void update_leftover(float* sums, const float* w1, int h1, const RowChange& c, int* j) {
  if constexpr (WIDTH * sizeof(float) >= sizeof(Vec)) {
    if (*j + WIDTH <= h1) {
      update_strip<Vec, WIDTH>(sums + *j, w1 + *j, h1, c);
      *j += WIDTH;
    }
    update_leftover<Vec, WIDTH / 2>(sums, w1, h1, c, j);
  }
}

template <typename Vec, int STRIP>
[[gnu::always_inline]] inline void update_rows_by(float* sums, const float* w1, int h1, const RowChange& c) {
  int j = 0;
  for (; j + STRIP <= h1; j += STRIP) update_strip<Vec, STRIP>(sums + j, w1 + j, h1, c);
  update_leftover<Vec, STRIP / 2>(sums, w1, h1, c, &j);
  // Four units past the last wide register.
  if (j < h1) update_strip<Float4, NN_LANES>(sums + j, w1 + j, h1, c);
}

constexpr int NN_STRIP = 32;

void update_rows_narrow(float* sums, const float* w1, int h1, const int16_t* removed, int removed_count,
                        const int16_t* added, int added_count) {
  update_rows_by<Float4, NN_STRIP>(sums, w1, h1, RowChange{removed, removed_count, added, added_count});
}

// On x86-64 a second build of both layers for processors with eight-float
// registers: a first-layer strip of 64 units is eight registers, a block of
// second-layer units is one, each activation broadcast straight from
// memory. Each element still adds in the order of the generic build.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
constexpr int WIDE_LANES = 8;
static_assert(NN_UNIT_BLOCK == WIDE_LANES, "a block of second-layer units fills one wide register");
using Float8 = float __attribute__((vector_size(WIDE_LANES * sizeof(float))));
constexpr int WIDE_STRIP = 64;

__attribute__((target("avx2"))) void update_rows_avx2(float* sums, const float* w1, int h1, const int16_t* removed,
                                                      int removed_count, const int16_t* added, int added_count) {
  update_rows_by<Float8, WIDE_STRIP>(sums, w1, h1, RowChange{removed, removed_count, added, added_count});
}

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
        Float8 row;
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

bool has_wide_registers() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

constexpr NnKernels WIDE_KERNELS = {update_rows_avx2, second_layer_avx2};
#else
bool has_wide_registers() { return false; }
constexpr NnKernels WIDE_KERNELS = {nullptr, nullptr};
#endif

constexpr NnKernels GENERIC_KERNELS = {update_rows_narrow, second_layer_narrow};

}  // namespace

NnKernels nn_generic_kernels() { return GENERIC_KERNELS; }
NnKernels nn_wide_kernels() { return has_wide_registers() ? WIDE_KERNELS : NnKernels{nullptr, nullptr}; }

// Chosen once when the program starts rather than by the compiler's function
// versions, whose resolver runs before a sanitizer's runtime is ready.
const NnKernels nn_kernels = has_wide_registers() ? WIDE_KERNELS : GENERIC_KERNELS;
