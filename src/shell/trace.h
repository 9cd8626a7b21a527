// The search trace "trace.txt": one branch of the tree per line.
#pragma once
#include <cstdio>
#include <mutex>
#include "board/types.h"

// The open trace and where its outline stands.
struct TraceState {
  FILE* trace_file = nullptr;
  int last_ply = 0;
  int last_iteration = -1;
  // Threads trace one move at a time so their lines do not tear.
  std::mutex trace_lock;
};

// Records a move about to be made at the thread's current ply.
void trace_move(const Position* pos, Move move);
// Sets the deepest traced ply (0 = off) and installs or removes the hook.
void set_trace_level(int level);
// Closes the file at shutdown so the outline reaches the disk; a later trace starts afresh.
void close_trace();
