// A fresh engine before every test, as a "-use_hce" process starts with one:
// a test passes alone, in one process with all the others and in any order.
#pragma once
#include <cstdint>

// The table size of in-process tests: small, so clearing it before every test stays cheap.
constexpr int32_t TEST_HASH_MB = 16;

// Board tables, keys and the king-and-pawn table: built once per process.
void init_tables_once();

// Replaces the engine with a new one and starts it: settings at their
// defaults, the game at the start position, an empty table, parameters built in.
void reset_engine_state();
