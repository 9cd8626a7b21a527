// Staged move picker and the quiet-move statistics behind it.
#pragma once
#include <array>
#include "board/types.h"

struct ThreadData;

constexpr uint16_t PICK_HASH = 0x10;
constexpr uint16_t PICK_FULL = 0x40;
constexpr uint16_t PICK_CHECKS = 0x80;

// Capture ordering by captured piece type, and piece weights by type.
constexpr int16_t victim_order_value[8] = {210, 220, 230, 230, 240, 250, 0, 0};
constexpr int16_t piece_order_value[8] = {0, 1, 3, 3, 5, 10, 99, 0};

// History bonus by depth: round(16 * d^0.65), 0 for depth 0. Written out:
// the standard library's pow is no constant expression.
constexpr std::array<int, MAX_PLY> hist_bonus = {0,   16,  25,  33,  39,  46,  51,  57,  62,  67,  71,  76,
                                                 80,  85,  89,  93,  97,  101, 105, 108, 112, 116, 119, 123,
                                                 126, 130, 133, 136, 140, 143, 146, 149, 152, 155, 158, 161,
                                                 164, 167, 170, 173, 176, 179, 182, 184, 187, 190, 193, 195,
                                                 198, 201, 203, 206, 209, 211, 214, 216, 219, 222, 224, 227,
                                                 229, 232, 234, 236, 239, 241, 244, 246, 248, 251};

MoveEntry* pick_next(Position* pos);
void update_quiet_stats(ThreadData* td, int ply, const MoveEntry* entry, int depth, int score, int alpha);
void reset_ordering(ThreadData* td);
// Killers and hash moves belong to the plies of one search.
void forget_killers(ThreadData* td);
MoveEntry* gen_quiet_checks(const Position* pos, MoveEntry* list);
