// Hand-crafted static evaluation.
#pragma once
#include "board/types.h"

// Score of td's Position from `side`'s view. The caches are used only for
// ply > 1; report 1 prints the term breakdown, 2 also the parameter table.
int evaluate_hce(ThreadData* td, int side, int ply, int skip, int report);

// Contempt added to a score from White's view: nothing unless the option is
// set and the search has a time limit; favours the side to move at the root.
int contempt_offset(const Position* pos);

// Console "sp": the detailed evaluation of the position, parameters included.
void show_params_command(ThreadData* td);
// The evaluation part of console "ev": `nn_eval` is the network evaluator
// while the network is in use (nn_mode), else null for the short
// hand-crafted report. Written straight to standard output.
using NnEvalFn = int (*)(ThreadData* td);
void print_eval_summary(ThreadData* td, NnEvalFn nn_eval);
