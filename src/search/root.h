// Iterative deepening at the root, progress lines and counter totals.
#pragma once
#include "board/types.h"

struct SearchContext;

// The root search of the context's block `thread`.
void iterative_deepening(SearchContext& ctx, int thread);
// Gathers the totals and hands one principal variation to the progress hook.
void report_search_info(SearchContext& ctx, int thread, int pv_number, int depth, int score, const Move* pv,
                        int bound = 0);
void update_totals(SearchContext& ctx);
// A legal root move to report when the search was stopped before any
// root move produced a result; 0 when the root has no legal move.
Move search_fallback_move(const SearchContext& ctx);
// Helpers spread over depths: helper `helper` (1 and up) leaves out the
// depths this returns true for, so at any moment the threads search several
// depths instead of duplicating one.
bool helper_skips_depth(int helper, int depth);
