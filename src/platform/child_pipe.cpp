/*
 * Runs a program with its standard input and output on pipes, exchanges text with it and collects
 * its exit. Output passes through child->buffer: fill appends raw chunks, child_read_line cuts
 * lines off the front and child_read_rest hands over what remains. A pid above 0 marks a child not
 * yet reaped, so each place that reaps one resets it to -1.
 */
#include "platform/child_pipe.h"
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include "platform/platform.h"

// The -1 makes a repeated close harmless and tells child_write and fill that this end is gone.
static void close_fd(int* fd) {
  if (*fd >= 0) close(*fd);
  *fd = -1;
}

bool child_start(ChildPipe* child, const std::vector<std::string>& words, const ChildStart& start) {
  if (words.empty() || child->pid > 0) return false;
  int in_pipe[2], out_pipe[2];
  if (pipe(in_pipe) != 0) return false;
  if (pipe(out_pipe) != 0) {
    close(in_pipe[0]);
    close(in_pipe[1]);
    return false;
  }
  // Everything the child needs is prepared before the fork.
  std::vector<char*> argv;
  // The pointers borrow from `words`; execv needs the null entry that ends the array.
  for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);
  const char* dir = start.work_dir.empty() ? nullptr : start.work_dir.c_str();
  int pid = fork();
  if (pid < 0) {
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1]}) close(fd);
    return false;
  }
  if (pid == 0) {
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    if (start.stderr_to == STDERR_MERGED) dup2(out_pipe[1], 2);
    if (start.stderr_to == STDERR_DISCARDED) {
      int devnull = open("/dev/null", O_WRONLY);
      if (devnull >= 0) dup2(devnull, 2);
    }
    // If the child kept its own copy of in_pipe[1], its standard input would never reach end of
    // file.
    close(in_pipe[0]);
    close(in_pipe[1]);
    close(out_pipe[0]);
    close(out_pipe[1]);
    // child_start has already returned true by now, so a bad folder or program shows up only as
    // exit code 127.
    if (dir && chdir(dir) != 0) _exit(127);
    if (start.address_space_mb > 0) {
      // Megabytes to bytes: 512 becomes 536870912.
      rlim_t bytes = rlim_t(start.address_space_mb) << 20;
      rlimit limit{bytes, bytes};
      setrlimit(RLIMIT_AS, &limit);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(in_pipe[0]);
  // With this write end left open here, reads would not see the output end when the child does.
  close(out_pipe[1]);
  child->pid = pid;
  child->to = in_pipe[1];
  child->from = out_pipe[0];
  child->buffer.clear();
  return true;
}

bool child_write(ChildPipe* child, const char* bytes, size_t length) {
  size_t written = 0;
  while (child->to >= 0 && written < length) {
    ssize_t n = write(child->to, bytes + written, length - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += size_t(n);
  }
  return child->to >= 0;
}

bool child_send_line(ChildPipe* child, const std::string& line) {
  std::string l = line + "\n";
  return child_write(child, l.data(), l.size());
}

void child_close_input(ChildPipe* child) { close_fd(&child->to); }

// Appends what arrives within `timeout_ms`; false once the output has ended
// or nothing can arrive in the time.
static bool fill(ChildPipe* child, int timeout_ms) {
  if (child->from < 0 || timeout_ms <= 0) return false;
  pollfd p{child->from, POLLIN, 0};
  // Silence or an interrupted wait is not the end of output; the callers check their own
  // deadlines.
  if (poll(&p, 1, timeout_ms) <= 0) return true;
  char chunk[4096];
  ssize_t n = read(child->from, chunk, sizeof chunk);
  if (n < 0 && errno == EINTR) return true;
  if (n <= 0) return false;
  child->buffer.append(chunk, size_t(n));
  return true;
}

// The cast cuts fractions, so 0.4 ms left would give 0, which fill takes as no time; adding 1
// makes it 1.
static int ms_until(double deadline) { return int((deadline - monotonic_seconds()) * 1000) + 1; }

bool child_read_line(ChildPipe* child, std::string* out, int timeout_ms) {
  double deadline = monotonic_seconds() + timeout_ms / 1000.0;
  while (true) {
    size_t nl = child->buffer.find('\n');
    if (nl != std::string::npos) {
      out->assign(child->buffer, 0, nl);
      child->buffer.erase(0, nl + 1);
      return true;
    }
    // An unfinished line stays in the buffer for a later call.
    if (deadline <= monotonic_seconds() || !fill(child, ms_until(deadline))) return false;
  }
}

bool child_read_rest(ChildPipe* child, std::string* out, int timeout_ms) {
  double deadline = monotonic_seconds() + timeout_ms / 1000.0;
  bool ended = false;
  while (!ended && monotonic_seconds() < deadline) ended = !fill(child, ms_until(deadline));
  out->append(child->buffer);
  child->buffer.clear();
  return ended;
}

static void kill_and_reap(ChildPipe* child) {
  if (child->pid <= 0) return;
  kill(child->pid, SIGKILL);
  waitpid(child->pid, nullptr, 0);
  child->pid = -1;
}

int child_wait_exit(ChildPipe* child, int timeout_ms) {
  double deadline = monotonic_seconds() + timeout_ms / 1000.0;
  while (child->pid > 0) {
    int status;
    // Once reaped, the number may be reused by the system, so the pid is cleared before anything
    // could signal it again.
    if (waitpid(child->pid, &status, WNOHANG) == child->pid) {
      child->pid = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (monotonic_seconds() >= deadline) break;
    sleep_ms(10);
  }
  kill_and_reap(child);
  return -1;
}

void child_end(ChildPipe* child) {
  kill_and_reap(child);
  close_fd(&child->to);
  close_fd(&child->from);
}
