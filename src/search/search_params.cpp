#include "search/search_params.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include "search/records.h"
#include "search/search_context.h"
#include "search/snapshot.h"

// The margin tables stop at depth 11; deeper settings for the depth-indexed
// methods would read past them, so those are held at 11.
static int bounded_depth(int d) { return std::clamp(d, 0, MARGIN_DEPTHS - 1); }

// Scaled in double precision, so that Selectivity 100 keeps the base values
// exactly; each step is then rounded to single precision.
static void build_lmr_table(SearchParams& p, int selectivity) {
  double s = double(std::min(selectivity, 200));
  for (int d = 0; d < 32; d++)
    for (int m = 0; m < 32; m++) {
      if (d <= 2 || m == 0) {
        p.lmr_table[d][m] = 0;
        continue;
      }
      float r = float(std::log(double(m)) * std::log(double(d)) * 0.44 - 0.5);
      r = float(double(r) * s / 100.0);
      p.lmr_table[d][m] = r < 0 ? 0.0f : std::min(r, 3.0f);
    }
  p.lmr_selectivity = selectivity;
}

void compute_search_params(SearchParams& p, const SearchSnapshot& from) {
  for (int d = 0; d < MARGIN_DEPTHS; d++) {
    p.fp_margin[d] = from.fp_margin_unit * d;
    p.sep_margin[d] = from.sep_margin_unit * d;
    p.lmp_count[d] = from.lmp_count_unit * d;
  }
  p.nmp_depth = from.nmp_depth;
  p.sep_depth = bounded_depth(from.sep_depth);
  p.fp_depth = bounded_depth(from.fp_depth);
  p.lmp_depth = bounded_depth(from.lmp_depth);
  p.lmr_depth = from.lmr_depth;
  p.tb_probe_depth = from.syzygy_probe_depth;
  p.tb_probe_depth6 = from.syzygy_probe_depth6;
  int sel = from.selectivity;
  p.bp_margin = 15;
  if (sel < 100) p.bp_margin = ((100 - std::min(sel, 200)) >> 1) + 15;
  if (sel == 0) {
    p.nmp_depth = 100;
    p.lmr_depth = 100;
    p.lmp_depth = 0;
    p.sep_depth = 0;
    p.fp_depth = 0;
    p.bp_margin = 5000;
  }
  if (sel != p.lmr_selectivity) build_lmr_table(p, sel);
}

void set_search_params(SearchContext& ctx) {
  SearchControl& sc = ctx.search_control;
  compute_search_params(ctx.search_params, ctx.search_snapshot);
  sc.nps_limited = sc.target_nps < sc.calib_nps - 20;
}
