// Helpers for the hand-crafted evaluation tests: built-in parameters read in a
// private folder (so no params.txt is read or left behind), positions and term isolation.
#pragma once
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include "../test_support.h"
#include "temp_dir.h"
#include "eval/eval_storage.h"
#include "eval/evaluate.h"
#include "eval/endgame.h"
#include "eval/eval_state.h"
#include "eval/params.h"
#include "shell/settings.h"
#include "shell/engine.h"

// Builds the built-in parameters into `state`.
inline void init_eval_for_tests(EvalState* state) {
  init_for_tests();
  ScopedTempDir dir;
  init_eval_params(&state->params);
  engine.settings.contempt = 0;
}

// A block that evaluates with a parameter set of its own.
struct HceBlock : TestBlock {
  std::unique_ptr<EvalState> state = std::make_unique<EvalState>();
  HceBlock() {
    td->eval_state = state.get();
    init_eval_for_tests(state.get());
  }
  ParamTable& params() { return state->params; }
  const ParamHandles& handles() { return state->params.handles; }
  void set(const char* fen) { ASSERT_EQ(set_from_fen(pos(), fen), 0) << fen; }
  // Full evaluation without caches, from the side to move's view.
  int eval() { return evaluate_hce(td, pos()->side, 1, 0, 0); }
  int eval(const char* fen) {
    set(fen);
    return eval();
  }
  // Evaluates with the report on (output swallowed) so the section rows fill.
  void eval_rows(const char* fen) {
    set(fen);
    testing::internal::CaptureStdout();
    evaluate_hce(td, pos()->side, 1, 0, 1);
    testing::internal::GetCapturedStdout();
  }
  // What one parameter contributes to a section for a colour: the row with the
  // entry at (mg, 0) minus the row with it at zero. Returns the middlegame half.
  int term(const char* fen, EvalParam* p, int row, int colour, int mg = 1000) {
    EvalParam saved = *p;
    set_param(p, mg);
    eval_rows(fen);
    ScorePair with = td->eval.info.rows[row][colour];
    set_param(p, 0);
    eval_rows(fen);
    ScorePair without = td->eval.info.rows[row][colour];
    *p = saved;
    return sp_mg(ScorePair(uint32_t(with) - uint32_t(without)));
  }
  static void set_param(EvalParam* p, int mg) {
    p->mg = float(mg);
    p->eg = 0;
    p->packed = make_sp(mg, 0);
  }
};
