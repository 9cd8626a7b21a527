// How the shell's protocol shapes output: UCI's line rules, the log's copy,
// and the way moves are written.
#pragma once
#include "board/notation.h"

// Gives the output its answers from the protocol and the Log setting.
void install_shell_output_rules();
// Promotions as a GUI reads them under UCI, as a person reads them at the console.
MoveTextStyle move_text_style();
