// Moves as text: coordinate notation, SAN, and reading typed moves.
#pragma once
#include "board/types.h"

// Every text written here fits in this many characters, terminator included.
constexpr int MOVE_TEXT_SIZE = 16;

// Coordinate text; promotion suffix by protocol mode; move 0 is "null".
void move_to_text(Move move, char* buffer);
// Same text without the special case for move 0 (search output, trace).
void move_to_text_raw(Move move, char* buffer);
// Four spellings of a move of the side to move; buffers of 16 chars each.
void move_to_san(const Position* pos, Move move, char* coord, char* san, char* san_file, char* san_rank);
// 1 when text names exactly one legal move of the game position (stored in out).
// The caller's text is left as it was; any length is accepted.
int parse_move(const char* text, Move* out);
// The same for any position that has its ThreadData (its move lists are used).
int parse_move_at(Position* pos, const char* text, Move* out);
