/*
 * Starts the engine binary as a child process joined to the tests by two pipes, and supplies the
 * temporary folders and line splitting that go with it. A run forks, feeds the whole input, closes
 * that pipe, then gathers output until end of file or the deadline. The child is reaped on both
 * paths before its status is read.
 */
#include "engine_process.h"
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

EngineRun run_engine(const std::vector<std::string>& args, const std::string& input, const std::string& work_dir,
                     int timeout_ms, long address_space_mb) {
  EngineRun run;
  int to_child[2], from_child[2];
  // The caller then sees the defaults: empty output, exit code -1, not timed out.
  if (pipe(to_child) != 0 || pipe(from_child) != 0) return run;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(to_child[0], 0);
    dup2(from_child[1], 1);
    dup2(from_child[1], 2);
    close(to_child[0]);
    // A write end left open in the child would keep it from ever seeing end of file on its own
    // input.
    close(to_child[1]);
    close(from_child[0]);
    close(from_child[1]);
    if (chdir(work_dir.c_str()) != 0) _exit(127);
    // Zero means no limit; otherwise the shift by 20 turns megabytes into bytes, so 64 becomes
    // 67108864.
    if (address_space_mb > 0) {
      rlimit limit{rlim_t(address_space_mb) << 20, rlim_t(address_space_mb) << 20};
      setrlimit(RLIMIT_AS, &limit);
    }
    std::vector<char*> argv;
    std::string bin = RILK_BINARY;
    argv.push_back(bin.data());
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(bin.c_str(), argv.data());
    _exit(127);
  }
  close(to_child[0]);
  // While the parent held this end, read could not report end of file after the child exits.
  close(from_child[1]);
  // Writing to an engine that has already exited then returns an error instead of killing the test
  // process.
  std::signal(SIGPIPE, SIG_IGN);
  size_t written = 0;
  while (written < input.size()) {
    ssize_t n = write(to_child[1], input.data() + written, input.size() - written);
    if (n <= 0) break;
    written += size_t(n);
  }
  close(to_child[1]);

  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  char buf[4096];
  for (;;) {
    int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
    if (left <= 0) {
      run.timed_out = true;
      kill(pid, SIGKILL);
      break;
    }
    pollfd p{from_child[0], POLLIN, 0};
    // A timeout or an interrupted wait goes back to the clock check, which alone declares the
    // deadline passed.
    if (poll(&p, 1, left) <= 0) continue;
    ssize_t n = read(from_child[0], buf, sizeof buf);
    if (n <= 0) break;
    run.output.append(buf, size_t(n));
  }
  close(from_child[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // An engine ended by a signal keeps -1 too, with timed_out telling the two cases apart.
  if (!run.timed_out && WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  return run;
}

std::string make_temp_dir() {
  char templ[] = "/tmp/rilk_test_XXXXXX";
  char* dir = mkdtemp(templ);
  return dir ? dir : "/tmp";
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    // Text after the last newline counts as a line, but a closing newline adds no empty one:
    // "a\nb\n" gives two lines.
    if (end == std::string::npos) {
      if (start < text.size()) lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}
