// Probes inside the search and at the root.
#include "board/attacks.h"
#include "search/search_params.h"
#include "search/tb_hooks.h"
#include "tablebase/tablebase.h"
#include "tablebase/tb_library.h"

// Seven-piece tables are too slow to read inside the search.
constexpr int SEVEN_PIECE_DEPTH = 100;

int search_tb_probe(const Position* pos, int depth) {
  if (depth < search_params.tb_probe_depth) return WDL_NONE;
  int n = popcount(occupancy(pos));
  if (n > tb_largest()) return WDL_NONE;
  if (n >= 6 && depth < (n == 6 ? search_params.tb_probe_depth6 : SEVEN_PIECE_DEPTH)) return WDL_NONE;
  if (pos->castle != 0) return WDL_NONE;
  return library_probe_wdl(pos);
}

int root_tb_probe(const Position* pos, int* code, int* dtz, Move* move) {
  if (popcount(occupancy(pos)) > tb_largest() || pos->castle != 0) return WDL_NONE;
  TbRootResult r = library_probe_root(pos);
  if (r.outcome != TB_ROOT_FOUND) return WDL_NONE;
  *code = r.wdl;
  *dtz = r.dtz;
  *move = r.move;
  return r.wdl;
}
