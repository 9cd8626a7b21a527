// Turning search requests into running searches and finished ones into reports.
#pragma once
#include "search/records.h"

// What the shell remembers about the search it asked for, so that every "go"
// gets exactly one "bestmove" and only when the protocol allows it.
struct SearchRequest {
  // "go infinite": a search that ends by itself still waits for "stop".
  bool until_stop;
  // Ended as by "stop" when the input closes ("go infinite", console analysis).
  bool stop_at_eof;
  // "stop" (or the end of input) came: a held search may answer now.
  bool released;
  // The final progress lines of a held search are already out.
  bool final_shown;
  // No search can answer for the GUI's game: "bestmove 0000".
  bool null_answer;
  // The limits the requested search takes when it is set up.
  GoLimits limits;
};

// Limits a "go" does not name come from the command line, never from an
// earlier "go": a "go nodes 1000" must not cap the next timed search.
struct GoBase {
  int8_t depth_limit = MAX_SEARCH_DEPTH;
  uint64_t node_limit = 0;
};

// Room for the reason a game was refused.
constexpr int REFUSAL_SIZE = 160;

// Why the game could not be set up as the GUI described it ("" when it was):
// a "go" then answers "bestmove 0000" rather than a move of another game.
const char* game_refusal();
void set_game_refusal(const char* reason);
// A running search needs its clock checked this often; input and the
// search's end (its finished hook) wake the waits sooner.
constexpr int SEARCH_POLL_MS = 2;

// Forgets the request and any refusal, as at start.
void reset_search_request();

// Asks for a search (Go or Ponder requested) that runs with these limits.
void request_search(const GoLimits& limits, uint8_t state);
void start_requested_search();
// True while a finished search must hold its answer (ponder or "go infinite"
// waiting for "ponderhit" or "stop"); prints its result lines once meanwhile.
bool hold_finished_search();
void report_finished_search();
// Ends a running or requested search as "stop" does, with its report, so a
// command that changes the game never leaves a "go" unanswered.
void end_search_with_report();
// Measures the evaluation speed on the start position for the strength limit.
void calibrate_speed();
// Waits until the running search has published its result.
void wait_for_search_finished();
// Waits for a stopped search to finish and consumes it without a report.
void wait_for_search_end();
// Stops a running search unreported and marks the program for shutdown.
void request_quit();
