// Board display for a person at the console.
#pragma once
#include "board/types.h"

void print_board(const Position* pos);
