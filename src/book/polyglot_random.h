// The published random table behind every Polyglot position key.
#pragma once
#include <array>
#include <cstdint>

constexpr int POLYGLOT_RANDOM_COUNT = 781;
constexpr int POLYGLOT_CASTLE_OFFSET = 768;  // white king side, white queen side, black king side, black queen side
constexpr int POLYGLOT_EP_OFFSET = 772;      // plus the file of the en-passant square
constexpr int POLYGLOT_TURN_OFFSET = 780;    // White to move

extern const std::array<uint64_t, POLYGLOT_RANDOM_COUNT> polyglot_random;
