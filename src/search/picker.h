// Staged move picker and the quiet-move statistics behind it.
#pragma once
#include "board/types.h"

struct ThreadData;

constexpr uint16_t PICK_HASH = 0x10;
constexpr uint16_t PICK_FULL = 0x40;
constexpr uint16_t PICK_CHECKS = 0x80;

// Capture ordering by captured piece type, and piece weights by type.
constexpr int16_t victim_order_value[8] = {210, 220, 230, 230, 240, 250, 0, 0};
constexpr int16_t piece_order_value[8] = {0, 1, 3, 3, 5, 10, 99, 0};

// History bonus by depth: round(16 * d^0.65), 0 for depth 0.
extern int hist_bonus[MAX_PLY];

MoveEntry* pick_next(Position* pos);
void update_quiet_stats(ThreadData* td, int ply, const MoveEntry* entry, int depth, int score, int alpha);
void reset_ordering(ThreadData* td);
MoveEntry* gen_quiet_checks(const Position* pos, MoveEntry* list);
