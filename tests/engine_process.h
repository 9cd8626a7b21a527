// The real engine binary driven as a GUI drives it: through pipes, with deadlines.
#pragma once
#include <string>
#include <vector>
#include "platform/child_pipe.h"

struct EngineStart {
  std::string work_dir;       // empty: the test's own working directory
  bool merge_stderr = false;  // the engine's error stream joins its output
  long address_space_mb = 0;  // 0: no limit
};

// An engine process driven line by line: for tests that act while it runs.
class EnginePipe {
 public:
  explicit EnginePipe(const std::vector<std::string>& args, const EngineStart& start = {});
  ~EnginePipe();
  EnginePipe(const EnginePipe&) = delete;
  EnginePipe& operator=(const EnginePipe&) = delete;

  void send(const std::string& line);
  // Writes bytes as they are, with no line end added.
  void send_raw(const std::string& bytes) { send_bytes(bytes); }
  // Writes raw bytes, then closes the engine's standard input (the GUI going away).
  void send_and_close(const std::string& bytes);
  // Next line within `timeout_ms`; false on timeout or end of output.
  bool read_line(std::string* out, int timeout_ms);
  // Reads until a line that starts with `prefix`; every line read is kept in
  // `seen` when given. False when the prefix did not come in time.
  bool wait_for(const std::string& prefix, int timeout_ms, std::string* line = nullptr,
                std::vector<std::string>* seen = nullptr);
  // Everything still to come until the output ends; false when `timeout_ms` passed first.
  bool read_rest(std::string* out, int timeout_ms);
  // Exit code after "quit" (or -1 when it had to be killed).
  int quit();
  // Exit code once it ends by itself within `timeout_ms`; otherwise it is killed and -1 returned.
  int wait_exit(int timeout_ms);
  // The engine's process id, -1 once it has ended.
  int pid() const { return child_.pid; }

 private:
  void send_bytes(const std::string& bytes);
  ChildPipe child_;
};

struct EngineRun {
  std::string output;
  int exit_code = -1;  // -1 when it had to be killed at the deadline
  bool timed_out = false;
};

// Starts the engine in `work_dir` with `args`, writes `input` and then closes
// its standard input, and collects everything it prints (both streams) until
// it exits or `timeout_ms` passes.
EngineRun run_engine(const std::vector<std::string>& args, const std::string& input, const std::string& work_dir,
                     int timeout_ms = 10000, long address_space_mb = 0);

std::vector<std::string> split_lines(const std::string& text);
// A file's whole text; empty when it cannot be read.
std::string read_text_file(const std::string& path);

// Sanitizers reserve more address space than a test's memory limit allows.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool SANITIZED_BUILD = true;
#else
constexpr bool SANITIZED_BUILD = false;
#endif
double seconds_now();
// The value following `key` in an "info" line, or -1.
long long info_field(const std::string& line, const std::string& key);
