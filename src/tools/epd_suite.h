// The EPD test-suite runner: every position searched, judged and written back.
#pragma once

constexpr const char* EPD_DEFAULT_OUTPUT = "analysis.epd";

// Returns 0, or 1 when a file cannot be used (a message says why).
int run_epd_suite(const char* input_path, const char* output_path);
