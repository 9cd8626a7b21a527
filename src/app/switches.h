// Command-line switches: settings before the configuration file, the
// protocol, fixed search limits and the choice of an offline tool.
#pragma once
#include "shell/tool_mode.h"

// Reads every switch in order. Returns -1 to go on, or the exit code when the
// command line itself ends the process.
int read_switches(int argc, char** argv);
// Small fixed searches ("-d", "-n") need only a small table.
void size_table_for_limits();
