// The one reporter: every line about a search (progress, final lines), the
// perft and swap reports, and the text the lower layers hand out.
#pragma once
#include "board/types.h"

// Connects the lower layers' hooks to the output. Start-up calls it; calling
// it again changes nothing.
void install_reporter();

// The last progress line of a finished search, unless the search was quiet.
void report_final_info();
// The console's summary of a finished search, with its move.
void report_console_result(Move best);
// Log notes (UCI) or console lines about the search just set up.
void report_search_notes();

// Console "perft N" on the game position.
void perft_command(int n);
// Console "swap": the exchange value of every attacked piece.
void swap_command(const Position* pos);
