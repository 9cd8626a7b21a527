#include "services/log.h"
#include <cstdio>
#include "platform/platform.h"
#include "services/output.h"

bool start_log(const char* path, bool* in_use) {
  if (log_file) return true;
  // A log is never appended to: each run that logs starts a fresh file. One
  // that another running engine writes stays its own.
  FILE* f = open_locked_for_writing(path, in_use);
  if (!f) return false;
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
