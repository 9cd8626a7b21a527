// Console commands that set up, show and step through the game.
#include <cstdio>
#include <cstring>
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"
#include "shell/display.h"
#include "board/notation.h"
#include "search/perft.h"
#include "board/see.h"
#include "eval/eval_report.h"
#include "eval/evaluate.h"
#include "eval/nn_eval.h"
#include "search/records.h"
#include "search/threads.h"
#include "search/time_control.h"
#include "board/position.h"
#include "shell/requests.h"
#include "shell/console.h"
#include "platform/numbers.h"
#include "services/output.h"
#include "shell/output_rules.h"
#include "shell/report.h"
#include "shell/snapshot.h"
#include "shell/shell_state.h"
#include "shell/engine.h"


void print_last_move_and_eval() {
  ThreadData* td = engine.search.game_td;
  if (td->hist_len > 0) {
    Move m = td->states[td->hist_len - 1].move;
    char from[3] = "", to[3] = "";
    square_name(move_from(m), from);
    square_name(move_to(m), to);
    // Written straight to the terminal, as the evaluation report is.
    std::printf(td->pos.side == BLACK ? "last move was %d. %s%s\n" : "last move was %d... %s%s\n",
                (game_plies(td) + 1) / 2, from, to);
  }
  std::fflush(stdout);
  td->eval_options = current_eval_options();
  // The network's score, or the short hand-crafted breakdown; as console text, never logged.
  if (td->eval_options.mode == EVAL_NN) print_nn_eval(evaluate_nn(td, 0));
  else evaluate_hce(td, td->pos.side, 1, 0, EVAL_REPORT_TERMS);
}

void console_show_board() {
  // An edited board may be unsound; only a sound one can be evaluated.
  if (engine.shell_state.show_eval && !position_unsound_reason(&engine.search.game_td->pos))
    print_last_move_and_eval();
  print_board(&engine.search.game_td->pos);
}

bool console_position_playable() {
  const char* reason = position_unsound_reason(&engine.search.game_td->pos);
  if (!reason) return true;
  print_linef("position not playable: %s", reason);
  return false;
}

void console_quit(const ConsoleWords&) { request_quit(); }

void console_new(const ConsoleWords&) {
  set_from_fen(&engine.search.game_td->pos, START_FEN);
  forget_game(engine.search);
  print_board(&engine.search.game_td->pos);
  engine.search.search_control.clock[0] = engine.search.search_control.clock[1] =
      engine.search.search_control.level_time;
}

void console_fen(const ConsoleWords& w) {
  const char* text = std::strstr(w.line, "fen");
  text = text ? text + 3 : "";
  if (*text) ++text;
  int r = set_from_fen_checked(&engine.search.game_td->pos, text);
  if (r == -2) return;
  if (r == -1) drop_unfit_castling(&engine.search.game_td->pos);
  print_board(&engine.search.game_td->pos);
}

void console_bd(const ConsoleWords&) { console_show_board(); }

void say_history_dropped() {
  if (engine.search.game_td->hist_dropped > 0)
    print_linef("the game's first %d half-moves are no longer kept", engine.search.game_td->hist_dropped);
}

void console_undo(const ConsoleWords&) {
  if (engine.search.game_td->hist_len > 0) game_unmake_move(&engine.search.game_td->pos);
  else say_history_dropped();
  console_show_board();
}

// The move the last take-back left in the history, if it still fits the position.
static Move stored_redo_move() {
  ThreadData* td = engine.search.game_td;
  if (td->hist_len >= HIST_SIZE) return MOVE_NONE;
  Move m = td->states[td->hist_len].move;
  if (m == MOVE_NONE || !is_pseudo_legal(&td->pos, m)) return MOVE_NONE;
  return m;
}

void console_redo(const ConsoleWords&) {
  Move m = stored_redo_move();
  if (!m) return;
  char text[MOVE_TEXT_SIZE];
  move_to_text(m, text, move_text_style());
  print_linef("%d%s move %s", game_plies(engine.search.game_td) / 2 + 1,
              engine.search.game_td->pos.side == WHITE ? "." : "...", text);
  play_game_move(&engine.search.game_td->pos, m);
  console_show_board();
}

void console_jump(const ConsoleWords& w) {
  ThreadData* td = engine.search.game_td;
  // Half-moves into the kept history; before it the earliest kept position.
  int64_t target = 2 * clamp_int(read_int(w.word[1]), 0, INT32_MAX / 2) - 2 - td->hist_dropped;
  if (target < 0) say_history_dropped();
  while (td->hist_len > 0) game_unmake_move(&td->pos);
  while (td->hist_len < target) {
    Move m = stored_redo_move();
    if (!m || !game_make_move(&td->pos, m)) break;
  }
  print_board(&td->pos);
}

// Plays the typed move text; quiet when it is not a move.
static void play_typed_move(const char* text) {
  if (!text[0] || !console_position_playable()) return;
  Move m;
  if (!parse_move(&engine.search.game_td->pos, text, &m)) return;
  print_linef("%d. move %s", game_plies(engine.search.game_td) / 2 + 1, text);
  play_game_move(&engine.search.game_td->pos, m);
  // A new move ends the line that the take-backs left to replay.
  if (engine.search.game_td->hist_len < HIST_SIZE)
    engine.search.game_td->states[engine.search.game_td->hist_len].move = MOVE_NONE;
  console_show_board();
}

void console_move(const ConsoleWords& w) { play_typed_move(w.word[1]); }
void console_play_word(const ConsoleWords& w) { play_typed_move(w.word[0]); }

void console_perft(const ConsoleWords& w) {
  int depth = int(clamp_int(read_int(w.word[1]), 0, 20));
  // The count gets the preparation of a search, set-up lines included;
  // perft refuses an unplayable position itself.
  if (!position_unsound_reason(&engine.search.game_td->pos)) prepare_search();
  perft_command(depth);
}

void console_swap(const ConsoleWords&) {
  if (!console_position_playable()) return;
  swap_command(&engine.search.game_td->pos);
}
