/*
 * Steps the state by a fixed constant and mixes a copy, so equal seeds repeat the sequence.
 */
#include "shell/random.h"

void seed_random(RandomState& r, uint64_t seed) { r.state = seed; }

uint32_t next_random(RandomState& r) {
  uint64_t z = (r.state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return uint32_t((z ^ (z >> 31)) >> 32);
}
