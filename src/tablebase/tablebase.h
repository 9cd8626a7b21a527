// Loading the Syzygy tables through the Fathom library.
#pragma once
#include <atomic>
#include <cstddef>
#include "board/types.h"
#include "tablebase/wdl.h"

// The folder "-tbx" names on this system.
constexpr const char* TB_DEFAULT_PATH = "/usr/local/share/syzygy";

constexpr size_t TB_REPORT_PATH_SIZE = 256;
// A table that takes longer than this to open is taken as one the library
// cannot finish with, and is left out.
constexpr int TB_OPEN_LIMIT_MS = 10000;

struct TbInitReport {
  int found;                                 // usable tables (win/draw/loss files)
  int largest;                               // pieces, kings included, of the largest usable table; 0 when none
  int rejected;                              // table files left out as damaged or unreadable
  char first_rejected[TB_REPORT_PATH_SIZE];  // the first of them, for the message
  int stalled;                               // of those, files the library did not finish opening in time
  char first_stalled[TB_REPORT_PATH_SIZE];
};

// How a trial load in a separate process ended; `step` is the last step it
// reported (-1 when none) before it crashed or went past the time limit.
enum TbTrialEnd : int { TB_TRIAL_CLEAN = 0, TB_TRIAL_CRASHED = 1, TB_TRIAL_STALLED = 2, TB_TRIAL_NOT_RUN = 3 };
struct TbTrialResult {
  TbTrialEnd end;
  int step;
};
using TbTrialStep = void (*)(void* context, int step);
using TbTrialWork = void (*)(void* arg, TbTrialStep step, void* context);

// What loading needs from the operating system; the program on top fills it in.
struct TbHost {
  // Runs work in a separate process that gets `step_limit_ms` from one step
  // to the next and removes `scratch_folder` (when set) should this process
  // die first. Null: no trial, the tables load directly.
  TbTrialResult (*run_trial)(TbTrialWork work, void* arg, int step_limit_ms, const char* scratch_folder);
  // Runs work with standard error discarded: the library reports each
  // table it frees there. Null: work runs as it is.
  void (*run_quietly)(void (*work)(void*), void* arg);
};

// The tables an engine plays with. The library behind them keeps one set of
// open tables for the whole process: the last load wins for every state.
struct TablebaseState {
  TbHost host = {nullptr, nullptr};
  // Pieces of the largest table in use; 0 when tables are off. Read by the
  // search threads while they probe.
  std::atomic<int> largest_in_use{0};
};

// Replaces the tables in use by those found on the path list (folders
// separated by ';' or ':'; empty or "<empty>" turns tables off). Files that
// fail the checks are left out; with a trial runner the load is first tried
// in a separate process, and a file that crashes or stalls it is left out
// before the load is tried again. The rest are opened now, so that later
// probes from several search threads only read. Never call it while a search runs.
TbInitReport load_tablebases(TablebaseState& tb, const char* path);
// Pieces of the largest table in use; 0 when tables are off.
int tb_largest(const TablebaseState& tb);
// The tables' result for the side to move, with no fifty-move count: a Wdl
// code, WDL_NONE when the position (with castling rights) is not in them.
int tb_probe_wdl(const TablebaseState& tb, const Position* pos);
// Probe of the root with the library's own choice of move: the code, or WDL_NONE.
// On success *code, *dtz and *move (engine encoding) are filled.
int root_tb_probe(const TablebaseState& tb, const Position* pos, int* code, int* dtz, Move* move);
