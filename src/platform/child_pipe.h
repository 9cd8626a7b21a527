// A program run as a child with its standard input and output on pipes, as a
// GUI runs an engine: lines written, lines read with deadlines, the child
// reaped. The match harness and the tests drive engines through it.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

enum ChildStderr : int { STDERR_INHERITED = 0, STDERR_MERGED = 1, STDERR_DISCARDED = 2 };

struct ChildStart {
  std::string work_dir;  // empty: this process's working directory
  ChildStderr stderr_to = STDERR_INHERITED;
  long address_space_mb = 0;  // 0: no limit
};

struct ChildPipe {
  int pid = -1;  // -1 once it has ended (or never started)
  int to = -1;   // its standard input
  int from = -1;
  std::string buffer;  // read but not yet handed out
};

// Starts words[0] with `words` as its arguments; false when it could not be
// started. Writes to a child that has gone fail instead of raising SIGPIPE
// only when the caller ignores the signal (ignore_broken_pipe()).
bool child_start(ChildPipe* child, const std::vector<std::string>& words, const ChildStart& start);
// Writes all the bytes; false when the child's input is closed or broken.
bool child_write(ChildPipe* child, const char* bytes, size_t length);
bool child_send_line(ChildPipe* child, const std::string& line);
// Closes the child's standard input (the GUI going away).
void child_close_input(ChildPipe* child);
// Next line (without its newline) within `timeout_ms`; false on timeout or end of output.
bool child_read_line(ChildPipe* child, std::string* out, int timeout_ms);
// Appends everything still to come until the output ends; false when `timeout_ms` passed first.
bool child_read_rest(ChildPipe* child, std::string* out, int timeout_ms);
// Exit code once it ends by itself within `timeout_ms`; otherwise it is
// killed and -1 returned (also for an end by a signal).
int child_wait_exit(ChildPipe* child, int timeout_ms);
// Kills the child if it still runs, reaps it and closes the pipes.
void child_end(ChildPipe* child);
