// UCI commands: one handler per command word.
#pragma once
#include "search/records.h"

constexpr const char* ENGINE_NAME = "Rilk 5.00";
constexpr const char* ENGINE_AUTHOR = "Quillon";

void uci_command(char* line);

// The pieces of the handlers, open to tests.
void uci_print_identity_and_options();
// Splits "name N value V" into name (OPTION_NAME_LIMIT) and value (OPTION_VALUE_LIMIT).
void parse_setoption(const char* args, char* name, char* value);
void uci_position(char* args);
void uci_go(const char* args);
// A "go" read into the limits of its search, from the limits in force, for
// the game position `pos` (the side to move and the searchmoves).
struct GoCommand {
  GoLimits limits;
  bool infinite;
  bool ponder;
};
GoCommand parse_go(const char* args, const GoLimits& in_force, Position* pos);
// The depth and node limits every "go" starts from: those of the command line.
void remember_go_base_limits();
void uci_ucinewgame();
