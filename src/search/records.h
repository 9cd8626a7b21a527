// The per-thread block and the search control record.
#pragma once
#include <atomic>
#include <cstdint>
#include "board/types.h"
#include "eval/eval_block.h"

// A search thread's block: the board's and the evaluation's parts (position,
// history, ply records, move lists, evaluation caches and counters) and the
// search's own statistics and results.
struct TranspositionTable;
struct SearchContext;

struct ThreadData : EvalBlock {
  int16_t history[8][16][64];
  uint16_t counter1[16][64];
  uint16_t counter2[16][64];
  uint16_t followup[16][64];
  Move pv[MAX_PLY];
  uint8_t thread_index;
  uint8_t iter_depth;
  uint8_t asp_state;
  uint8_t completed_depth;
  uint8_t seldepth;
  uint32_t rng;
  int16_t score;
  int16_t root_eval;
  uint64_t node_limit;
  uint64_t nodes;
  uint64_t tbhits;
  uint64_t tt_probes;
  uint64_t tt_hits;
  // The engine's table, shared by every thread of a search.
  TranspositionTable* tt;
  // The search this block belongs to; null for a block that only holds a position.
  SearchContext* ctx;
  // One more than the game epoch its ordering tables were learned in.
  uint32_t ordering_epoch;
  // Nodes until the thread runs the time check itself.
  uint32_t countdown;
  // The last iteration this helper finished with an exact score: its depth
  // (0 for none yet in this search), score and line.
  uint8_t finished_depth;
  int16_t finished_score;
  Move finished_pv[MAX_PLY];
};

// The search threads run the time check themselves every so many nodes.
constexpr uint32_t SELF_CHECK_NODES = 256;

// The block a search position belongs to: every Position the search works on
// lives in a ThreadData.
inline ThreadData* thread_of(const Position* pos) { return static_cast<ThreadData*>(pos->thread); }

constexpr int MAX_THREADS = 160;
constexpr uint8_t GAME_THREAD_INDEX = 255;

enum SearchState : uint8_t {
  STATE_IDLE = 0,
  STATE_GO_REQUESTED = 1,
  STATE_PONDER_REQUESTED = 2,
  STATE_SEARCHING = 3,
  STATE_PONDERING = 4,
  STATE_TOOL_SEARCH = 5,
  STATE_FINISHED = 0x10,
};

// More than any position has legal moves.
constexpr int MAX_SEARCHMOVES = 256;

// The deepest iteration a search runs: the cap of every depth limit.
constexpr int MAX_SEARCH_DEPTH = 66;

// What SearchControl.totals sums over the threads.
enum SearchTotal : int {
  TOTAL_NODES,
  TOTAL_EVALS,
  TOTAL_EVAL_CACHE_HITS,
  TOTAL_TT_PROBES,
  TOTAL_TT_HITS,
  TOTAL_PAWN_PROBES,
  TOTAL_PAWN_HITS,
  TOTAL_TB_HITS,
  TOTAL_COUNT
};

// How `level_moves` shares out the clock: the clock holds the rest of the
// game, the time is for this move alone, or (2 and up) a count of moves per
// time control, as the console's "level" gives it.
enum LevelMoves : uint8_t {
  LEVEL_WHOLE_GAME = 0,
  LEVEL_PER_MOVE = 1,
  // UCI's "movestogo": the GUI counts the moves, this only marks the mode.
  LEVEL_UCI_MOVES_TO_GO = 40,
};

// What one search is asked for: the limits a "go", a console command, a
// switch or a tool names. The shell builds the value; the search takes it
// whole when it is set up.
struct GoLimits {
  uint64_t node_limit;
  int8_t depth_limit;
  uint8_t level_moves;  // a LevelMoves constant or a count of moves
  float level_time;
  float increment;
  float clock[2];
  int16_t moves_to_go;
  // "go searchmoves": the only root moves to search (none given: all of them).
  int16_t searchmoves_count;
  Move searchmoves[MAX_SEARCHMOVES];
};

// What a search is given: the shell fixes these before the search starts
// (the master thread adds `nps_limited` before its helpers start); while it
// runs, the search only reads them.
struct SearchLimits : GoLimits {
  uint8_t threads;
  uint8_t use_hash;
  int32_t hash_mb;
  int16_t tt_age;
  // Counts new games and problems: the helpers' ordering tables last one.
  uint32_t game_epoch;
  int16_t ponder_enabled;
  float move_overhead;
  uint8_t side_at_start;
  uint8_t multipv;
  float target_time;
  float calib_nps;
  float calib_elo;
  float target_nps;
  int16_t nps_limited;
};

// What is signalled while a search runs, by the shell and the search threads
// alike. `state`'s Finished bit is published with release and read with
// acquire, so the results written before it are visible to the main thread.
// A line of their own: the main thread writes `elapsed` all the time, and
// the limits before them are read at every node.
struct alignas(64) SearchSignals {
  std::atomic<uint8_t> state;
  std::atomic<float> elapsed;
  std::atomic<uint8_t> stop;
};

// What the search publishes. The atomic fields are read by the time check
// while the search runs; the others are read once the search has finished
// (after the Finished bit), or under the lock named beside them.
struct SearchResults {
  std::atomic<int8_t> main_depth;
  std::atomic<int8_t> result_depth;
  uint8_t seldepth;
  std::atomic<int16_t> score;
  int8_t score_bound;  // ScoreBound of `score`
  Move pv[MAX_PLY];
  std::atomic<int8_t> best_change_depth;
  std::atomic<uint8_t> single_reply;
  std::atomic<int8_t> last_depth;
  float last_depth_time;
  std::atomic<int16_t> score_by_depth[MAX_PLY];
  Move move_by_depth[MAX_PLY];
  uint64_t nodes_by_depth[MAX_PLY];  // node_total_lock
  uint64_t totals[TOTAL_COUNT];      // info_lock, indexed by SearchTotal
  float hashfull;
  std::atomic<int32_t> root_wdl;
  int16_t tb_score[2];
  Move tb_move;
};

// The one record through which the shell and the search threads meet.
struct SearchControl : SearchLimits, SearchSignals, SearchResults {};

// Allocates a zero-filled block with its Position linked back to it, of the
// search `ctx` (none: a block that only holds a position); null on failure.
ThreadData* alloc_thread_data(uint8_t thread_index, SearchContext* ctx = nullptr);
void free_thread_data(ThreadData* td);

// The evaluation options of the search being set up: the snapshot's mode and
// contempt, for the side to move at the start.
EvalOptions search_eval_options(const SearchContext& ctx);
struct SearchSnapshot;
EvalOptions eval_options_for(const SearchContext& ctx, const SearchSnapshot& snapshot);
// Cached scores were computed with the old parameters: every block forgets them.
void forget_cached_scores(SearchContext& ctx);
// Builds the evaluation parameters and, when they changed, forgets the cached scores.
void rebuild_eval_params(SearchContext& ctx);
