#include "shell/command_loop.h"
#include <cstring>
#include "search/records.h"
#include "search/time_control.h"
#include "shell/console.h"
#include "shell/input.h"
#include "platform/numbers.h"
#include "platform/platform.h"
#include "platform/wake.h"
#include "shell/requests.h"
#include "shell/shell_state.h"
#include "shell/uci.h"
#include "shell/engine.h"

bool input_eof_quits = false;

// A running search needs its clock checked this often; input and the
// search's end (its finished hook) wake the loop sooner.
constexpr int SEARCH_POLL_MS = 2;

static void input_ended();

// Waits for the next thing the loop must act on. With no search running only
// input can bring one, so the loop sleeps in the kernel until a line comes.
static void wait_for_work(bool idle) {
  // A closed input polls as ready at once: waiting on it would spin.
  bool watch_input = !input_reader.at_eof;
  wait_input_or_wake(idle && watch_input ? WAIT_FOREVER : SEARCH_POLL_MS, watch_input);
}

// Until the running search has published its result.
void wait_for_search_finished() {
  // The timed wait also covers a search run without the finished hook.
  while (!(engine.search.search_control.state.load(std::memory_order_acquire) & STATE_FINISHED))
    wait_input_or_wake(SEARCH_POLL_MS, false);
}

void read_waiting_input() {
  InputReader* r = &input_reader;
  r->initialised = true;
  if (reader_has_raw(r)) {
    reader_pump(r);
  } else if (!r->at_eof) {
    char chunk[READ_CHUNK];
    int n = stdin_read_available(chunk, READ_CHUNK);
    if (n > 0) reader_feed(r, chunk, n);
    else if (n < 0) r->at_eof = true;  // never poll a closed input again
  }
  if (r->at_eof) reader_finish(r);
}

bool quit_waiting() {
  read_waiting_input();
  return reader_has_queued(&input_reader, "quit");
}

void process_one_command() {
  InputReader* r = &input_reader;
  read_waiting_input();

  char command[LINE_LIMIT + 1];
  if (reader_take(r, command)) {
    dispatch_command(command);
    return;
  }
  if (r->at_eof && !reader_has_raw(r) && input_eof_quits && !shell_state.quit) input_ended();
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
  shell_state.self_play = 0;                                           // nobody is left to watch it
  if (s == STATE_GO_REQUESTED || s == STATE_PONDER_REQUESTED) return;  // started next turn
  bool pondering = (s & ~STATE_FINISHED) == STATE_PONDERING;
  if (pondering || search_request.until_stop || search_request.stop_at_eof) {
    search_request.released = true;
    sc.stop.store(1);
  }
}

void dispatch_command(char* command) {
  if (shell_state.protocol == PROTOCOL_UCI || std::strcmp(command, "uci") == 0) uci_command(command);
  else console_command(command);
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
  shell_state.quit = 1;
}

void supervisor_loop() {
  input_eof_quits = true;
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
      bool pending = input_reader.queue_len > 0 || reader_has_raw(&input_reader) || after == STATE_GO_REQUESTED ||
                     after == STATE_PONDER_REQUESTED;
      // A finished search held for "ponderhit" or "stop" has nothing left
      // to time: like an idle engine, the loop waits for input alone.
      bool quiet = after == STATE_IDLE || ((after & STATE_FINISHED) && hold_finished_search());
      // After "quit" nothing more is read.
      if (!pending && !shell_state.quit) wait_for_work(quiet);
    } else if (stopping && (s == STATE_SEARCHING || s == STATE_PONDERING)) {
      // A stopped search is winding down: only its end is awaited.
      wait_input_or_wake(SEARCH_POLL_MS, false);
    }
    if (shell_state.quit) return;
    time_check(engine.search);
    s = engine.search.search_control.state.load(std::memory_order_acquire);
    if (s == STATE_GO_REQUESTED || s == STATE_PONDER_REQUESTED) start_requested_search();
    else if ((s & STATE_FINISHED) && !hold_finished_search())
      // No bestmove while the GUI still ponders or analyses: such a search
      // waits for ponderhit or stop.
      report_finished_search();
    if (shell_state.quit) return;
  }
}

bool console_read_line(char* out, int capacity) {
  char line[LINE_LIMIT + 1];
  InputReader* r = &input_reader;
  for (;;) {
    if (reader_has_raw(r)) reader_pump(r);
    if (r->at_eof) reader_finish(r);
    if (reader_take(r, line)) {
      copy_field(out, capacity, line);
      return true;
    }
    if (r->at_eof) return false;
    // A person is typing: wait for the line without spinning.
    if (!stdin_wait(100)) continue;
    char chunk[READ_CHUNK];
    int n = stdin_read_available(chunk, READ_CHUNK);
    if (n > 0) reader_feed(r, chunk, n);
    else if (n < 0) r->at_eof = true;
  }
}
