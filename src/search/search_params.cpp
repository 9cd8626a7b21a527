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

static void build_lmr_table(int selectivity) {
  float s = float(std::min(selectivity, 200));
  for (int d = 0; d < 32; d++)
    for (int m = 0; m < 32; m++) {
      if (d <= 2 || m == 0) {
        search_params.lmr_table[d][m] = 0;
        continue;
      }
      float r = float(std::log(double(m)) * std::log(double(d)) * 0.44 - 0.5);
      r = float(r * s / 100.0f);
      search_params.lmr_table[d][m] = r < 0 ? 0.0f : std::min(r, 3.0f);
    }
  search_params.lmr_selectivity = selectivity;
}

void set_search_params() {
  SearchParams& p = search_params;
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
  if (sel != p.lmr_selectivity) build_lmr_table(sel);
  search_control.nps_limited = search_control.target_nps < search_control.calib_nps - 20;
}

static void print_margins(const char* name, int depth, const int* table) {
  char buf[256];
  int n = std::snprintf(buf, sizeof buf, "%s= %d, %s=", name, depth,
                        table == search_params.lmp_count ? "count" : "margins");
  for (int d = 1; d <= depth && n < 240; d++) n += std::snprintf(buf + n, sizeof buf - n, " %d", table[d]);
  print_line(buf);
}

static void print_lmr_rows(bool non_pv) {
  for (int d = 1; d <= 31; d++) {
    char buf[256];
    int n = std::snprintf(buf, sizeof buf, "%2d  ", d);
    for (int m = 0; m <= 31; m++) {
      float r = search_params.lmr_table[d][m];
      long v = non_pv ? ((d < 3 || m == 0) ? 0 : std::lround(r + 1.2f)) : std::lround(r);
      n += std::snprintf(buf + n, sizeof buf - n, "%ld ", v);
    }
    print_line(buf);
  }
}

void print_search_params() {
  set_search_params();
  const SearchParams& p = search_params;
  print_linef("BP_margin= %d", p.bp_margin);
  print_margins("FP_depth", p.fp_depth, p.fp_margin);
  print_margins("SEP_depth", p.sep_depth, p.sep_margin);
  print_linef("NMP_depth= %d", p.nmp_depth);
  print_margins("LMP_depth", p.lmp_depth, p.lmp_count);
  print_linef("LMR_depth= %d", p.lmr_depth);
  print_line("LMR table:");
  print_lmr_rows(false);
  print_line("");
  print_line("");
  print_lmr_rows(true);
}
