// The calls into the Fathom library, kept in one file: its header's names
// (tb_init, tb_probe_wdl, TB_LARGEST...) stay out of the rest of the engine.
#pragma once
#include "board/types.h"

// What a root probe returned, in the engine's terms.
enum TbRootOutcome : int { TB_ROOT_FAILED = 0, TB_ROOT_TERMINAL = 1, TB_ROOT_FOUND = 2 };

struct TbRootResult {
  TbRootOutcome outcome;  // failure, checkmate or stalemate, or a result
  int wdl;                // 0..4 when found
  int dtz;
  Move move;  // the library's move, in the engine's encoding
};

// Opens the tables on a ':'-separated folder list (freeing those before).
void library_init(const char* folders);
// Largest number of pieces the library found tables for.
int library_largest();
// 0..4, or -1 when the probe failed. Fifty-move count and castling are 0.
int library_probe_wdl(const Position* pos);
TbRootResult library_probe_root(const Position* pos);
