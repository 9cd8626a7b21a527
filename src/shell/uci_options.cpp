// The reply to "uci": identity, the option list with its defaults, "uciok".
#include "platform/numbers.h"
#include "shell/network_setup.h"
#include "services/output.h"
#include "shell/option_table.h"
#include "shell/settings.h"
#include "shell/shell_state.h"
#include "shell/uci.h"
#include "shell/engine.h"

// Picks the number printed as an option's default: the evaluation mode as 0 or 1, the value in
// force, or the stored default. SHOWN_DEFAULTS breaks out of the switch to reach the last return.
static int shown_number(const OptionRow& row) {
  switch (row.shown) {
    case SHOWN_EVAL_MODE: return engine.shell_state.nn_mode != 0;
    case SHOWN_IN_USE: return row.field.get(engine.settings);
    case SHOWN_DEFAULTS: break;
  }
  return row.field.get(engine.default_settings);
}

static const char* shown_text(const OptionRow& row) {
  return row.field.text(row.shown == SHOWN_IN_USE ? engine.settings : engine.default_settings);
}

// Only spin values are clamped, and only in the printed text: with a range of 1500 to 3300, a
// stored 3500 is shown as 3300 and stays 3500 in the settings.
static void print_option(const OptionRow& row) {
  switch (row.type) {
    case OPTION_SPIN:
      // A GUI refuses a default outside the range, and "-nps" may set a strength beyond it.
      print_linef("option name %s type spin default %d min %d max %d", row.name,
                  int(clamp_int(shown_number(row), row.min, row.max)), row.min, row.max);
      break;
    case OPTION_CHECK:
      print_linef("option name %s type check default %s", row.name, shown_number(row) ? "true" : "false");
      break;
    case OPTION_BUTTON: print_linef("option name %s type button", row.name); break;
    case OPTION_STRING: print_linef("option name %s type string default %s", row.name, shown_text(row)); break;
    case OPTION_HIDDEN: break;
  }
}

// A GUI takes "uciok" as the end of the reply, so the options and the network note must be printed
// before it.
void uci_print_identity_and_options() {
  print_linef("id name %s", ENGINE_NAME);
  print_linef("id author %s", ENGINE_AUTHOR);
  for (const OptionRow& row : option_rows()) print_option(row);
  print_network_in_use();
  print_line("uciok");
}
