// Pruning and reduction parameters derived from the settings before a search.
#pragma once

struct SearchSnapshot;
struct SearchContext;

constexpr int MARGIN_DEPTHS = 12;  // margin tables hold depths 0..11

struct SearchParams {
  int fp_margin[MARGIN_DEPTHS];
  int sep_margin[MARGIN_DEPTHS];
  int lmp_count[MARGIN_DEPTHS];
  int nmp_depth;
  int sep_depth;
  int fp_depth;
  int lmp_depth;
  int lmr_depth;
  int bp_margin;
  int tb_probe_depth;   // least remaining depth for any table probe in the search
  int tb_probe_depth6;  // least remaining depth for six-piece tables
  float lmr_table[32][32];
  int lmr_selectivity = -1;  // Selectivity the table was built for, -1 before the first build
};

// The context's parameters from its snapshot, and whether its node rate is capped.
void set_search_params(SearchContext& ctx);
// Derives the tables from the settings of `from`; tables built before for
// the same Selectivity are kept.
void compute_search_params(SearchParams& p, const SearchSnapshot& from);
