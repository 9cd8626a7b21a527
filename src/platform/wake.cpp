#include "platform/wake.h"
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// The self-pipe: a byte written wakes a poll() that also watches the input.
struct WakePipe {
  int read_end = -1;
  int write_end = -1;
  WakePipe() {
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return;
    read_end = fds[0];
    write_end = fds[1];
  }
};

// Made on first use (thread-safe) and kept for the whole run.
WakePipe& wake_pipe() {
  static WakePipe* p = new WakePipe();
  return *p;
}

void take_wakes(int fd) {
  char drain[64];
  while (read(fd, drain, sizeof drain) > 0) {
  }
}

}  // namespace

void wake_post() {
  int fd = wake_pipe().write_end;
  if (fd < 0) return;
  char one = 1;
  // A full pipe already holds a wake nobody has taken.
  while (write(fd, &one, 1) < 0 && errno == EINTR) {
  }
}

bool wait_input_or_wake(int ms, bool watch_input) {
  int wake = wake_pipe().read_end;
  pollfd fds[2] = {{wake, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
  int count = watch_input ? 2 : 1;
  // Without a pipe (out of descriptors) this is a plain timed wait.
  if (wake < 0) fds[0].fd = -1;
  if (poll(fds, nfds_t(count), ms) <= 0) return false;
  if (fds[0].revents & POLLIN) take_wakes(wake);
  return watch_input && fds[1].revents != 0;
}
