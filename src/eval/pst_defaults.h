// Built-in default values of the 13 piece-square tables, in table order.
#pragma once
#include <cstdint>

constexpr int PST_COUNT = 13;
// [table][square a1..h8][0 = mg, 1 = eg]
extern const int16_t pst_defaults[PST_COUNT][64][2];
