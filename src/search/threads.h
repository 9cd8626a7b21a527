// Search threads: the master, its helpers and their blocks.
#pragma once
#include <cstdint>

struct SearchContext;

// Hands a search in `state` to the context's master thread; 0 or the
// thread-creation error.
int start_search(SearchContext& ctx, uint8_t state);
int init_thread_data(SearchContext& ctx, int t);
// Runs the root search of block 0 in the calling thread (the main-thread benchmark).
void search_in_calling_thread(SearchContext& ctx);
// Stops a running search and joins the context's threads; the context takes
// no search afterwards. Its destructor does this first; an owner that frees
// what the threads read (the table, the networks) calls it before.
void close_search_threads(SearchContext& ctx);
// A new game or problem: no helper starts the next search with the ordering
// tables it learned before.
void forget_game(SearchContext& ctx);
