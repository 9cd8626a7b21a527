#include "shell/requests.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include "board/attacks.h"
#include "shell/display.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/position.h"
#include "eval/static_eval.h"
#include "search/records.h"
#include "search/root.h"
#include "search/threads.h"
#include "search/time_control.h"
#include "search/tt.h"
#include "shell/bestmove.h"
#include "shell/book_probe.h"
#include "shell/report.h"
#include "shell/snapshot.h"
#include "platform/numbers.h"
#include "services/output.h"
#include "platform/platform.h"
#include "platform/wake.h"
#include "shell/settings.h"
#include "shell/shell_state.h"
#include "shell/engine.h"

void calibrate_speed() {
  SearchControl& sc = engine.search.search_control;
  ThreadData* td = engine.search.game_td;
  Position* pos = &td->pos;
  clock_reset(engine.search);
  td->nodes = 0;
  td->eval_options = current_eval_options();
  while (sc.elapsed.load(std::memory_order_relaxed) < 0.3f) {
    td->nodes++;
    int side = pos->side;
    PlyRecord* rec = &td->plies[td->ply];
    int checker = find_attacker(pos, pos->king_sq[side], side ^ 1, occupancy(pos));
    rec->checker_sq = uint8_t(checker);
    rec->in_check = checker != NO_SQUARE;
    static_eval(td, td->eval_options.mode, side, td->ply, 0);
    gen_all_moves(pos);
    int legal = 0;
    for (MoveEntry* e = td->plies[td->ply].list_begin; e->move != MOVE_END && legal < 10; e++) {
      if (e->move == 0 || !is_legal(pos, side, e->move)) continue;
      make_move(pos, e->move);
      unmake_move(pos);
      legal++;
    }
    clock_update(engine.search);
  }
  float elapsed = sc.elapsed.load(std::memory_order_relaxed);
  sc.calib_nps = float(double(td->nodes) * 1.04 / (elapsed + 0.001));
  sc.calib_elo = float(150.0 * std::log(double(sc.calib_nps)) + 1050.0);
  td->nodes = 0;
  print_linef("info string et= %.3f, calibration nps= %0.0f", elapsed, sc.calib_nps);
}

const char* game_refusal() { return engine.refusal; }

void reset_search_request() {
  engine.search_request = SearchRequest{};
  engine.refusal[0] = 0;
}
void set_game_refusal(const char* reason) { copy_field(engine.refusal, sizeof engine.refusal, reason ? reason : ""); }

void request_search(const GoLimits& limits, uint8_t state) {
  engine.search_request.limits = limits;
  engine.search.search_control.state.store(state, std::memory_order_relaxed);
}

void start_requested_search() {
  SearchControl& sc = engine.search.search_control;
  uint8_t requested = sc.state.load(std::memory_order_relaxed);
  engine.search_request.released = false;
  engine.search_request.final_shown = false;
  search_take_limits(engine.search, engine.search_request.limits);
  prepare_search();
  sc.pv[1] = sc.pv[2] = 0;
  bool& null_answer = engine.search_request.null_answer;
  null_answer = engine.refusal[0] != 0 && engine.shell_state.protocol == PROTOCOL_UCI;
  if (null_answer) print_linef("info string no search: %s", engine.refusal);
  const char* unsound = null_answer ? nullptr : position_unsound_reason(&engine.search.game_td->pos);
  if (unsound) print_linef("%sposition cannot be searched: %s", info_prefix(), unsound);
  // Analysis wants the search's view, not an instant answer from the book.
  bool wants_move = requested == STATE_GO_REQUESTED && !engine.shell_state.analysis;
  Move book = wants_move && engine.settings.own_book && !unsound && !null_answer ? game_book_move() : MOVE_NONE;
  if (book) {
    // Played at once: no search ran, so nothing of an earlier one may be reported.
    sc.pv[1] = book;
    sc.score = 0;
    sc.result_depth = 0;
    for (auto& t : sc.totals) t = 0;
    sc.state.store(uint8_t(STATE_SEARCHING | STATE_FINISHED), std::memory_order_release);
    return;
  }
  // A root past the fifty-move count is still searched: a mate on the board
  // outranks the rule, and the search scores every other move a draw.
  if (null_answer || unsound) {
    sc.state.store(uint8_t((requested == STATE_PONDER_REQUESTED ? STATE_PONDERING : STATE_SEARCHING) |
                           STATE_FINISHED),
                   std::memory_order_release);
    return;
  }
  report_root_eval();
  if (start_search(engine.search, requested == STATE_PONDER_REQUESTED ? STATE_PONDERING : STATE_SEARCHING) != 0)
    std::exit(-1);
}

// The result lines before the answer. A root without a legal move has no
// line of its own: a GUI still gets its score, mated or drawn.
static void show_final_lines() {
  if (engine.search_request.null_answer) return;
  report_final_info();
  SearchControl& sc = engine.search.search_control;
  Position* pos = &engine.search.game_td->pos;
  if (engine.shell_state.protocol != PROTOCOL_UCI || sc.result_depth < 1 || sc.pv[1] || first_legal_move(pos)) return;
  bool mated = is_attacked(pos, pos->king_sq[pos->side], pos->side ^ 1);
  print_line(mated ? "info depth 0 score mate 0" : "info depth 0 score cp 0");
}

bool hold_finished_search() {
  uint8_t s = engine.search.search_control.state.load(std::memory_order_acquire);
  if (!(s & STATE_FINISHED) || engine.search_request.released) return false;
  if (s != (STATE_PONDERING | STATE_FINISHED) && !engine.search_request.until_stop) return false;
  if (!engine.search_request.final_shown) {
    show_final_lines();
    engine.search_request.final_shown = true;
  }
  return true;
}

void report_finished_search() {
  SearchControl& sc = engine.search.search_control;
  if (!engine.search_request.final_shown) show_final_lines();
  Move best = sc.pv[1];
  Move ponder = best ? sc.pv[2] : 0;
  // A search stopped before its first root result still answers with a legal move.
  if (!best) best = search_fallback_move(engine.search);
  if (!best) best = first_legal_move(&engine.search.game_td->pos);
  if (engine.search_request.null_answer) {
    best = MOVE_NONE;
    print_bestmove(best, MOVE_NONE);
  } else if (engine.shell_state.protocol == PROTOCOL_UCI) {
    print_bestmove(best, ponder);
  } else {
    report_console_result(best);
  }
  engine.search_request = SearchRequest{};
  sc.stop.store(0, std::memory_order_relaxed);
  sc.state.store(STATE_IDLE, std::memory_order_relaxed);

  if (engine.shell_state.self_play) {
    int side = engine.search.game_td->pos.side;
    GoLimits next = search_limits_in_force(engine.search);
    next.clock[side] = next.clock[side] + next.increment - sc.elapsed.load(std::memory_order_relaxed);
    if (best) {
      play_game_move(&engine.search.game_td->pos, best);
      // A move played ends the line that take-backs left for "]".
      if (engine.search.game_td->hist_len < HIST_SIZE)
        engine.search.game_td->states[engine.search.game_td->hist_len].move = MOVE_NONE;
      print_board(&engine.search.game_td->pos);
      request_search(next, STATE_GO_REQUESTED);
    } else {
      search_take_limits(engine.search, next);
      engine.shell_state.self_play = 0;
    }
  }
}

void end_search_with_report() {
  SearchControl& sc = engine.search.search_control;
  uint8_t s = sc.state.load(std::memory_order_acquire);
  if (s == STATE_IDLE) return;
  if ((s & ~STATE_FINISHED) == STATE_TOOL_SEARCH) {
    // A tool's own search answers the tool, not a GUI.
    sc.stop.store(1, std::memory_order_relaxed);
    wait_for_search_end();
    return;
  }
  if (s == STATE_GO_REQUESTED || s == STATE_PONDER_REQUESTED) start_requested_search();
  engine.search_request.released = true;
  sc.stop.store(1, std::memory_order_relaxed);
  wait_for_search_finished();
  report_finished_search();
}

// Until the running search has published its result.
void wait_for_search_finished() {
  // The timed wait also covers a search run without the finished hook.
  while (!(engine.search.search_control.state.load(std::memory_order_acquire) & STATE_FINISHED))
    wait_input_or_wake(SEARCH_POLL_MS, false);
}

void wait_for_search_end() {
  uint8_t s = engine.search.search_control.state.load();
  // A request that no thread has picked up yet has nothing to wait for.
  if (s != STATE_IDLE && s != STATE_GO_REQUESTED && s != STATE_PONDER_REQUESTED) wait_for_search_finished();
  engine.search.search_control.stop = 0;
  engine.search.search_control.state = STATE_IDLE;
}

void request_quit() {
  if (engine.search.search_control.state.load() != STATE_IDLE) {
    engine.search.search_control.stop = 1;
    wait_for_search_end();
  }
  engine.shell_state.quit = 1;
}
