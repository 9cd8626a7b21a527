/*
 * Derives the margins and reductions from the current snapshot into a local record, then prints
 * the margins one row each and the reduction table twice.
 */
#include "shell/pruning_tables.h"
#include <cmath>
#include <cstdio>
#include "search/search_params.h"
#include "services/output.h"
#include "shell/snapshot.h"

namespace {

void print_margins(const char* name, int depth, const int* table, const char* label) {
  char buf[256];
  int n = std::snprintf(buf, sizeof buf, "%s= %d, %s=", name, depth, label);
  // snprintf returns the length it wanted, so n must stay below the buffer size: an entry added at
  // 239 takes at most 12 characters and ends at 251 of 256.
  for (int d = 1; d <= depth && n < 240; d++) n += std::snprintf(buf + n, sizeof buf - n, " %d", table[d]);
  print_line(buf);
}

void print_lmr_rows(const SearchParams& p, bool non_pv) {
  for (int d = 1; d <= 31; d++) {
    char buf[256];
    int n = std::snprintf(buf, sizeof buf, "%2d  ", d);
    for (int m = 0; m <= 31; m++) {
      float r = p.lmr_table[d][m];
      // The non-PV table adds 1.2 before rounding, so 1.4 shows as 3 here and as 1 in the plain
      // table; depths 1 and 2 and column 0 show 0.
      long v = non_pv ? ((d < 3 || m == 0) ? 0 : std::lround(double(r) + 1.2)) : std::lround(r);
      n += std::snprintf(buf + n, sizeof buf - n, "%ld ", v);
    }
    print_line(buf);
  }
}

}  // namespace

void print_search_params() {
  SearchParams p{};
  p.lmr_selectivity = -1;
  compute_search_params(p, current_snapshot());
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
