// Which thread's line becomes the result of a search on several threads.
#pragma once

struct SearchContext;

// After the helpers have stopped: a helper that finished an iteration deeper
// than the main thread's result, with a higher score, gives the result
// instead; of several, each must be deeper and higher than the one before.
// One thread, or MultiPV, keeps the main thread's result.
void adopt_deeper_helper_result(SearchContext& ctx, int threads);
