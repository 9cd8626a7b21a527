#include "platform/platform.h"
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <poll.h>
#include <sched.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

int stdin_read_available(char* buffer, int capacity) {
  pollfd p{STDIN_FILENO, POLLIN, 0};
  int r = poll(&p, 1, 0);
  if (r < 0) return errno == EINTR ? 0 : -1;
  if (r == 0) return 0;
  if (p.revents & POLLNVAL) return -1;
  // POLLHUP without POLLIN: the writer is gone and nothing is left to read.
  if (!(p.revents & POLLIN)) return (p.revents & (POLLHUP | POLLERR)) ? -1 : 0;
  ssize_t n = read(STDIN_FILENO, buffer, size_t(capacity));
  if (n < 0) return (errno == EINTR || errno == EAGAIN) ? 0 : -1;
  if (n == 0) return -1;
  return int(n);
}

bool stdin_wait(int ms) {
  pollfd p{STDIN_FILENO, POLLIN, 0};
  return poll(&p, 1, ms) > 0;
}

bool stdin_is_terminal() { return isatty(STDIN_FILENO) == 1; }

double monotonic_seconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void monotonic_parts(int64_t* seconds, int64_t* nanoseconds) {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  *seconds = t.tv_sec;
  *nanoseconds = t.tv_nsec;
}

void sleep_ms(int ms) {
  timespec t{ms / 1000, long(ms % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

void yield_thread() { sched_yield(); }

void ignore_broken_pipe() { std::signal(SIGPIPE, SIG_IGN); }

bool file_exists(const char* path) {
  struct stat st {};
  return stat(path, &st) == 0;
}

bool is_regular_file(const char* path) {
  struct stat st {};
  return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

FILE* open_locked_for_writing(const char* path, bool* in_use) {
  *in_use = false;
  // Not emptied yet: the file may be another process's, which must keep it.
  int fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    close(fd);
    *in_use = true;
    return nullptr;
  }
  // A file system without locks still gets its log, only unguarded.
  FILE* f = ftruncate(fd, 0) == 0 ? fdopen(fd, "w") : nullptr;
  if (!f) {
    int why = errno;
    close(fd);
    errno = why;
  }
  return f;
}

bool same_file(const char* a, const char* b) {
  struct stat sa {
  }, sb{};
  if (stat(a, &sa) != 0 || stat(b, &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool runs_cleanly_in_child(void (*work)(void*), void* arg) {
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    // The child's words are not the engine's.
    int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd >= 0) {
      dup2(null_fd, STDOUT_FILENO);
      dup2(null_fd, STDERR_FILENO);
    }
    work(arg);
    _exit(0);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
