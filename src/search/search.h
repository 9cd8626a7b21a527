// The principal variation search below the root: node routine, move loop,
// quiescence search and the move classification they share.
#pragma once
#include "board/types.h"
#include "tablebase/wdl.h"  // Wdl

// Node types: what a node is expected to do. Only "principal variation or
// not" is ever tested; the sign is passed on to the children.
constexpr int NODE_PV = 0;    // open window
constexpr int NODE_CUT = 1;   // expected to fail high
constexpr int NODE_ALL = -1;  // expected to fail low

// How the current aspiration attempt at the root stands (ThreadData.asp_state).
enum AspState : uint8_t { ASP_INSIDE = 0, ASP_FAIL_LOW = 1, ASP_FAIL_HIGH = 2 };


// Move class bits, kept in the ply record while the move is searched.
constexpr uint16_t MC_CAPTURE = 0x01;
constexpr uint16_t MC_CHECK = 0x02;
constexpr uint16_t MC_PAWN7 = 0x08;
constexpr uint16_t MC_PROMO = 0x10;
constexpr uint16_t MC_ADVANCE = 0x20;
constexpr uint16_t MC_TACTICAL = 0x3F;

// The deepest ply searched; deeper nodes are leaves, keeping every per-ply array in bounds.
constexpr int LAST_SEARCH_PLY = 65;

// Singular extension (network only): from this depth, with a stored lower
// bound at most this many plies shallower, the other moves must stay this
// many points a ply below it.
constexpr int SINGULAR_DEPTH = 8;
constexpr int SINGULAR_TT_SLACK = 3;
constexpr int SINGULAR_MARGIN = 2;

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
