// Taking the settings a search runs with and preparing the search.
#pragma once
#include "eval/eval_block.h"
#include "search/snapshot.h"

// The settings in force, as a search would see them.
SearchSnapshot current_snapshot();
// The evaluation options in force, for evaluating the game position outside a search.
EvalOptions current_eval_options();
// Takes the snapshot and runs the search set-up: strength limit, time budget,
// a pending parameter reload and the notes about the search.
void prepare_search();
// With "show eval" on, the evaluation report of the root of the search about
// to start (after prepare_search).
void report_root_eval();
