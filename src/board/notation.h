// Moves as text: coordinate notation, SAN, and reading typed moves.
#pragma once
#include "board/types.h"

// Every text written here fits in this many characters, terminator included.
constexpr int MOVE_TEXT_SIZE = 16;

// The promotion suffix of coordinate text: a GUI reads "e7e8q", a person at
// the console "e7e8=Q".
enum MoveTextStyle : uint8_t { MOVE_TEXT_CONSOLE = 0, MOVE_TEXT_UCI = 1 };

// Coordinate text; move 0 is "null".
void move_to_text(Move move, char* buffer, MoveTextStyle style);
// Same text without the special case for move 0 (search output, trace).
void move_to_text_raw(Move move, char* buffer, MoveTextStyle style);
// Four spellings of a move of the side to move; buffers of 16 chars each.
void move_to_san(const Position* pos, Move move, char* coord, char* san, char* san_file, char* san_rank);
// 1 when text names exactly one legal move of the position (stored in out),
// in coordinate or algebraic notation. Two matches hand out "ambiguous move".
// The caller's text is left as it was; any length is accepted.
int parse_move(Position* pos, const char* text, Move* out);
