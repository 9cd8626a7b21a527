// Search threads: the detached master, its helpers and their blocks.
#pragma once
#include <cstdint>
#include <mutex>

// Progress output and the summing of counters; taken before the output lock.
extern std::mutex info_lock;
// The per-depth node totals; never held together with another lock.
extern std::mutex node_total_lock;
// Guards helper blocks against being freed while the time check reads them.
extern std::mutex blocks_lock;

int start_search(uint8_t state);
int init_thread_data(int t);
// Runs the root search of block 0 in the calling thread (the main-thread benchmark).
void search_in_calling_thread();
// True while helper threads of the current search may still be running.
bool search_helpers_running();
