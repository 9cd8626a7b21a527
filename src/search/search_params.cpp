#include "search/search_params.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include "search/records.h"
#include "shell/output.h"
#include "shell/settings.h"

static SearchParams make_initial_params() {
  SearchParams p{};
  p.lmr_selectivity = -1;  // no table built yet
  return p;
}

SearchParams search_params = make_initial_params();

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

static void compute_search_params(SearchParams& p) {
  for (int d = 0; d < MARGIN_DEPTHS; d++) {
    p.fp_margin[d] = settings.fp_margin_unit * d;
    p.sep_margin[d] = settings.sep_margin_unit * d;
    p.lmp_count[d] = settings.lmp_count_unit * d;
  }
  p.nmp_depth = settings.nmp_depth;
  p.sep_depth = bounded_depth(settings.sep_depth);
  p.fp_depth = bounded_depth(settings.fp_depth);
  p.lmp_depth = bounded_depth(settings.lmp_depth);
  p.lmr_depth = settings.lmr_depth;
  p.tb_probe_depth = settings.syzygy_probe_depth;
  p.tb_probe_depth6 = settings.syzygy_probe_depth6;
  int sel = settings.selectivity;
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

void set_search_params() {
  compute_search_params(search_params);
  search_control.nps_limited = search_control.target_nps < search_control.calib_nps - 20;
}

static void print_margins(const char* name, int depth, const int* table, const char* label) {
  char buf[256];
  int n = std::snprintf(buf, sizeof buf, "%s= %d, %s=", name, depth, label);
  for (int d = 1; d <= depth && n < 240; d++) n += std::snprintf(buf + n, sizeof buf - n, " %d", table[d]);
  print_line(buf);
}

static void print_lmr_rows(const SearchParams& p, bool non_pv) {
  for (int d = 1; d <= 31; d++) {
    char buf[256];
    int n = std::snprintf(buf, sizeof buf, "%2d  ", d);
    for (int m = 0; m <= 31; m++) {
      float r = p.lmr_table[d][m];
      long v = non_pv ? ((d < 3 || m == 0) ? 0 : std::lround(double(r) + 1.2)) : std::lround(r);
      n += std::snprintf(buf + n, sizeof buf - n, "%ld ", v);
    }
    print_line(buf);
  }
}

// "_show" may come while a search runs: the values are derived into a copy,
// never into the tables the search threads are reading.
void print_search_params() {
  SearchParams p{};
  p.lmr_selectivity = -1;
  compute_search_params(p);
  print_linef("BP_margin= %d", p.bp_margin);
  print_margins("FP_depth", p.fp_depth, p.fp_margin, "margins");
  print_margins("SEP_depth", p.sep_depth, p.sep_margin, "margins");
  print_linef("NMP_depth= %d", p.nmp_depth);
  print_margins("LMP_depth", p.lmp_depth, p.lmp_count, "count");
  print_linef("LMR_depth= %d", p.lmr_depth);
  print_line("LMR table:");
  print_lmr_rows(p, false);
  print_line("");
  print_line("");
  print_lmr_rows(p, true);
}
