// The network's inner loops: first-layer row updates and the second layer,
// in a generic four-lane build and, where the processor has them, a build
// for eight-float registers picked when the program starts. Both add every
// element in the same order, so scores never depend on the machine.
#pragma once
#include <cstdint>

// sums - the W1 rows of `removed` in order, then + the rows of `added` in
// order, over all h1 units.
using UpdateRowsFn = void (*)(float* sums, const float* w1, int h1, const int16_t* removed, int removed_count,
                              const int16_t* added, int added_count);

// Second-layer sums of the first-layer activations `a1` with W2 regrouped
// into blocks of NN_UNIT_BLOCK units (Network::w2_blocked), bias added.
using SecondLayerFn = void (*)(const float* a1, int h1, const float* blocked, int h2, float bias, float* out);

struct NnKernels {
  UpdateRowsFn update_rows;
  SecondLayerFn second_layer;
};

// The kernels in use on this processor.
extern const NnKernels nn_kernels;

// The generic four-lane kernels, and the wide ones (null members when the
// program or the processor has none), for tests that set them side by side.
NnKernels nn_generic_kernels();
NnKernels nn_wide_kernels();
