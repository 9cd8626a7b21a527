// Hand-crafted static evaluation.
#pragma once
#include "board/types.h"

struct EvalBlock;
struct EvalOptions;

// Score of td's Position from `side`'s view. The caches are used only for
// ply > 1; report 1 prints the term breakdown, 2 also the parameter table.
int evaluate_hce(EvalBlock* td, int side, int ply, int skip, int report);

// Contempt added to a score from White's view: it favours the side the
// search plays for, by the material that side keeps.
int contempt_offset(const EvalOptions& options, const Position* pos);

// Console "sp": the detailed evaluation of the position, parameters included.
void show_params_command(EvalBlock* td);
// The evaluation part of console "ev": `nn_eval` is the network evaluator
// while the network is in use (nn_mode), else null for the short
// hand-crafted report. Handed out as console text, never logged.
using NnEvalFn = int (*)(EvalBlock* td);
void print_eval_summary(EvalBlock* td, NnEvalFn nn_eval);
