// The engine's globals as a freshly started "-use_hce" process has them: the
// test program restores them before every test, so a test passes alone, in
// one process with all the others and in any order.
#pragma once
#include <cstdint>

// The table size of in-process tests: small, so clearing it before every test stays cheap.
constexpr int32_t TEST_HASH_MB = 16;

// Board tables, keys and the king-and-pawn table: built once per process.
void init_tables_once();

// Every mutable global back to its start-up value: settings, flags, search
// control, the game at the start position, an empty table, parameters built in.
void reset_engine_state();
