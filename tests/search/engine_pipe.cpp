/*
 * Runs the engine as a child process with one pipe to its stdin and one from its stdout. Output
 * collects in a buffer that read_line cuts into lines, and wait_for reads through it, so a line
 * passed over is gone unless the caller keeps it. Deadlines use a steady clock, which changes to
 * the system time don't disturb. quit reaps the child; otherwise the destructor kills it.
 */
#include "engine_pipe.h"
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <sstream>

double seconds_now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

EnginePipe::EnginePipe(const std::vector<std::string>& args) {
  signal(SIGPIPE, SIG_IGN);
  int in_pipe[2], out_pipe[2];
  if (pipe(in_pipe) || pipe(out_pipe)) return;
  pid_ = fork();
  if (pid_ == 0) {
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    close(in_pipe[1]);
    close(out_pipe[0]);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(RILK_BINARY));
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(RILK_BINARY, argv.data());
    // Reached only if execv fails; _exit skips the exit handlers and stdio buffers copied from the
    // parent.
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

void EnginePipe::send(const std::string& line) {
  std::string l = line + "\n";
  if (write(to_, l.data(), l.size()) < 0) return;
}

bool EnginePipe::read_line(std::string* out, int timeout_ms) {
  double deadline = seconds_now() + timeout_ms / 1000.0;
  while (true) {
    // Buffered lines come first, even with no time left. An unfinished line stays in the buffer
    // for the next call.
    size_t nl = buffer_.find('\n');
    if (nl != std::string::npos) {
      *out = buffer_.substr(0, nl);
      buffer_.erase(0, nl + 1);
      return true;
    }
    double left = deadline - seconds_now();
    if (left <= 0) return false;
    pollfd p{from_, POLLIN, 0};
    // The added millisecond keeps a remainder such as 0.4 ms from becoming a zero timeout and a
    // busy loop.
    if (poll(&p, 1, int(left * 1000) + 1) <= 0) continue;
    char chunk[4096];
    ssize_t n = read(from_, chunk, sizeof chunk);
    if (n <= 0) return false;
    buffer_.append(chunk, size_t(n));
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

int EnginePipe::quit() {
  send("quit");
  // 500 tries 10 ms apart give the engine about five seconds to exit.
  for (int i = 0; i < 500; i++) {
    int status;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // Cleared so the destructor can't signal a pid that is no longer ours.
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    usleep(10000);
  }
  return -1;
}

long long info_field(const std::string& line, const std::string& key) {
  std::istringstream in(line);
  std::string word;
  // Whole words are compared, so "depth" doesn't match "seldepth".
  while (in >> word)
    if (word == key && in >> word) return std::atoll(word.c_str());
  return -1;
}
