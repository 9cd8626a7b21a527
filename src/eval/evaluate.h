// Hand-crafted static evaluation.
#pragma once
#include "board/types.h"

struct EvalBlock;
struct EvalOptions;

// What evaluate_hce prints besides scoring: nothing, the term breakdown, or
// that and the parameter table.
enum EvalReport : int { EVAL_REPORT_NONE = 0, EVAL_REPORT_TERMS = 1, EVAL_REPORT_PARAMS = 2 };

// Score of td's Position from `side`'s view. The caches are used only for
// ply > 1; `report` is an EvalReport.
int evaluate_hce(EvalBlock* td, int side, int ply, int skip, int report);

// Contempt added to a score from White's view: it favours the side the
// search plays for, by the material that side keeps.
int contempt_offset(const EvalOptions& options, const Position* pos);
