#include "engine_process.h"
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>

double seconds_now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

EnginePipe::EnginePipe(const std::vector<std::string>& args, const EngineStart& start) {
  std::signal(SIGPIPE, SIG_IGN);  // an engine that has gone must not kill the test program
  int in_pipe[2], out_pipe[2];
  if (pipe(in_pipe) != 0) return;
  if (pipe(out_pipe) != 0) {
    close(in_pipe[0]);
    close(in_pipe[1]);
    return;
  }
  // Everything the child needs is prepared before the fork.
  std::vector<std::string> words;
  words.push_back(RILK_BINARY);
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    if (start.merge_stderr) dup2(out_pipe[1], 2);
    close(in_pipe[0]);
    close(in_pipe[1]);
    close(out_pipe[0]);
    close(out_pipe[1]);
    if (!start.work_dir.empty() && chdir(start.work_dir.c_str()) != 0) _exit(127);
    if (start.address_space_mb > 0) {
      rlim_t bytes = rlim_t(start.address_space_mb) << 20;
      rlimit limit{bytes, bytes};
      setrlimit(RLIMIT_AS, &limit);
    }
    execv(RILK_BINARY, argv.data());
    _exit(127);
  }
  close(in_pipe[0]);
  close(out_pipe[1]);
  to_ = in_pipe[1];
  from_ = out_pipe[0];
}

EnginePipe::~EnginePipe() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (to_ >= 0) close(to_);
  if (from_ >= 0) close(from_);
}

void EnginePipe::send(const std::string& line) { send_bytes(line + "\n"); }

void EnginePipe::send_and_close(const std::string& bytes) {
  send_bytes(bytes);
  if (to_ >= 0) close(to_);
  to_ = -1;
}

void EnginePipe::send_bytes(const std::string& bytes) {
  size_t written = 0;
  while (to_ >= 0 && written < bytes.size()) {
    ssize_t n = write(to_, bytes.data() + written, bytes.size() - written);
    if (n <= 0) return;
    written += size_t(n);
  }
}

// Appends what arrives within `timeout_ms`; false once the output has ended or the time is up.
bool EnginePipe::fill(int timeout_ms) {
  if (from_ < 0 || timeout_ms <= 0) return false;
  pollfd p{from_, POLLIN, 0};
  if (poll(&p, 1, timeout_ms) <= 0) return true;
  char chunk[4096];
  ssize_t n = read(from_, chunk, sizeof chunk);
  if (n <= 0) return false;
  buffer_.append(chunk, size_t(n));
  return true;
}

bool EnginePipe::read_line(std::string* out, int timeout_ms) {
  double deadline = seconds_now() + timeout_ms / 1000.0;
  while (true) {
    size_t nl = buffer_.find('\n');
    if (nl != std::string::npos) {
      *out = buffer_.substr(0, nl);
      buffer_.erase(0, nl + 1);
      return true;
    }
    int left = int((deadline - seconds_now()) * 1000) + 1;
    if (deadline <= seconds_now() || !fill(left)) return false;
  }
}

bool EnginePipe::wait_for(const std::string& prefix, int timeout_ms, std::string* line,
                          std::vector<std::string>* seen) {
  double deadline = seconds_now() + timeout_ms / 1000.0;
  std::string l;
  while (read_line(&l, int((deadline - seconds_now()) * 1000))) {
    if (seen) seen->push_back(l);
    if (l.compare(0, prefix.size(), prefix) == 0) {
      if (line) *line = l;
      return true;
    }
  }
  return false;
}

bool EnginePipe::read_rest(std::string* out, int timeout_ms) {
  double deadline = seconds_now() + timeout_ms / 1000.0;
  bool ended = false;
  while (!ended && seconds_now() < deadline) ended = !fill(int((deadline - seconds_now()) * 1000) + 1);
  out->append(buffer_);
  buffer_.clear();
  return ended;
}

int EnginePipe::wait_exit(int timeout_ms) {
  double deadline = seconds_now() + timeout_ms / 1000.0;
  while (pid_ > 0) {
    int status;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (seconds_now() >= deadline) break;
    usleep(10000);
  }
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  return -1;
}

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
  run.exit_code = run.timed_out ? engine.wait_exit(0) : engine.wait_exit(left > 1000 ? left : 1000);
  return run;
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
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
