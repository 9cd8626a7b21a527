// The root of a search in the tables: the result for the progress lines and
// the root record, and the table move played at once when the fifty-move
// counter has run far enough that the search could spoil the result.
#include <cstring>
#include "board/attacks.h"
#include "board/movegen.h"
#include "search/records.h"
#include "search/search_context.h"
#include "search/shared_access.h"
#include "search/tb_search.h"
#include "tablebase/tablebase.h"

// Probing the root with the search's rule at a depth every six-piece table allows.
constexpr int ROOT_WDL_PROBE_DEPTH = 70;
// The counter above which the table move is played without a search.
constexpr int IMMEDIATE_MOVE_FIFTY = 9;
constexpr int TB_ROOT_DEPTH = 99;
constexpr int TB_ROOT_WIN_SCORE = 9799;
constexpr int TB_ROOT_LOSS_SCORE = -9800;

// Seven-piece tables are too slow to read inside the search.
constexpr int SEVEN_PIECE_DEPTH = 100;

int search_tb_probe(const Position* pos, int depth) {
  const SearchContext& ctx = *thread_of(pos)->ctx;
  if (!ctx.tablebases || depth < ctx.search_params.tb_probe_depth) return WDL_NONE;
  int n = popcount(occupancy(pos));
  if (n >= 6 && depth < (n == 6 ? ctx.search_params.tb_probe_depth6 : SEVEN_PIECE_DEPTH)) return WDL_NONE;
  return tb_probe_wdl(*ctx.tablebases, pos);
}

bool tb_root_decision(ThreadData* td) {
  SearchContext& ctx = *td->ctx;
  SearchControl& sc = ctx.search_control;
  Position* pos = &td->pos;
  int side = pos->side;
  sc.tb_move = 0;
  int code = WDL_NONE, dtz = 0;
  Move move = 0;
  int r = ctx.tablebases ? root_tb_probe(*ctx.tablebases, pos, &code, &dtz, &move) : int(WDL_NONE);
  if (r == WDL_NONE) r = search_tb_probe(pos, ROOT_WDL_PROBE_DEPTH);
  else sc.tb_move = move;
  int s = r == WDL_WIN ? TB_ROOT_WIN_SCORE : r == WDL_LOSS ? TB_ROOT_LOSS_SCORE : 0;
  sc.tb_score[side] = int16_t(s);
  sc.tb_score[side ^ 1] = int16_t(-s);
  sc.root_wdl.store(r, std::memory_order_relaxed);

  Move m = sc.tb_move;
  if (m == 0 || pos->fifty <= IMMEDIATE_MOVE_FIFTY || !is_pseudo_legal(pos, m) || !is_legal(pos, side, m))
    return false;
  relaxed_add(td->tbhits, uint64_t(1));
  relaxed_store(td->iter_depth, 1);
  std::memset(td->pv, 0, sizeof td->pv);
  td->pv[1] = m;
  relaxed_store(td->score, s);
  relaxed_store(td->completed_depth, TB_ROOT_DEPTH);
  td->seldepth = TB_ROOT_DEPTH;
  if (m != sc.pv[1]) sc.best_change_depth.store(TB_ROOT_DEPTH, std::memory_order_relaxed);
  sc.result_depth.store(TB_ROOT_DEPTH, std::memory_order_relaxed);
  sc.score.store(s, std::memory_order_relaxed);
  std::memcpy(sc.pv, td->pv, sizeof sc.pv);
  return true;
}
