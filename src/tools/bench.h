// The benchmark: fixed positions searched to a fixed depth.
#pragma once

constexpr int BENCH_POSITIONS = 20;
extern const char* const bench_fens[BENCH_POSITIONS];

// Searches the first `count` positions; with main_thread_search the calling
// thread runs the root search itself. Sets shell_state.quit when done.
void run_bench(int count, bool main_thread_search);
