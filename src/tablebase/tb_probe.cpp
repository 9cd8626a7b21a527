// Plain probes of the tables in use, for the search and the tools.
#include "board/attacks.h"
#include "tablebase/tablebase.h"
#include "tablebase/tb_library.h"

int tb_probe_wdl(const TablebaseState& tb, const Position* pos) {
  if (popcount(occupancy(pos)) > tb_largest(tb) || pos->castle != 0) return WDL_NONE;
  return library_probe_wdl(pos);
}

int root_tb_probe(const TablebaseState& tb, const Position* pos, int* code, int* dtz, Move* move) {
  if (popcount(occupancy(pos)) > tb_largest(tb) || pos->castle != 0) return WDL_NONE;
  TbRootResult r = library_probe_root(pos);
  if (r.outcome != TB_ROOT_FOUND) return WDL_NONE;
  *code = r.wdl;
  *dtz = r.dtz;
  *move = r.move;
  return r.wdl;
}
