// How the search uses the endgame tables: when a node probes them, and what
// the main thread decides at a root they cover.
#pragma once
#include "board/types.h"
#include "tablebase/wdl.h"

struct ThreadData;

// Scores of a table win and loss found at ply p: TB_WIN_BASE - p, p - TB_LOSS_BASE.
constexpr int TB_WIN_BASE = 9800;
constexpr int TB_LOSS_BASE = 9801;
// SearchControl.root_wdl from the start of a search until the main thread
// has probed the root: helpers wait for the decision.
constexpr int TB_ROOT_UNDECIDED = -2;

// Probe inside the search at this remaining depth: a Wdl code, WDL_NONE when
// the position is not probed or not in the tables of its search.
int search_tb_probe(const Position* pos, int depth);
// Root decision of the main search thread, after the root moves are ordered:
// sets SearchControl.root_wdl, tb_score and tb_move. True when the table move
// is to be played without a search; it is then published with depth 99.
bool tb_root_decision(ThreadData* td);
