// What "--help" and "--version" print: for a person at a terminal, never a GUI.
#pragma once

// One line per switch.
void print_usage();
void print_version();
