// In-process set-up for tests that drive the shell's handlers directly.
#pragma once
#include "engine_state.h"
#include "board/attacks.h"
#include "board/position.h"
#include "search/records.h"
#include "shell/report.h"
#include "shell/settings.h"
#include "shell/shell_state.h"
#include "shell/engine.h"

// Every test starts from a fresh engine state (engine_state.h); the shell
// tests drive it with the game at the start position in UCI mode, as then.
inline void prepare_shell_globals() { set_from_fen(&engine.search.game_td->pos, START_FEN); }
