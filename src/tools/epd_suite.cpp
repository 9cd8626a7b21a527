/*
 * Runs a file of test records through the searcher and writes an answer for each one that yields a
 * move. A line is parsed into an EpdRecord, set up in the shared game position, searched by
 * run_tool_search, then judged from the results in search_control. The judging and the move text
 * both read the game position, so it must still be the record's when the search returns. Sums
 * gather in SuiteTotals and are printed at the end.
 */
#include "tools/epd_suite.h"
#include <cstdint>
#include <cstring>
#include "board/notation.h"
#include "board/position.h"
#include "search/records.h"
#include "search/threads.h"
#include "search/time_control.h"
#include "search/tt.h"
#include "shell/display.h"
#include "services/output.h"
#include "shell/output_rules.h"
#include "shell/report.h"
#include "shell/shell_state.h"
#include "tools/epd_judge.h"
#include "tools/epd_record.h"
#include "tools/text_lines.h"
#include "tools/tool_files.h"
#include "tools/tool_search.h"
#include "shell/engine.h"

namespace {

constexpr int MIN_RECORD_LENGTH = 10;
constexpr int NO_HASH_DEPTH = 3;   // tiny searches gain nothing from the table
constexpr int NO_SLEEP_DEPTH = 2;  // and take far less than a sleep
constexpr float QUIET_NOISE = 9999;

struct SuiteTotals {
  int positions = 0;
  int correct = 0;
  uint64_t nodes = 0;
  double time = 0;
  double depth_sum = 0;
  double bf_sum = 0;
  int points = 0;
  int points_possible = 0;
};

// Lines a suite holds on purpose besides its records: said nothing about.
bool is_comment_or_blank(const char* line) { return line[0] == '#' || line[0] == ';' || blank_line(line); }

// Why a line is not a record to search, or null when it may be one.
const char* unreadable_record(const char* line, EpdRecord* r) {
  // parse_epd would skip leading spaces, so this refusal has to come before it.
  if (line[0] == ' ') return "it begins with a space";
  if (std::strlen(line) < size_t(MIN_RECORD_LENGTH)) return "too short for a position";
  const char* why = nullptr;
  return parse_epd(line, r, &why) ? nullptr : why;
}

// Coordinate text that reads back as the same move: a promotion keeps its piece.
void record_move_text(Move m, char* out) {
  square_name(move_from(m), out);
  square_name(move_to(m), out + 2);
  out[4] = 0;
  // A promotion overwrites the terminator just set, so e7e8 to a queen becomes "e7e8q"; the
  // caller's buffer needs six characters.
  if (is_promotion(m)) {
    // Indexed by promotion_type, with knight at 2 up to queen at 5.
    static const char letters[8] = {0, 0, 'n', 'b', 'r', 'q', 0, 0};
    out[4] = letters[promotion_type(m)];
    out[5] = 0;
  }
}

void write_record(FILE* out, const EpdRecord& r, const char* line, Move m, int score) {
  // A record with gr keeps its whole line and gains an sc operation; any other is rebuilt from its
  // position alone, with the engine's move and score.
  if (r.has_gr) {
    std::fprintf(out, "%s sc %d;\n", line, score);
  } else {
    char move_text[8];
    record_move_text(m, move_text);
    std::fprintf(out, "%s bm %s; ce %d;\n", r.position, move_text, score);
  }
}

void print_summary(const SuiteTotals& t) {
  int n = t.positions;
  print_linef("%d / %d correct best moves", t.correct, n);
  print_linef("total nodes= %0.0f", double(t.nodes));
  print_linef("total time= %0.2f seconds", t.time);
  // With no position searched, the averages print as 0.0 instead of dividing by zero.
  print_linef("avg depth= %0.1f", n ? t.depth_sum / n : 0.0);
  print_linef("avg nodes= %0.1f", n ? double(t.nodes / uint64_t(n)) : 0.0);
  // The added millisecond keeps the division finite when no time was measured: 500 nodes in 0
  // seconds give 500000.
  print_linef("node_rate= %0.0f", double(t.nodes) / (0.001 + t.time));
  print_linef("avg bf= %0.2f", n ? t.bf_sum / n : 0.0);
  print_linef("score= %d / %d", t.points, t.points_possible);
  print_line("");
}

// Sets up the record's position; false (with the reason) when it cannot be searched.
bool set_record_position(const EpdRecord& r, int line_number) {
  Position* pos = &engine.search.game_td->pos;
  // A result of -1 does not refuse the record by itself: castling rights that do not fit are
  // dropped, and the soundness check below decides.
  if (set_from_fen(pos, r.position) == -1) drop_unfit_castling(pos);
  if (const char* why = position_unsound_reason(pos)) {
    print_linef("line %d not searched: %s", line_number, why);
    return false;
  }
  return true;
}

}  // namespace

int run_epd_suite(const char* input_path, const char* output_path) {
  FILE *in, *out;
  if (!open_tool_files(input_path, "r", output_path, nullptr, &in, &out)) return 1;
  SearchControl& sc = engine.search.search_control;
  print_linef("Analyzing %s...", input_path);
  // At a depth limit of 3 or less the table is switched off, which also skips clearing it before
  // each record.
  if (sc.depth_limit <= NO_HASH_DEPTH) sc.use_hash = 0;
  const GoLimits limits = search_limits_in_force(engine.search);
  bool quiet = engine.shell_state.noise >= QUIET_NOISE;
  // Commands are read during every search; sleeping while waiting is added only from depth limit 3
  // upward.
  int wait = TOOL_WAIT_COMMANDS | (sc.depth_limit > NO_SLEEP_DEPTH ? TOOL_WAIT_SLEEP : 0);

  SuiteTotals t;
  char line[TOOL_LINE_LIMIT + 1];
  int line_number = 0;
  while (read_tool_line(in, line, &line_number)) {
    if (is_comment_or_blank(line)) continue;
    EpdRecord r;
    if (const char* why = unreadable_record(line, &r)) {
      print_linef("line %d not searched: %s", line_number, why);
      continue;
    }
    if (!set_record_position(r, line_number)) continue;
    // Counted only once the record is parsed and set up, so refused lines do not enter the
    // averages.
    int number = ++t.positions;
    if (!quiet) {
      print_linef("pos= %d", number);
      print_line(line);
      print_board(&engine.search.game_td->pos);
    }
    // Kept to notice after the search whether the game position is still this record's.
    uint64_t key = engine.search.game_td->pos.key;
    if (sc.use_hash && engine.tt.entries) tt_clear(engine.search, &engine.tt);
    forget_game(engine.search);
    run_tool_search(limits, wait);
    // Noted now but acted on at the end of the loop, so the record being searched at a quit is
    // still judged, added to the sums and written.
    bool quit = engine.shell_state.quit;
    // A command read during the search may have set up another game.
    if (engine.search.game_td->pos.key != key || engine.search.game_td->hist_len != 0)
      set_record_position(r, line_number);

    double elapsed = sc.elapsed.load(std::memory_order_relaxed);
    uint64_t nodes = sc.totals[TOTAL_NODES];
    t.time += elapsed;
    t.depth_sum += sc.result_depth.load(std::memory_order_relaxed);
    t.nodes += nodes;
    t.bf_sum += branching_factor(engine.search);

    Move m = sc.pv[1];
    int score = sc.score.load(std::memory_order_relaxed);
    if (epd_move_correct(r, m)) t.correct++;
    EpdPoints p = epd_points(r, m);
    t.points += p.scored;
    t.points_possible += p.possible;

    if (!quiet) {
      report_final_info();
      char move_text[16];
      move_to_text(m, move_text, move_text_style());
      print_linef("move= %s, time= %0.3f, score= %d, nodes= %0.0f, %0.0fK nps\n", move_text, elapsed, score,
                  double(nodes), double(nodes) / (0.001 + elapsed) / 1000.0);
    }
    // Without a move nothing is written, though the position has already been counted in the
    // totals.
    if (m) {
      write_record(out, r, line, m, score);
      std::fflush(out);  // a run cut short keeps every record written
    }
    if (quit) break;
  }
  std::fclose(in);
  // Closing flushes what is still buffered, so a write that fails only now is reported and makes
  // the run return 1.
  bool write_failed = std::fclose(out) != 0;
  if (write_failed) print_linef("error writing %s", output_path);
  print_summary(t);
  return write_failed ? 1 : 0;
}
