#include "platform/platform.h"
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <ctime>
#include <poll.h>
#include <sched.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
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

namespace {

// Exit code of a child that ends because its parent is gone.
constexpr int EXIT_PARENT_GONE = 3;

// The child's folder to remove should its parent die; set in the child only.
const char* child_scratch_folder = nullptr;

// Removes a folder of plain entries without allocating, so that a signal
// handler may call it.
void remove_folder_now(const char* path) {
  constexpr int PASSES = 4;  // entries removed while the folder is read may be missed once
  for (int pass = 0; pass < PASSES; pass++) {
    int dir = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    alignas(dirent64) char buffer[4096];
    for (;;) {
      ssize_t n = getdents64(dir, buffer, sizeof buffer);
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const dirent64* e = reinterpret_cast<const dirent64*>(buffer + at);
        at += e->d_reclen;
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) unlinkat(dir, e->d_name, 0);
      }
    }
    close(dir);
    if (rmdir(path) == 0 || errno != ENOTEMPTY) return;
  }
}

void parent_gone(int) {
  if (child_scratch_folder) remove_folder_now(child_scratch_folder);
  _exit(EXIT_PARENT_GONE);
}

void write_mark(void* context, int n) {
  int fd = *static_cast<int*>(context);
  while (write(fd, &n, sizeof n) < 0 && errno == EINTR) {
  }
}

[[noreturn]] void run_child(ChildWork work, void* arg, int mark_fd, pid_t parent, const char* scratch_folder) {
  child_scratch_folder = scratch_folder;
  struct sigaction sa {};
  sa.sa_handler = parent_gone;
  sigaction(SIGTERM, &sa, nullptr);
  sigset_t term;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  sigprocmask(SIG_UNBLOCK, &term, nullptr);
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parent) parent_gone(0);  // it died before the request took hold
  // The child's words are not the engine's, nor is its input.
  int null_fd = open("/dev/null", O_RDWR);
  if (null_fd >= 0) {
    dup2(null_fd, STDIN_FILENO);
    dup2(null_fd, STDOUT_FILENO);
    dup2(null_fd, STDERR_FILENO);
  }
  work(arg, write_mark, &mark_fd);
  _exit(0);
}

}  // namespace

ChildResult run_in_child(ChildWork work, void* arg, int mark_limit_ms, const char* scratch_folder) {
  int marks[2];
  if (pipe2(marks, O_CLOEXEC) != 0) return {CHILD_NOT_STARTED, -1};
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) {
    close(marks[0]);
    close(marks[1]);
    return {CHILD_NOT_STARTED, -1};
  }
  if (pid == 0) {
    close(marks[0]);
    run_child(work, arg, marks[1], parent, scratch_folder);
  }
  close(marks[1]);

  ChildResult result{CHILD_CLEAN, -1};
  double deadline = monotonic_seconds() + mark_limit_ms / 1000.0;
  // Marks are whole ints, each written at once; a read may still end inside one.
  unsigned char pending[sizeof(int)];
  size_t have = 0;
  bool stalled = false;
  for (;;) {
    int wait_ms = int((deadline - monotonic_seconds()) * 1000.0);
    if (wait_ms <= 0) {
      stalled = true;
      break;
    }
    pollfd p{marks[0], POLLIN, 0};
    int r = poll(&p, 1, wait_ms);
    if (r < 0 && errno != EINTR) break;
    if (r <= 0) continue;
    unsigned char buffer[256];
    ssize_t n = read(marks[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the child closed its end: it has ended
    for (ssize_t i = 0; i < n; i++) {
      pending[have++] = buffer[i];
      if (have < sizeof pending) continue;
      std::memcpy(&result.last_mark, pending, sizeof pending);
      have = 0;
    }
    deadline = monotonic_seconds() + mark_limit_ms / 1000.0;
  }
  if (stalled) kill(pid, SIGKILL);
  close(marks[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno == EINTR) continue;
    result.end = CHILD_DIED;
    return result;
  }
  if (stalled) result.end = CHILD_STALLED;
  else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) result.end = CHILD_DIED;
  return result;
}

void run_with_stderr_discarded(void (*work)(void*), void* arg) {
  std::fflush(stderr);
  int saved = dup(STDERR_FILENO);
  int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (saved < 0 || null_fd < 0 || dup2(null_fd, STDERR_FILENO) < 0) {
    if (saved >= 0) close(saved);
    if (null_fd >= 0) close(null_fd);
    work(arg);
    return;
  }
  close(null_fd);
  work(arg);
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
}
