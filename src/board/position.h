// Position set-up: Zobrist keys, clearing, placing pieces, FEN in and out.
#pragma once
#include "board/types.h"

extern uint64_t zobrist[16][64];

// Material tables by piece type.
constexpr int32_t MAT_SIG_VALUE[8] = {0, 1, 16, 256, 4096, 65536, 0, 0};
constexpr int16_t NONPAWN_VALUE[8] = {0, 0, 3, 3, 5, 10, 0, 0};

void generate_zobrist();  // once per process; later calls do nothing
void position_clear(Position* pos);
void put_piece(Position* pos, int colour, int type, int square);
void compute_keys(Position* pos);
// 0 on success, -1 when the castling rights do not fit the board. An
// en-passant square that no double step of the other side explains is dropped.
int set_from_fen(Position* pos, const char* text);
void write_fen(const Position* pos, char* buffer, int counters_flag);

// The castling rights (bits of `castle`) whose king or rook is not on its
// starting square; 0 when every right fits the board.
int unfit_castling_rights(const Position* pos);
// Drops those rights: a right without its rook would castle with a rook that
// is not there.
void drop_unfit_castling(Position* pos);

// A position the engine can search safely: one king each, no pawns on the
// back ranks, at most 8 pawns and 16 pieces per side, the side not to move
// not in check. Returns null when sound, else a short reason.
const char* position_unsound_reason(const Position* pos);
// set_from_fen that refuses an unsound position and keeps the previous one.
// Hands out the reason as a notice and returns -2 in that case.
// The reason, when asked for, is a fixed text.
int set_from_fen_checked(Position* pos, const char* text, const char** reason = nullptr);

void square_name(int sq, char* out);  // "e4", out holds at least 3 chars
