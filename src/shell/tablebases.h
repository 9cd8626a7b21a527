// Loading the endgame tables and reporting what was found.
#pragma once
#include "tablebase/tablebase.h"

// The trial runner and quiet calls the loader gets from this system.
TbHost tablebase_host();

// Replaces the tables with those on the path list and prints
// "info string found %d tablebases", with a note of any files left out.
void init_tablebases(const char* path);
