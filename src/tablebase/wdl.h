// Tablebase results as the engine speaks of them.
#pragma once

// Tablebase result of a position for the side to move (root_wdl, tb_wdl).
enum Wdl : int { WDL_NONE = -1, WDL_LOSS = 0, WDL_BLESSED_LOSS = 1, WDL_DRAW = 2, WDL_CURSED_WIN = 3, WDL_WIN = 4 };
