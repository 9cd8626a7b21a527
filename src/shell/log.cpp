#include "shell/log.h"
#include <cerrno>
#include <cstring>
#include "services/output.h"
#include "shell/settings.h"
#include "shell/engine.h"

static const char* const LOG_NAME = "rilk.log";

// On failure the log setting is cleared too, so the settings agree with the log being off. The
// message tells a held file from other errors.
bool open_log() {
  bool in_use = false;
  if (start_log(LOG_NAME, &in_use)) return true;
  if (in_use) print_linef("%slog file in use.", info_prefix());
  else print_linef("%scannot write the log file %s (%s), logging off", info_prefix(), LOG_NAME, std::strerror(errno));
  engine.settings.log = 0;
  return false;
}
