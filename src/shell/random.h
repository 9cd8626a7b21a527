// The engine's one random source. Book choices, varied node budgets and the
// seed of each search's helper jitter draw from it, so no process-wide
// generator is shared between threads.
#pragma once
#include <cstdint>

struct RandomState {
  uint64_t state = 0;
};

void seed_random(RandomState& r, uint64_t seed);
// The next 32 bits (splitmix64, upper half).
uint32_t next_random(RandomState& r);
