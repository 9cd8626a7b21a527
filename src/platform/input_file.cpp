#include "platform/input_file.h"
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

InputFileStatus open_error(int error) {
  return error == ENOENT || error == ENOTDIR ? INPUT_FILE_MISSING : INPUT_FILE_UNREADABLE;
}

FILE* refuse(InputFileStatus why, InputFileStatus* status, int fd = -1) {
  if (fd >= 0) close(fd);
  if (status) *status = why;
  return nullptr;
}

}  // namespace

FILE* open_input_file(const char* path, const char* mode, int64_t max_bytes, InputFileStatus* status) {
  if (status) *status = INPUT_FILE_OK;
  if (!path || !path[0]) return refuse(INPUT_FILE_MISSING, status);
  // Look before opening: opening some devices has effects of its own.
  struct stat st {};
  if (stat(path, &st) != 0) return refuse(open_error(errno), status);
  if (!S_ISREG(st.st_mode)) return refuse(INPUT_FILE_NOT_ORDINARY, status);
  // The name may have been replaced since: O_NONBLOCK keeps a pipe put there
  // from blocking the open, and the check is made again on what was opened.
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return refuse(open_error(errno), status);
  if (fstat(fd, &st) != 0) return refuse(INPUT_FILE_UNREADABLE, status, fd);
  if (!S_ISREG(st.st_mode)) return refuse(INPUT_FILE_NOT_ORDINARY, status, fd);
  if (int64_t(st.st_size) > max_bytes) return refuse(INPUT_FILE_TOO_LARGE, status, fd);
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) return refuse(INPUT_FILE_UNREADABLE, status, fd);
  FILE* f = fdopen(fd, mode);
  if (!f) return refuse(INPUT_FILE_UNREADABLE, status, fd);
  return f;
}

const char* input_file_reason(InputFileStatus status) {
  switch (status) {
    case INPUT_FILE_OK: return "read";
    case INPUT_FILE_MISSING: return "no such file";
    case INPUT_FILE_NOT_ORDINARY: return "not an ordinary file";
    case INPUT_FILE_TOO_LARGE: return "file too large";
    case INPUT_FILE_UNREADABLE: return "cannot be opened for reading";
  }
  return "cannot be read";
}
