// Staged move picker and the quiet-move statistics behind it.
#pragma once
#include "board/types.h"

constexpr uint16_t PICK_HASH = 0x10;
constexpr uint16_t PICK_FULL = 0x40;
constexpr uint16_t PICK_CHECKS = 0x80;

extern int hist_bonus[MAX_PLY];

MoveEntry* pick_next(Position* pos);
void update_quiet_stats(ThreadData* td, int ply, const MoveEntry* entry, int depth, int score, int alpha);
void reset_ordering(ThreadData* td);
MoveEntry* gen_quiet_checks(const Position* pos, MoveEntry* list);
