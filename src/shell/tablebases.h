// Loading the endgame tables and reporting what was found.
#pragma once

// Replaces the tables with those on the path list and prints
// "info string found %d tablebases", with a note of any files left out.
void init_tablebases(const char* path);
