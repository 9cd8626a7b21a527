#include "shell/log.h"
#include <cerrno>
#include <cstdio>
#include <cstring>
#include "shell/output.h"
#include "platform/platform.h"
#include "shell/settings.h"

bool echo_commands = true;
static const char* const LOG_NAME = "rilk.log";

bool open_log() {
  if (log_file) return true;
  // A log is never appended to: each run that logs starts a fresh file. One
  // that another running engine writes stays its own.
  bool in_use = false;
  FILE* f = open_locked_for_writing(LOG_NAME, &in_use);
  if (!f) {
    if (in_use) print_linef("%slog file in use.", info_prefix());
    else
      print_linef("%scannot write the log file %s (%s), logging off", info_prefix(), LOG_NAME, std::strerror(errno));
    settings.log = 0;
    return false;
  }
  set_log_file(f);
  return true;
}

void close_log() {
  FILE* f = log_file;
  if (!f) return;
  set_log_file(nullptr);
  std::fclose(f);
}

void log_only(const char* text) {
  if (!log_file) return;
  std::fputs(text, log_file);
  std::fputc('\n', log_file);
  std::fflush(log_file);
}
