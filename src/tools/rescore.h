// The EPD re-scorer: every position searched again, contradicting labels
// filtered out, the search score written (kind 1: at the end of the principal
// variation, so the written position is quiet).
#pragma once

constexpr const char* RESCORE_DEFAULT_OUTPUT = "tune_new.epd";

enum RescoreKind : int { RESCORE_PV_END = 1, RESCORE_WITH_TABLES = 2 };

// Logistic mapping of a score in centipawns to an expected result.
double result_probability(int score);

// Returns 0, or 1 when a file cannot be used or a record's position is
// refused (a message says why). The search uses the hand-crafted evaluation
// unless `keep_evaluation` leaves the one in use (a network's own labels).
int rescore_epd(const char* in_path, const char* out_path, int kind, bool keep_evaluation = false);
