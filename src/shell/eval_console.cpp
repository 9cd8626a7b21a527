// Console commands of the evaluation: "ev" and "sp".
#include "eval/evaluate.h"
#include "search/records.h"
#include "shell/console.h"
#include "shell/snapshot.h"
#include "shell/engine.h"

void console_ev(const ConsoleWords&) { print_last_move_and_eval(); }

// Refreshes the options in the game's thread block first, so the report follows the current
// settings, then evaluates for the side to move.
void console_sp(const ConsoleWords&) {
  engine.search.game_td->eval_options = current_eval_options();
  evaluate_hce(engine.search.game_td, engine.search.game_td->pos.side, 1, 0, EVAL_REPORT_PARAMS);
}
