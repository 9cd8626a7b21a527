/*
 * Hands the output service functions rather than values, so the protocol and the Log setting are
 * read afresh each time it asks.
 */
#include "shell/output_rules.h"
#include "services/output.h"
#include "shell/settings.h"
#include "shell/shell_state.h"
#include "shell/engine.h"

static bool uci_lines() { return engine.shell_state.protocol == PROTOCOL_UCI; }
static bool copy_to_log() { return engine.settings.log != 0; }

void install_shell_output_rules() { install_output_rules({uci_lines, copy_to_log}); }

MoveTextStyle move_text_style() {
  return engine.shell_state.protocol == PROTOCOL_UCI ? MOVE_TEXT_UCI : MOVE_TEXT_CONSOLE;
}
