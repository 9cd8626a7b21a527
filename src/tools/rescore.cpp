#include "tools/rescore.h"
#include <cmath>
#include <cstdlib>
#include <cstring>
#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"
#include "search/records.h"
#include "search/time_control.h"
#include "search/search.h"
#include "search/threads.h"
#include "search/tb_search.h"
#include "search/tt.h"
#include "services/output.h"
#include "shell/settings.h"
#include "shell/shell_state.h"
#include "shell/tablebases.h"
#include "tools/epd_record.h"
#include "tools/text_lines.h"
#include "tools/tool_files.h"
#include "tools/tool_search.h"
#include "shell/engine.h"

namespace {

constexpr double LOGISTIC_SLOPE = 0.006;
constexpr int CE_ABSENT = -9999;
constexpr int NO_HASH_DEPTH = 3;
constexpr int PROGRESS_LINES = 4096;

// A stored evaluation that contradicts the game result by this much is dropped.
constexpr double WIN_BELOW = 0.35;
constexpr double LOSS_ABOVE = 0.65;
constexpr double DRAW_LOW = 0.15;
constexpr double DRAW_HIGH = 0.85;

constexpr int TB_WIN_SCORE = 9800;
constexpr int TB_WIN_KEEP = 9899;  // a mate score found by the search stays
constexpr int TB_LOSS_KEEP = -9900;
// Probe depth that every table's rule allows.
constexpr int ANY_PROBE_DEPTH = 99;

bool stored_labels_contradict(double g, double p) {
  if (g == 1.0) return p < WIN_BELOW;
  if (g == 0.0) return p > LOSS_ABOVE;
  if (g == 0.5) return p < DRAW_LOW || p > DRAW_HIGH;
  return false;
}

bool search_agrees(double g, double p) {
  if (g < 0.5) return p <= DRAW_HIGH;
  if (g == 0.5) return p >= DRAW_LOW && p <= DRAW_HIGH;
  return p >= DRAW_LOW;
}

// The score corrected by the root tablebase result, when there is one.
int table_adjusted(int s, int wdl) {
  if (wdl == WDL_NONE) return s;
  if (wdl == WDL_WIN) return s < TB_WIN_KEEP ? TB_WIN_SCORE : s;
  if (wdl == WDL_LOSS) return s > TB_LOSS_KEEP ? -TB_WIN_SCORE : s;
  return 0;  // drawn, also a win or loss the fifty-move rule spoils
}

// The root's table result: the search's, or (a search of depth 0 decides
// nothing at the root) a probe of its own.
int root_table_result(const Position* pos) {
  int wdl = engine.search.search_control.root_wdl.load(std::memory_order_relaxed);
  if (wdl >= WDL_LOSS && wdl <= WDL_WIN) return wdl;
  int code = WDL_NONE, dtz = 0;
  Move move = 0;
  wdl = root_tb_probe(engine.tablebases, pos, &code, &dtz, &move);
  return wdl != WDL_NONE ? wdl : search_tb_probe(pos, ANY_PROBE_DEPTH);
}

bool side_to_move_in_check(const Position* pos) { return is_attacked(pos, pos->king_sq[pos->side], pos->side ^ 1); }

// Plays the search's principal variation on the game position; the number of
// moves played. A move that is not legal here ends the walk.
int walk_principal_variation() {
  Position* pos = &engine.search.game_td->pos;
  int played = 0;
  for (int i = 1; i < MAX_PLY && engine.search.search_control.pv[i]; ++i) {
    Move m = engine.search.search_control.pv[i];
    if (!is_pseudo_legal(pos, m) || !is_legal(pos, pos->side, m) || !game_make_move(pos, m)) break;
    ++played;
  }
  return played;
}

bool is_comment(const char* line) { return line[0] == ' ' || line[0] == '#' || line[0] == ';'; }

}  // namespace

double result_probability(int score) { return 1.0 / (1.0 + std::exp(-LOGISTIC_SLOPE * score)); }

int rescore_epd(const char* in_path, const char* out_path, int kind, bool keep_evaluation) {
  ReplacedFile replaced;
  FILE* in;
  if (!open_tool_job(in_path, "r", &out_path, &replaced, 1, &in)) return 1;
  FILE* out = replaced.f;
  print_linef("Creating file %s", out_path);
  SearchControl& sc = engine.search.search_control;
  if (!keep_evaluation) engine.shell_state.nn_mode = 0;  // labels for the hand-crafted evaluation's tuning
  if (sc.depth_limit < NO_HASH_DEPTH) sc.use_hash = 0;
  // The configured SyzygyPath: configuration file, "-tbpath" or the option.
  // Both kinds score a table position by its result.
  init_tablebases(engine.settings.syzygy_path);
  const GoLimits limits = search_limits_in_force(engine.search);
  int wait = TOOL_WAIT_COMMANDS | (sc.depth_limit >= NO_HASH_DEPTH ? TOOL_WAIT_SLEEP : 0);

  char line[TOOL_LINE_LIMIT + 1];
  int line_number = 0, written = 0, code = 0;
  while (read_tool_line(in, line, &line_number)) {
    if (is_comment(line) || blank_line(line)) continue;
    EpdRecord r;
    const char* not_epd = nullptr;
    if (!parse_epd(line, &r, &not_epd)) {
      print_linef("line %d skipped: %s", line_number, not_epd);
      continue;
    }
    int ce = r.has_ce ? int(std::strtol(r.ce, nullptr, 10)) : CE_ABSENT;
    double g = r.has_gr ? std::strtod(r.gr, nullptr) : result_probability(ce);
    if (r.has_ce && r.has_gr && stored_labels_contradict(g, result_probability(ce))) continue;

    Position* pos = &engine.search.game_td->pos;
    const char* why = set_from_fen(pos, r.position) != 0 ? "castling rights do not fit the board"
                                                         : position_unsound_reason(pos);
    if (why) {
      print_linef("line %d refused (%s): %s", line_number, why, line);
      code = 1;
      break;
    }
    if (side_to_move_in_check(pos)) continue;

    if (sc.use_hash && engine.tt.entries) tt_clear(engine.search, &engine.tt);
    forget_game(engine.search);
    run_tool_search(limits, wait);
    bool quit = engine.shell_state.quit;
    // A command read meanwhile may have set up another game.
    set_from_fen(pos, r.position);
    int s = table_adjusted(sc.score.load(std::memory_order_relaxed), root_table_result(pos));
    if (!r.has_gr || search_agrees(g, result_probability(s))) {
      char fen[EPD_POSITION_SIZE];
      if (kind == RESCORE_WITH_TABLES) {
        if (r.has_gr) std::fprintf(out, "%s ce %d; sc %d; gr %0.1f;\n", r.position, ce, s, g);
        else std::fprintf(out, "%s sc %d;\n", r.position, s);
      } else {
        if (walk_principal_variation() % 2 == 1) {
          ce = -ce;
          s = -s;
          g = 1.0 - g;
        }
        write_fen(pos, fen, 0);
        if (r.has_gr) std::fprintf(out, "%s ce %d; sc %d; gr %0.1f;\n", fen, ce, s, g);
        else if (r.has_ce) std::fprintf(out, "%s ce %d;\n", fen, ce);
        else std::fprintf(out, "%s sc %d;\n", fen, s);  // an opcode, so the score reads back
      }
      if (written % PROGRESS_LINES == 0) print_linef(" n= %d", written);
      ++written;
    }
    if (quit) break;
  }
  std::fclose(in);
  // The lines written before a refused line are kept, as a run that stops on "quit" keeps them.
  if (!close_tool_outputs(&replaced, 1, true)) code = 1;
  return code;
}
