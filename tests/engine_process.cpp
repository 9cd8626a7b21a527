/*
 * Runs the engine binary as a child process and exchanges text with it under time limits.
 * EnginePipe starts the child in its constructor, ends it in its destructor and passes reads and
 * writes on to the child_* calls. run_engine builds a one-shot run on top: it sends all input,
 * closes the pipe, collects the output, then asks for the exit code. The text helpers at the end
 * pick apart what was printed.
 */
#include "engine_process.h"
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include "platform/platform.h"

// Seconds on a steady clock, which changes of the system time do not move; only differences
// between two calls mean anything.
double seconds_now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

EnginePipe::EnginePipe(const std::vector<std::string>& args, const EngineStart& start) {
  ignore_broken_pipe();  // an engine that has gone must not kill the test program
  std::vector<std::string> words{RILK_BINARY};
  words.insert(words.end(), args.begin(), args.end());
  ChildStart how;
  how.work_dir = start.work_dir;
  how.stderr_to = start.merge_stderr ? STDERR_MERGED : STDERR_INHERITED;
  how.address_space_mb = start.address_space_mb;
  child_start(&child_, words, how);
}

EnginePipe::~EnginePipe() { child_end(&child_); }

void EnginePipe::send(const std::string& line) { child_send_line(&child_, line); }

void EnginePipe::send_and_close(const std::string& bytes) {
  send_bytes(bytes);
  child_close_input(&child_);
}

void EnginePipe::send_bytes(const std::string& bytes) { child_write(&child_, bytes.data(), bytes.size()); }

bool EnginePipe::read_line(std::string* out, int timeout_ms) { return child_read_line(&child_, out, timeout_ms); }

bool EnginePipe::wait_for(const std::string& prefix, int timeout_ms, std::string* line,
                          std::vector<std::string>* seen) {
  double deadline = seconds_now() + timeout_ms / 1000.0;
  std::string l;
  // The time left is worked out again for each line, so a stream of other lines cannot stretch the
  // wait beyond the one deadline.
  while (read_line(&l, int((deadline - seconds_now()) * 1000))) {
    if (seen) seen->push_back(l);
    if (l.compare(0, prefix.size(), prefix) == 0) {
      if (line) *line = l;
      return true;
    }
  }
  return false;
}

bool EnginePipe::read_rest(std::string* out, int timeout_ms) { return child_read_rest(&child_, out, timeout_ms); }

int EnginePipe::wait_exit(int timeout_ms) { return child_wait_exit(&child_, timeout_ms); }

int EnginePipe::quit() {
  send("quit");
  return wait_exit(5000);
}

EngineRun run_engine(const std::vector<std::string>& args, const std::string& input, const std::string& work_dir,
                     int timeout_ms, long address_space_mb) {
  EngineStart start;
  start.work_dir = work_dir;
  start.merge_stderr = true;
  start.address_space_mb = address_space_mb;
  double deadline = seconds_now() + timeout_ms / 1000.0;
  EnginePipe engine(args, start);
  engine.send_and_close(input);
  EngineRun run;
  run.timed_out = !engine.read_rest(&run.output, timeout_ms);
  int left = int((deadline - seconds_now()) * 1000);
  // After a timeout no further time is granted. Otherwise the exit gets at least a second: if
  // output ends 200 ms before the deadline, the wait is still 1000 ms.
  run.exit_code = run.timed_out ? engine.wait_exit(0) : engine.wait_exit(left > 1000 ? left : 1000);
  return run;
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // A final line end adds no empty line, but empty lines in between are kept: "a\n\nb\n" gives
  // "a", "", "b".
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      if (start < text.size()) lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

long long info_field(const std::string& line, const std::string& key) {
  std::istringstream in(line);
  std::string word;
  // Matches whole words, so "nodes" in "info depth 5 nodes 1200" gives 1200. A key with no word
  // after it falls through to -1, while a word that is not a number gives 0.
  while (in >> word)
    if (word == key && in >> word) return std::atoll(word.c_str());
  return -1;
}

std::string read_text_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}
