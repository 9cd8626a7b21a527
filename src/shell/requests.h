// Turning search requests into running searches and finished ones into reports.
#pragma once

void time_check();
void start_requested_search();
void report_finished_search();
// Measures the evaluation speed on the start position for the strength limit.
void calibrate_speed();
