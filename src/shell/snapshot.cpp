#include "shell/snapshot.h"
#include "board/attacks.h"
#include "board/makemove.h"
#include "eval/evaluate.h"
#include "search/records.h"
#include "search/time_control.h"
#include "services/output.h"
#include "shell/option_table.h"
#include "shell/report.h"
#include "shell/settings.h"
#include "shell/shell_state.h"
#include "shell/engine.h"

SearchSnapshot current_snapshot() {
  SearchSnapshot s{};
  for (const OptionRow& row : option_rows())
    if (row.feeds) s.*row.feeds = int16_t(row.field.get(engine.settings));
  // What the options do not hold as numbers of Settings.
  s.eval_mode = engine.shell_state.nn_mode != 0 ? EVAL_NN : EVAL_HCE;
  s.vary_eval = engine.settings.vary_eval && engine.search.game_td && game_plies(engine.search.game_td) > 1;
  s.noise = engine.shell_state.noise;
  s.uci = engine.shell_state.protocol == PROTOCOL_UCI;
  return s;
}

EvalOptions current_eval_options() { return eval_options_for(engine.search, current_snapshot()); }

void prepare_search() {
  engine.search.search_snapshot = current_snapshot();
  engine.search.search_snapshot.seed = next_random(engine.random);
  search_setup(engine.search);
  // The strength limit as the set-up resolved it stays in force; the
  // measured strength it falls back to stays the search's own, never an
  // option value a GUI would see.
  engine.settings.limit_strength = engine.search.search_snapshot.limit_strength;
  if (engine.settings.params_reload) {
    print_line("info string setting eval params...");
    rebuild_eval_params(engine.search);
    engine.settings.params_reload = 0;
  }
  report_search_notes();
}

void report_root_eval() {
  Position* pos = &engine.search.game_td->pos;
  int side = pos->side;
  // In check the root is not scored, so there is nothing to report.
  if (!engine.shell_state.show_eval || pos->king_sq[WHITE] >= 64 || pos->king_sq[BLACK] >= 64 ||
      is_attacked(pos, pos->king_sq[side], side ^ 1))
    return;
  engine.search.game_td->eval_options = search_eval_options(engine.search);
  evaluate_hce(engine.search.game_td, side, 1, 0, engine.shell_state.show_eval);
}
