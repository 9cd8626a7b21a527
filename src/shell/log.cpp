#include "shell/log.h"
#include <cstdio>
#include "shell/output.h"
#include "shell/platform.h"
#include "shell/settings.h"

bool echo_commands = true;
static const char* const LOG_NAME = "rilk.log";

bool open_log() {
  if (log_file) return true;
  // A log is never appended to: each run that logs starts a fresh file.
  if (file_exists(LOG_NAME) && !delete_file(LOG_NAME)) {
    print_line("log file in use.");
    settings.log = 0;
    return false;
  }
  set_log_file(std::fopen(LOG_NAME, "w"));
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
