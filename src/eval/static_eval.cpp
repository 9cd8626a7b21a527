#include "eval/static_eval.h"
#include "eval/evaluate.h"
#include "eval/nn_eval.h"

// Drawn scores come nearer as the fifty-move counter runs: 128 plies to zero.
constexpr int FIFTY_SCALE = 128;

int static_eval(EvalBlock* td, EvalMode mode, int side, int ply, int skip) {
  int e;
  switch (mode) {
    case EVAL_NN: e = evaluate_nn(td, skip); break;
    case EVAL_HCE:
    default: e = evaluate_hce(td, side, ply, skip, 0); break;
  }
  return e * (FIFTY_SCALE - td->pos.fifty) / FIFTY_SCALE;
}
