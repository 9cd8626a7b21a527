// Hand-crafted static evaluation.
#pragma once
#include "board/types.h"

int evaluate_hce(ThreadData* td, int side, int ply, int skip, int report);
