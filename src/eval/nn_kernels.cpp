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
// the same order, so strips change no sum.
constexpr int NN_STRIP = 32;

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

void update_rows_narrow(float* sums, const float* w1, int h1, const int16_t* removed, int removed_count,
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

// On x86-64 a second build of both layers for processors with eight-float
// registers: a first-layer strip of 64 units is eight registers, a block of
// second-layer units is one, each activation broadcast straight from
// memory. Each element still adds in the order of the generic build.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
constexpr int WIDE_LANES = 8;
static_assert(NN_UNIT_BLOCK == WIDE_LANES, "a block of second-layer units fills one wide register");
using Float8 = float __attribute__((vector_size(WIDE_LANES * sizeof(float))));
constexpr int WIDE_STRIP = 64;

// Copied, not returned: an eight-float return value is ABI-specific.
template <int WIDTH>
__attribute__((target("avx2"))) inline void update_strip_wide(float* sums, const float* w1, int h1,
                                                              const int16_t* removed, int removed_count,
                                                              const int16_t* added, int added_count) {
  constexpr int GROUPS = WIDTH / WIDE_LANES;
  Float8 acc[GROUPS];
  std::memcpy(acc, sums, sizeof acc);
  for (int i = 0; i < removed_count; i++) {
    const float* row = w1 + int64_t(removed[i]) * h1;
    for (int g = 0; g < GROUPS; g++) {
      Float8 r;
      std::memcpy(&r, row + g * WIDE_LANES, sizeof r);
      acc[g] -= r;
    }
  }
  for (int i = 0; i < added_count; i++) {
    const float* row = w1 + int64_t(added[i]) * h1;
    for (int g = 0; g < GROUPS; g++) {
      Float8 r;
      std::memcpy(&r, row + g * WIDE_LANES, sizeof r);
      acc[g] += r;
    }
  }
  std::memcpy(sums, acc, sizeof acc);
}

__attribute__((target("avx2"))) void update_rows_avx2(float* sums, const float* w1, int h1, const int16_t* removed,
                                                      int removed_count, const int16_t* added, int added_count) {
  int j = 0;
  for (; j + WIDE_STRIP <= h1; j += WIDE_STRIP)
    update_strip_wide<WIDE_STRIP>(sums + j, w1 + j, h1, removed, removed_count, added, added_count);
  if (j + WIDE_STRIP / 2 <= h1) {
    update_strip_wide<WIDE_STRIP / 2>(sums + j, w1 + j, h1, removed, removed_count, added, added_count);
    j += WIDE_STRIP / 2;
  }
  if (j + WIDE_STRIP / 4 <= h1) {
    update_strip_wide<WIDE_STRIP / 4>(sums + j, w1 + j, h1, removed, removed_count, added, added_count);
    j += WIDE_STRIP / 4;
  }
  if (j + WIDE_LANES <= h1) {
    update_strip_wide<WIDE_LANES>(sums + j, w1 + j, h1, removed, removed_count, added, added_count);
    j += WIDE_LANES;
  }
  if (j < h1) update_strip<NN_LANES>(sums + j, w1 + j, h1, removed, removed_count, added, added_count);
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
