// An engine process driven line by line, as a GUI drives it: for tests that
// need to act while a search runs.
#pragma once
#include <string>
#include <vector>

class EnginePipe {
 public:
  explicit EnginePipe(const std::vector<std::string>& args);
  ~EnginePipe();
  void send(const std::string& line);
  // Next line within `timeout_ms`; false on timeout or end of output.
  bool read_line(std::string* out, int timeout_ms);
  // Reads until a line that starts with `prefix`; every line read is kept in
  // `seen` when given. False when the prefix did not come in time.
  bool wait_for(const std::string& prefix, int timeout_ms, std::string* line = nullptr,
                std::vector<std::string>* seen = nullptr);
  // Exit code after "quit" (or -1 when it had to be killed).
  int quit();

 private:
  int pid_ = -1, to_ = -1, from_ = -1;
  std::string buffer_;
};

double seconds_now();
// The value following `key` in an "info" line, or -1.
long long info_field(const std::string& line, const std::string& key);
