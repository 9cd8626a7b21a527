// Runs the real engine binary as a GUI would: through pipes, with a deadline.
#pragma once
#include <string>
#include <vector>

struct EngineRun {
  std::string output;
  int exit_code = -1;   // -1 when it had to be killed at the deadline
  bool timed_out = false;
};

// Starts the engine in `work_dir` with `args`, writes `input` and then closes
// its standard input (the GUI going away), and collects everything it prints
// until it exits or `timeout_ms` passes.
EngineRun run_engine(const std::vector<std::string>& args, const std::string& input, const std::string& work_dir,
                     int timeout_ms = 10000, long address_space_mb = 0);

// A fresh, empty directory under the system's temporary folder.
std::string make_temp_dir();

std::vector<std::string> split_lines(const std::string& text);
