// The supervisor loop's hooks into the search: time control, starting a
// requested search and reporting a finished one.
#pragma once

void time_check();
void start_requested_search();
void report_finished_search();
