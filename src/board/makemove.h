// Playing and taking back moves; draw rules.
#pragma once
#include "board/types.h"

void make_move(Position* pos, Move move);
void unmake_move(Position* pos);
void make_null(Position* pos);
void unmake_null(Position* pos);
void set_null_list(BoardBlock* td);
// Half-moves without capture or pawn move after which the game is drawn
// (managers adjudicate there); a checkmate given on that move still counts.
constexpr int FIFTY_MOVE_PLIES = 100;
bool is_draw(Position* pos, int plies_from_root);
// The fifty-move part of the draw test alone (generates moves only when in check).
bool fifty_move_draw(Position* pos);

// Game-level moves outside the search: keep the ply counter at 1 so it never
// walks past the ply records, and refuse a move when the history is full.
// Return false (nothing changed) when the move cannot be recorded.
bool game_make_move(Position* pos, Move move);
bool game_unmake_move(Position* pos);
// A move of the game record itself, which may grow without end: when the
// history is full its oldest entries go, keeping the positions that the
// repetition and fifty-move tests can still reach. Never fails.
void play_game_move(Position* pos, Move move);
// Plies played since the position was set up, dropped history included.
int game_plies(const BoardBlock* td);

// Hook set by the trace subsystem; called before make_move / make_null change anything.
extern void (*trace_hook)(const Position* pos, Move move);
