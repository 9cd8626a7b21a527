// The principal variation search below the root: node routine, move loop,
// quiescence search and the move classification they share.
#pragma once
#include "board/types.h"

constexpr int SCORE_INF = 10001;
constexpr int MATE_SCORE = 10000;
constexpr int MATE_LIKE = 9799;  // |score| above this is a mate-like score

// Move class bits, kept in the ply record while the move is searched.
constexpr uint16_t MC_CAPTURE = 0x01;
constexpr uint16_t MC_CHECK = 0x02;
constexpr uint16_t MC_PAWN7 = 0x08;
constexpr uint16_t MC_PROMO = 0x10;
constexpr uint16_t MC_ADVANCE = 0x20;
constexpr uint16_t MC_TACTICAL = 0x3F;

// The deepest ply searched; deeper nodes are leaves, keeping every per-ply array in bounds.
constexpr int LAST_SEARCH_PLY = 65;

int search_node(Position* pos, int side, int ply, int depth, int alpha, int beta, int node_type, Move* pv);
int qsearch(Position* pos, int side, int ply, int depth, int alpha, int beta, int node_type, Move* pv);
int search_moves(Position* pos, int side, int ply, int depth, int alpha, int beta, int in_check, int node_type,
                 Move* pv);
bool sep_prune(Position* pos, int side, int depth, int eval, int beta, int threat);

uint16_t classify_move(const Position* pos, int side, const MoveEntry* entry);
bool makes_threat(const Position* pos, int side, const MoveEntry* entry);
bool king_zone_threat(const Position* pos, int type, int from, int to, Bitboard zone);
// The enemy king is attacked after the move (direct or discovered).
bool move_gives_check(const Position* pos, int side, const MoveEntry* entry);

// Copies a child's line (up to its terminating 0) into pv from index `from`.
void copy_child_pv(Move* pv, int from, const Move* child);
