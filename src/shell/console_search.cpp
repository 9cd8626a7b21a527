// Console commands that start, stop or tune a search.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include "shell/display.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "search/records.h"
#include "search/search_params.h"
#include "search/threads.h"
#include "search/time_control.h"
#include "search/tt.h"
#include "shell/console.h"
#include "platform/numbers.h"
#include "services/output.h"
#include "shell/requests.h"
#include "shell/pruning_tables.h"
#include "shell/settings.h"
#include "shell/shell_state.h"
#include "shell/trace.h"
#include "shell/engine.h"

// Far above any machine's node rate: a larger cap is no cap at all.
constexpr double MAX_TARGET_NPS = 1e10;

// A console search runs with the limits in force unless it names its own.
static void request_search(const GoLimits& limits = search_limits_in_force(engine.search)) {
  // Calls the two-argument overload, not itself. The default limits are evaluated at each call, so
  // a change made by "set" counts from the next search.
  request_search(limits, STATE_GO_REQUESTED);
}

// Only raises the flags and returns at once; the main loop reports the search when it has ended.
// input_ended sets the same pair.
void console_stop(const ConsoleWords&) {
  engine.search_request.released = true;
  engine.search.search_control.stop.store(1);
}

void console_mv(const ConsoleWords&) {
  engine.shell_state.analysis = 0;
  if (console_position_playable()) request_search();
}

// The position is checked before anything changes, so a refused one leaves the hash, the game and
// the modes alone. The limits are a local copy: the level and depth chosen with "set" are not
// overwritten here.
void console_analyse(const ConsoleWords& words) {
  if (!console_position_playable()) return;
  constexpr int ANALYSIS_DEPTH = MAX_SEARCH_DEPTH;  // no depth given: as deep as the search goes
  constexpr float ANALYSIS_SECONDS = 99999;
  GoLimits limits = search_limits_in_force(engine.search);
  limits.depth_limit = ANALYSIS_DEPTH;
  limits.level_moves = LEVEL_PER_MOVE;
  limits.level_time = ANALYSIS_SECONDS;
  int64_t d = read_int(words.word[1]);
  // A depth of 12 is taken as it is; zero, a negative number or one at or above the maximum keeps
  // the full depth.
  if (d >= 1 && d < ANALYSIS_DEPTH) limits.depth_limit = int8_t(d);
  if (engine.search.search_control.use_hash == 1 && engine.tt.entries) tt_clear(engine.search, &engine.tt);
  forget_game(engine.search);
  // An analysis without a depth runs until "."; piped input that ends must
  // end it the same way. One with a depth runs to it.
  engine.search_request.stop_at_eof = limits.depth_limit == ANALYSIS_DEPTH;
  engine.shell_state.analysis = 1;
  request_search(limits);
}

void console_self(const ConsoleWords&) {
  if (!console_position_playable()) return;
  engine.shell_state.self_play = 1;
  engine.shell_state.analysis = 0;
  // Pondering stays off after self-play ends, until "set ponder" or "set ss 1" changes it.
  engine.settings.ponder = 0;
  request_search();
}

void console_pv(const ConsoleWords&) {
  Position* pos = &engine.search.game_td->pos;
  ThreadData* td = engine.search.game_td;
  // Walking the variation writes over the moves a take-back left for "]".
  StateEntry kept[MAX_PLY];
  // Near the end of the history fewer than MAX_PLY entries are left: with 10 free, only 10 are
  // saved and restored.
  int first = td->hist_len, count = std::min(MAX_PLY, HIST_SIZE - first);
  std::copy(td->states + first, td->states + first + count, kept);
  // The moves start at index 1, and the zero fill marks where the variation ends.
  Move pv[MAX_PLY] = {};
  tt_walk_pv(pos, 1, pv);
  char text[1200];
  size_t n = 0;
  text[0] = 0;
  int made = 0;
  for (int i = 1; i <= MAX_SEARCH_DEPTH && pv[i]; i++) {
    char coord[16], san[16], san_file[16], san_rank[16];
    // The text is made before the move is played, since SAN depends on the position the move
    // starts from.
    move_to_san(pos, pv[i], coord, san, san_file, san_rank);
    int w = std::snprintf(text + n, sizeof text - n, "%s ", san);
    // snprintf returns the length it wanted, so a value not below the room left means the text was
    // cut. The loop then stops before that move is made.
    if (w < 0 || size_t(w) >= sizeof text - n) break;
    n += size_t(w);
    if (!game_make_move(pos, pv[i])) break;
    // Counts only the moves that were really made, so the loop below takes back exactly those.
    made++;
  }
  std::printf("PV: %s\n\n", text);
  std::fflush(stdout);
  // Shows the board at the end of the variation, so it must come before the moves are taken back.
  print_board(pos);
  while (made-- > 0) game_unmake_move(pos);
  std::copy(kept, kept + count, td->states + first);
}

void console_lmr(const ConsoleWords&) { print_search_params(); }

void console_trace(const ConsoleWords& words) { set_trace_level(int(clamp_int(read_int(words.word[1]), 0, 255))); }

// "set level": seconds, or minutes:seconds.
static float read_level_time(const char* text) {
  // "1:30" gives 1 * 60 + 30 = 90 seconds, while "90" without a colon is read as seconds directly.
  const char* colon = std::strchr(text, ':');
  if (!colon) return float(clamp_seconds(read_float(text)));
  char minutes[32] = {};
  // At most 31 characters are copied, so the zero fill always leaves a terminator.
  size_t len = std::min<size_t>(size_t(colon - text), sizeof minutes - 1);
  std::memcpy(minutes, text, len);
  return float(clamp_seconds(clamp_seconds(read_float(minutes) * 60) + clamp_seconds(read_float(colon + 1))));
}

void console_set(const ConsoleWords& words) {
  SearchControl& sc = engine.search.search_control;
  char name[32];
  copy_field(name, sizeof name, words.word[1]);
  const char* value = words.word[2];
  // Read once for the integer settings; those with fractions read the text again as a float.
  int64_t v = read_int(value);
  if (std::strcmp(name, "hash") == 0) {
    sc.use_hash = uint8_t(clamp_int(v, 0, 255));
  } else if (std::strcmp(name, "noise") == 0) {
    engine.shell_state.noise = float(clamp_seconds(read_float(value)));
  } else if (std::strstr(name, "multipv")) {
    // The name only has to contain "multipv", unlike the other settings, which need an exact
    // match.
    engine.settings.multipv = int16_t(clamp_int(v, 1, 255));
  } else if (std::strcmp(name, "debug") == 0) {
    engine.shell_state.show_eval = uint8_t(clamp_int(v, 0, 255));
  } else if (std::strcmp(name, "level") == 0) {
    // "set level 40 5:00 2" means 40 moves in 300 seconds with an increment of 2. Both clocks
    // restart at the new time.
    sc.level_moves = uint8_t(clamp_int(v, 0, 255));
    sc.level_time = read_level_time(words.word[3]);
    sc.increment = float(clamp_seconds(read_float(words.word[4])));
    sc.clock[0] = sc.clock[1] = sc.level_time;
    print_linef("set level to %d moves in %0.2f seconds, inc %0.2f", int(sc.level_moves), sc.level_time,
                sc.increment);
  } else if (std::strcmp(name, "depth") == 0) {
    sc.depth_limit = int8_t(clamp_int(v, -128, MAX_SEARCH_DEPTH));
  } else if (std::strcmp(name, "target_nps") == 0) {
    sc.target_nps = float(std::clamp(read_float(value), 0.0, MAX_TARGET_NPS));
    // Setting a node rate also switches the strength limit on; "set ss 1" puts that switch back to
    // its default.
    engine.settings.limit_strength = 1;
    print_linef("target_nps set to %.0f", sc.target_nps);
  } else if (std::strcmp(name, "ss") == 0) {
    if (v == 1) {
      // Replaces the whole settings record, so multipv, ponder and the book options revert too.
      // Hash, noise, level and depth live elsewhere and keep their values.
      engine.settings = engine.default_settings;
      print_line("set default personality");
    } else {
      // Changes four depths only: FP_depth and Selectivity keep their values. "set ss 1" brings
      // the defaults back.
      engine.settings.nmp_depth = 99;
      engine.settings.sep_depth = 0;
      engine.settings.lmp_depth = 0;
      engine.settings.lmr_depth = 99;
      print_line("selectivity set to OFF");
    }
  } else {
    struct Named {
      const char* name;
      int16_t* field;
    };
    // Each entry points into the live settings, so the loop writes the field itself. Names are
    // case-sensitive, and an unknown one is ignored without a message.
    const Named named[] = {
        {"NMP_depth", &engine.settings.nmp_depth}, {"SEP_depth", &engine.settings.sep_depth},
        {"FP_depth", &engine.settings.fp_depth},   {"LMP_depth", &engine.settings.lmp_depth},
        {"LMR_depth", &engine.settings.lmr_depth}, {"Selectivity", &engine.settings.selectivity},
        {"ponder", &engine.settings.ponder},
    };
    for (const Named& n : named)
      if (std::strcmp(name, n.name) == 0) {
        *n.field = int16_t(clamp_int(v, -32768, 32767));
        print_linef("%s set to %d", n.name, int(*n.field));
      }
  }
}
