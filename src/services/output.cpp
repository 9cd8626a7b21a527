#include "services/output.h"
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <mutex>

FILE* log_file = nullptr;
static std::mutex output_lock;

static bool never() { return false; }
static OutputRules output_rules = {never, never};

// One line of output, to standard output and the log.
static void write_line(const char* text, size_t len) {
  std::fwrite(text, 1, len, stdout);
  std::fputc('\n', stdout);
  // The GUI has gone away: nobody can read us any more, so leave without a word.
  if (std::fflush(stdout) != 0) std::_Exit(0);
  if (log_file && output_rules.copy_to_log()) {
    std::fwrite(text, 1, len, log_file);
    std::fputc('\n', log_file);
    std::fflush(log_file);
  }
}

void print_line(const char* text) {
  std::lock_guard<std::mutex> guard(output_lock);
  if (!output_rules.uci_lines()) {
    write_line(text, std::strlen(text));
    return;
  }
  // Clients log an empty line as unexpected output: under UCI every line
  // break in the text ends a line, and empty ones are left out.
  for (const char* p = text;;) {
    size_t len = std::strcspn(p, "\n");
    if (len > 0) write_line(p, len);
    if (!p[len]) return;
    p += len + 1;
  }
}

void print_linef(const char* fmt, ...) {
  char buf[256];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  print_line(buf);
}

void install_output_rules(OutputRules rules) {
  std::lock_guard<std::mutex> guard(output_lock);
  output_rules = {rules.uci_lines ? rules.uci_lines : never, rules.copy_to_log ? rules.copy_to_log : never};
}

void set_log_file(FILE* file) {
  std::lock_guard<std::mutex> guard(output_lock);
  log_file = file;
}

const char* info_prefix() { return output_rules.uci_lines() ? "info string " : ""; }
