#include "shell/command_loop.h"
#include <cstring>
#include "search/records.h"
#include "search/time_control.h"
#include "shell/console.h"
#include "shell/input.h"
#include "shell/input_feed.h"
#include "platform/numbers.h"
#include "platform/platform.h"
#include "platform/wake.h"
#include "shell/requests.h"
#include "shell/shell_state.h"
#include "shell/uci.h"
#include "shell/engine.h"


static void input_ended();

// Waits for the next thing the loop must act on. With no search running only
// input can bring one, so the loop sleeps in the kernel until a line comes.
static void wait_for_work(bool idle) {
  // A closed input polls as ready at once: waiting on it would spin.
  bool watch_input = !engine.input_reader.at_eof;
  wait_input_or_wake(idle && watch_input ? WAIT_FOREVER : SEARCH_POLL_MS, watch_input);
}


void process_one_command() {
  InputReader* r = &engine.input_reader;
  read_waiting_input();

  char command[LINE_LIMIT + 1];
  if (reader_take(r, command)) {
    dispatch_command(command);
    return;
  }
  if (r->at_eof && !reader_has_raw(r) && engine.input_eof_quits && !engine.shell_state.quit) input_ended();
}

// The input has closed with every command run. A search with a limit of its
// own runs to its end and is reported; one that only "stop" would end is
// ended so. The program quits once nothing is left to report.
static void input_ended() {
  SearchControl& sc = engine.search.search_control;
  uint8_t s = sc.state.load(std::memory_order_acquire);
  if (s == STATE_IDLE) {
    request_quit();
    return;
  }
  engine.shell_state.self_play = 0;                                    // nobody is left to watch it
  if (s == STATE_GO_REQUESTED || s == STATE_PONDER_REQUESTED) return;  // started next turn
  bool pondering = (s & ~STATE_FINISHED) == STATE_PONDERING;
  if (pondering || engine.search_request.until_stop || engine.search_request.stop_at_eof) {
    engine.search_request.released = true;
    sc.stop.store(1);
  }
}

void dispatch_command(char* command) {
  if (engine.shell_state.protocol == PROTOCOL_UCI || std::strcmp(command, "uci") == 0) uci_command(command);
  else console_command(command);
}


void supervisor_loop() {
  engine.input_eof_quits = true;
  for (;;) {
    clock_update(engine.search);
    uint8_t s = engine.search.search_control.state.load(std::memory_order_acquire);
    // Leave a young search and a pending stop undisturbed. A ponder search
    // runs on no clock, so a quick "ponderhit" is read at once: the GUI's
    // clock is already running.
    bool stopping = engine.search.search_control.stop.load();
    // A finished search that waits for "stop" or "ponderhit" must hear them.
    bool held = hold_finished_search();
    if (s == STATE_IDLE || held || (s == STATE_PONDERING && !stopping) ||
        (engine.search.search_control.elapsed.load() > 0.015f && !stopping)) {
      process_one_command();
      // The wait is for the quiet loop only: a command already queued (a
      // "go" right behind its "position") or a search just requested is
      // handled at once, since the search clock starts only at its set-up.
      uint8_t after = engine.search.search_control.state.load(std::memory_order_relaxed);
      bool pending = engine.input_reader.queue_len > 0 || reader_has_raw(&engine.input_reader) ||
                     after == STATE_GO_REQUESTED || after == STATE_PONDER_REQUESTED;
      // A finished search held for "ponderhit" or "stop" has nothing left
      // to time: like an idle engine, the loop waits for input alone.
      bool quiet = after == STATE_IDLE || ((after & STATE_FINISHED) && hold_finished_search());
      // After "quit" nothing more is read.
      if (!pending && !engine.shell_state.quit) wait_for_work(quiet);
    } else if (stopping && (s == STATE_SEARCHING || s == STATE_PONDERING)) {
      // A stopped search is winding down: only its end is awaited.
      wait_input_or_wake(SEARCH_POLL_MS, false);
    }
    if (engine.shell_state.quit) return;
    time_check(engine.search);
    s = engine.search.search_control.state.load(std::memory_order_acquire);
    if (s == STATE_GO_REQUESTED || s == STATE_PONDER_REQUESTED) start_requested_search();
    else if ((s & STATE_FINISHED) && !hold_finished_search())
      // No bestmove while the GUI still ponders or analyses: such a search
      // waits for ponderhit or stop.
      report_finished_search();
    if (engine.shell_state.quit) return;
  }
}
