// Search clock, set-up before a search, the time check and the node-rate cap.
#pragma once
#include "board/types.h"

struct ThreadData;
struct SearchContext;

void clock_reset(SearchContext& ctx);
void clock_update(SearchContext& ctx);
void search_setup(SearchContext& ctx);
void time_check(SearchContext& ctx);
// A clocked search with almost nothing left: any root result ends it.
bool clock_nearly_empty(const SearchContext& ctx, float elapsed);
void throttle_nodes(ThreadData* td);
float branching_factor(const SearchContext& ctx);
// Node rate for a strength figure (inverse of 150 ln(x) + 1050), by bounded bisection.
float nps_for_elo(float elo);
struct GoLimits;
// Hands the limits of the next search to it whole, before its set-up.
void search_take_limits(SearchContext& ctx, const GoLimits& limits);
// The limits in force (the last search's, as its clock left them): where a
// new request starts from.
GoLimits search_limits_in_force(const SearchContext& ctx);
