/*
 * Turns search results into text and connects the lower layers to the output. install_reporter
 * hangs the local functions on hooks that the board and search code call, so those layers need not
 * know the shell. One progress record becomes either a UCI info line or a wrapped console row,
 * chosen by the search snapshot. The result functions read score, line and totals from
 * SearchControl, so they belong after the search has published them. perft_command and
 * swap_command work on a position directly, without a search.
 */
#include "shell/report.h"
#include <chrono>
#include <cstdio>
#include <cstring>
#include "board/makemove.h"
#include "board/attacks.h"
#include "board/notation.h"
#include "board/position.h"
#include "board/see.h"
#include "board/text_hook.h"
#include "search/perft.h"
#include "search/progress.h"
#include "search/records.h"
#include "search/root.h"
#include "search/snapshot.h"
#include "search/time_control.h"
#include "search/tt.h"
#include "shell/input_feed.h"
#include "shell/log.h"
#include "services/output.h"
#include "shell/output_rules.h"
#include "shell/shell_state.h"
#include "platform/wake.h"
#include "shell/engine.h"

namespace {

// A score of this size or more is a mate.
constexpr int MATE_SHOWN = 9900;
// The last line index a principal variation is printed to.
constexpr int PV_PRINT_LIMIT = MAX_SEARCH_DEPTH;
// Console lines wrap after this many moves; a stopped search shows up to 32.
constexpr int CONSOLE_MOVES_PER_ROW = 8;
constexpr int CONSOLE_MOVES_STOPPED = 32;

void write_text(TextKind kind, const char* text) {
  // Notices get the protocol's lead-in, console text bypasses print_line, and a kind not listed
  // here is printed as a plain line.
  switch (kind) {
    case TEXT_NOTICE: {
      // A notice carries at most a position's text; a longer one is cut.
      char line[1024];
      std::snprintf(line, sizeof line, "%s%s", info_prefix(), text);
      print_line(line);
      break;
    }
    case TEXT_CONSOLE:
      // Console diagnostics go to the terminal alone, never to the log.
      std::fputs(text, stdout);
      std::fputc('\n', stdout);
      std::fflush(stdout);
      break;
    case TEXT_LINE:
    default: print_line(text); break;
  }
}

// Follows the snapshot the search runs under, not the live protocol that move_text_style reads, so
// the lines of one search agree in style.
MoveTextStyle search_text_style() { return engine.search.search_snapshot.uci ? MOVE_TEXT_UCI : MOVE_TEXT_CONSOLE; }

// Mate distances are halved from plies to moves: a score 4 below MATE_SCORE gives "mate 2". For
// the losing side the minus sign is part of the format, so a distance of 0 still reads "mate -0".
void score_text(int score, char* out, size_t size) {
  if (score >= MATE_SHOWN) std::snprintf(out, size, "mate %d", (MATE_SCORE - score) / 2);
  else if (score <= -MATE_SHOWN - 1) std::snprintf(out, size, "mate -%d", (score + MATE_SCORE) / 2);
  else std::snprintf(out, size, "cp %d", score);
}

void pv_text(const Move* pv, char* out, size_t size) {
  size_t n = 0;
  out[0] = 0;
  // The line starts at index 1 and ends at the first zero move; an empty one leaves the empty
  // string set above.
  for (int i = 1; i <= PV_PRINT_LIMIT && pv[i]; i++) {
    char mv[MOVE_TEXT_SIZE];
    move_to_text_raw(pv[i], mv, search_text_style());
    int w = std::snprintf(out + n, size - n, "%s%s", n ? " " : "", mv);
    if (w < 0 || size_t(w) >= size - n) break;
    n += size_t(w);
  }
}

void report_progress(const SearchProgress& p) {
  double nodes = double(p.nodes);
  // Just after the start the elapsed time is too small to divide by, so the speed is given as 0.
  double nps = p.elapsed > 0.001f ? nodes / p.elapsed : 0;
  // The line is longer than the formatting buffer of print_linef.
  char line[1600];
  if (engine.search.search_snapshot.uci) {
    char text[1200];
    pv_text(p.pv, text, sizeof text);
    char mpv[24] = "";
    // The field is left out entirely when only one line is searched.
    if (engine.search.search_snapshot.multipv > 1) std::snprintf(mpv, sizeof mpv, "multipv %d ", p.line);
    // Leaves room for the bound suffix appended below: "cp -2147483648" is 14 characters and "
    // lowerbound" another 11.
    char st[40];
    score_text(p.score, st, sizeof st);
    // A bound is marked so a GUI does not show it as the evaluation.
    if (p.bound == SCORE_LOWER) std::strcat(st, " lowerbound");
    else if (p.bound == SCORE_UPPER) std::strcat(st, " upperbound");
    // hashfull arrives as a fraction and UCI wants it per mille, so 0.25 prints as 250; seconds
    // become milliseconds the same way.
    std::snprintf(
        line, sizeof line,
        "info %s%sdepth %d seldepth %d score %s time %.0f nodes %.0f nps %.0f tbhits %.0f hashfull %.0f pv %s", mpv,
        "", p.depth, p.seldepth, st, p.elapsed * 1000.0, nodes, nps, double(p.tbhits), p.hashfull * 1000.0, text);
    print_line(line);
    return;
  }
  // A running search shows one row of 8 moves; only a stopped one reaches the wrapping below, with
  // up to four rows.
  int limit = p.stopped ? CONSOLE_MOVES_STOPPED : CONSOLE_MOVES_PER_ROW;
  char wrapped[1300];
  size_t w = 0;
  int count = 0;
  for (int i = 1; i <= PV_PRINT_LIMIT && p.pv[i] && count < limit; i++) {
    char mv[MOVE_TEXT_SIZE];
    move_to_text_raw(p.pv[i], mv, search_text_style());
    // The ninth move (count 8) starts a new row, indented by the 30 columns that the thread,
    // depth, time, node and score fields take up, so the rows of moves line up.
    const char* sep = count == 0 ? ""
                                 : (count % CONSOLE_MOVES_PER_ROW == 0 ? "\n                              " : " ");
    int k = std::snprintf(wrapped + w, sizeof wrapped - w, "%s%s", sep, mv);
    if (k < 0 || size_t(k) >= sizeof wrapped - w) break;
    w += size_t(k);
    count++;
  }
  // A move that did not fit has left its first characters behind w; ending the text here removes
  // them.
  wrapped[w] = 0;
  // The extra newline after the main thread's last line sets off one group of lines from the next.
  std::snprintf(line, sizeof line, "%02d] %02d%c %5.1f %7.0fK %5d  %s%s", p.thread, p.depth, p.line > 0 ? '.' : ' ',
                p.elapsed, nodes / 1000.0, p.score, wrapped,
                p.thread == 0 && p.line == engine.search.search_snapshot.multipv ? "\n" : "");
  print_line(line);
}

void report_root_move(const RootMoveProgress& p) {
  // The two parts are independent: one call may print the depth line, the move line, both or
  // neither.
  if (p.new_depth) {
    double nodes = double(p.nodes);
    print_linef("info depth %d time %.0f nodes %.0f nps %.0f hashfull %.0f", p.depth, p.elapsed * 1000.0, nodes,
                p.elapsed > 0.001f ? nodes / p.elapsed : 0.0, double(p.hashfull));
  }
  if (p.show_move) {
    // Two characters and the terminator. Only the two squares are printed, so a promotion shows as
    // "a7a8" without its piece.
    char a[3], b[3];
    square_name(move_from(p.move), a);
    square_name(move_to(p.move), b);
    print_linef("info currmove %s%s currmovenumber %d", a, b, p.move_number);
  }
}

}  // namespace

void install_reporter() {
  install_shell_output_rules();
  text_hook = write_text;
  engine.search.search_report_hooks.progress = report_progress;
  engine.search.search_report_hooks.root_move = report_root_move;
  // Wakes the shell's wait for input when a search finishes, so the answer need not sit out the
  // polling interval.
  engine.search.search_report_hooks.finished = wake_post;
}

void report_final_info() {
  const SearchControl& sc = engine.search.search_control;
  float noise = engine.search.search_snapshot.noise;
  bool stopped = sc.stop.load(std::memory_order_relaxed);
  // A search that ended by itself before the noise time stays silent; a stopped one still gets its
  // line.
  if (!stopped && sc.elapsed.load(std::memory_order_relaxed) < noise) return;
  // A book move sets result_depth to 0, which keeps a line from being printed for a search that
  // never ran.
  if (noise == NOISE_NEVER || sc.result_depth == 0 || sc.pv[1] == 0) return;
  report_search_info(engine.search, 0, 1, sc.result_depth, sc.score, sc.pv, sc.score_bound);
}

void report_console_result(Move best) {
  SearchControl& sc = engine.search.search_control;
  char b[MOVE_TEXT_SIZE];
  move_to_text(best, b, move_text_style());
  float elapsed = sc.elapsed.load(std::memory_order_relaxed);
  double nodes = double(sc.totals[TOTAL_NODES]);
  // The added 0.001 keeps the speed finite when no time was measured.
  print_linef("move= %s, time= %0.3f, score= %d, nodes= %0.0f, nps= %0.0fK ebf= %0.2f", b, elapsed, int(sc.score),
              nodes, nodes / (elapsed + 0.001) / 1000.0, branching_factor(engine.search));
  // One is added to each probe count so that a table never probed shows 0% instead of dividing by
  // zero; 50 hits in 99 probes read 50.0%.
  print_linef("Hash fill= %.1f%%, Hash hits: main= %0.1f%%, pawn= %0.1f%%, eval= %0.1f%%, TB=%0.0fK",
              double(tt_hashfull(engine.search, &engine.tt, 100)) / 10.0,
              double(sc.totals[TOTAL_TT_HITS]) * 100.0 / double(sc.totals[TOTAL_TT_PROBES] + 1),
              double(sc.totals[TOTAL_PAWN_HITS]) * 100.0 / double(sc.totals[TOTAL_PAWN_PROBES] + 1),
              double(sc.totals[TOTAL_EVAL_CACHE_HITS]) * 100.0 / double(sc.totals[TOTAL_EVALS] + 1),
              double(sc.totals[TOTAL_TB_HITS]) / 1000.0);
  print_line("");
}

void report_search_notes() {
  if (engine.search.search_snapshot.noise == NOISE_NEVER) return;
  const SearchControl& sc = engine.search.search_control;
  const Position* gp = &engine.search.game_td->pos;
  int n = game_plies(engine.search.game_td);
  char fen[128];
  write_fen(gp, fen, 1);
  // Under UCI these notes go to the log alone, so the client sees none of them; the console prints
  // them.
  if (engine.search.search_snapshot.uci) {
    char buf[256];
    std::snprintf(buf, sizeof buf, "info string fen %s", fen);
    log_only(buf);
    std::snprintf(buf, sizeof buf, "info string ply= %d, trg_time= %0.3f sec", n, sc.target_time);
    log_only(buf);
  } else {
    print_linef("fen %s", fen);
    print_linef("Ply= %d, cnt50= %d, Clock= %0.2fs, Target time= %0.2fs", n, gp->fifty, sc.clock[sc.side_at_start],
                sc.target_time);
  }
}

void perft_command(int n) {
  ThreadData* td = engine.search.game_td;
  if (!td) return;
  constexpr int PERFT_MAX_DEPTH = 20;
  // A larger request is lowered without a message.
  if (n > PERFT_MAX_DEPTH) n = PERFT_MAX_DEPTH;
  // Checked before counting, since move generation relies on a sound position.
  const char* reason = position_unsound_reason(&td->pos);
  if (reason) {
    print_linef("%sperft refused: %s", info_prefix(), reason);
    return;
  }
  auto start = std::chrono::steady_clock::now();
  // A deep count runs for hours: a "quit" typed meanwhile ends it.
  bool stopped = false;
  double count = double(perft_leaves(td, n, quit_waiting, &stopped));
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The count is partial here, so it is reported as such and without a speed.
  if (stopped) {
    print_linef("perft stopped after %0.0f nodes in %0.3f seconds", count, seconds);
    return;
  }
  print_linef("visited %0.0f nodes in %0.3f seconds, nps= %0.0f", count, seconds, count / (seconds + 0.001));
}

void swap_command(const Position* pos) {
  for (int sq = 0; sq < 64; ++sq) {
    int code = pos->board[sq];
    if (!code) continue;
    // Colours are 0 and 1, so this is the side that would capture.
    int other = 1 - piece_colour(code);
    // Without an enemy attacker there is no exchange to value, and the square gets no line.
    if (!is_attacked(pos, sq, other)) continue;
    char name[3];
    square_name(sq, name);
    print_linef("sq= %s, swap1= %4d", name, see(pos, other, NO_SQUARE, sq));
  }
}
