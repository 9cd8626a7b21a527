// The per-thread block, the per-ply search record and the global search control.
#pragma once
#include <atomic>
#include <cstdint>
#include "board/types.h"
#include "eval/eval_storage.h"

struct PlyRecord {
  int16_t node_type;
  int16_t depth;
  int16_t static_eval;
  int16_t alpha;
  int16_t beta;
  int16_t in_check;
  uint8_t reduction;
  uint8_t iid_active;
  uint8_t research;
  uint16_t move_class;
  int16_t threat[2];
  int16_t moves_searched;
  int32_t tb_wdl;
  Move hash_move;
  Move killer1;
  Move killer2;
  Move evasion_killer;
  uint8_t checker_sq;
  uint16_t pick_mode;
  MoveEntry* list_begin;
  MoveEntry* cursor;
};

struct ThreadData {
  StateEntry states[HIST_SIZE];
  PlyRecord plies[MAX_PLY];
  MoveEntry move_stack[MOVE_STACK_SIZE];
  int16_t history[8][16][64];
  uint16_t counter1[16][64];
  uint16_t counter2[16][64];
  uint16_t followup[16][64];
  EvalStorage eval;
  Position pos;
  Move pv[MAX_PLY];
  int16_t hist_len;
  int16_t ply;
  Move last_move;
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
  uint64_t eval_count;
  uint64_t eval_cache_hits;
  uint64_t tt_probes;
  uint64_t tt_hits;
  uint64_t pawn_probes;
  uint64_t pawn_hits;
};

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

// Fields polled across threads are atomics used with relaxed order, except
// `state`, whose Finished bit is published with release and read with acquire
// so the result fields written before it are visible to the main thread.
struct SearchControl {
  uint8_t threads;
  uint8_t use_hash;
  int32_t hash_mb;
  int16_t tt_age;
  int16_t ponder_enabled;
  float move_overhead;
  uint8_t side_at_start;
  uint8_t multipv;
  std::atomic<uint8_t> state;
  uint64_t node_limit;
  int8_t depth_limit;
  uint8_t level_moves;
  float level_time;
  float increment;
  float clock[2];
  int16_t moves_to_go;
  float target_time;
  std::atomic<float> elapsed;
  std::atomic<uint8_t> stop;
  float calib_nps;
  float calib_elo;
  float target_nps;
  int16_t nps_limited;
  int8_t main_depth;
  int8_t result_depth;
  uint8_t seldepth;
  int16_t score;
  Move pv[MAX_PLY];
  int8_t best_change_depth;
  uint8_t single_reply;
  int8_t last_depth;
  float last_depth_time;
  int16_t score_by_depth[MAX_PLY];
  Move move_by_depth[MAX_PLY];
  uint64_t nodes_by_depth[MAX_PLY];
  uint64_t totals[8];
  float hashfull;
  int32_t root_wdl;
  int16_t tb_score[2];
  Move tb_move;
};

extern SearchControl search_control;
extern ThreadData* thread_blocks[MAX_THREADS];
extern ThreadData* game_td;

// Allocates a zero-filled block with its Position linked back to it; null on failure.
ThreadData* alloc_thread_data(uint8_t thread_index);
void free_thread_data(ThreadData* td);
