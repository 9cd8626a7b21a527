#include "shell/trace.h"
#include <cstdio>
#include <mutex>
#include "board/makemove.h"
#include "board/notation.h"
#include "search/records.h"
#include "services/output.h"
#include "shell/output_rules.h"
#include "shell/shell_state.h"
#include "shell/engine.h"

static constexpr const char* TRACE_FILE = "trace.txt";

void trace_move(const Position* pos, Move move) {
  // Only search threads are traced, not moves played on the game itself.
  if (engine.shell_state.trace_level == 0 || !pos->thread || thread_of(pos)->thread_index == GAME_THREAD_INDEX)
    return;
  TraceState& t = engine.trace;
  std::lock_guard<std::mutex> guard(t.trace_lock);
  if (!t.trace_file) return;  // opened, or refused, when the level was set
  const ThreadData* td = thread_of(pos);
  int ply = td->ply;
  if (ply > engine.shell_state.trace_level || ply < 0 || ply >= MAX_PLY) return;
  int depth = td->plies[ply].depth;
  int iteration = td->iter_depth;
  if (iteration > t.last_iteration) std::fprintf(t.trace_file, "\n\nSEARCH DEPTH= %d\n", iteration);
  char text[MOVE_TEXT_SIZE] = "null";
  if (move != MOVE_NONE) move_to_text_raw(move, text, move_text_style());
  if (ply <= t.last_ply) {
    std::fputc('\n', t.trace_file);
    for (int i = 1; i < ply; ++i) std::fputs("         ", t.trace_file);
  }
  std::fprintf(t.trace_file, "(%2d)%s ", depth, text);
  t.last_ply = ply;
  t.last_iteration = iteration;
}

void close_trace() {
  TraceState& t = engine.trace;
  std::lock_guard<std::mutex> guard(t.trace_lock);
  if (t.trace_file) std::fclose(t.trace_file);
  t.trace_file = nullptr;
  t.last_ply = 0;
  t.last_iteration = -1;
}

void set_trace_level(int level) {
  level = level < 0 ? 0 : level > 255 ? 255 : level;
  if (level > 0) {
    TraceState& t = engine.trace;
    // Opened here, in the main thread, so a file that cannot be made is
    // reported to the person who asked instead of ending the program mid-search.
    std::lock_guard<std::mutex> guard(t.trace_lock);
    if (!t.trace_file) t.trace_file = std::fopen(TRACE_FILE, "w");
    if (!t.trace_file) {
      print_linef("cannot create %s, no trace", TRACE_FILE);
      level = 0;
    }
  }
  engine.shell_state.trace_level = uint8_t(level);
  trace_hook = engine.shell_state.trace_level ? trace_move : nullptr;
}
