// The child-process pipes the match harness and the tests drive engines with:
// lines both ways, a deadline on every read, the child always reaped.
#include <gtest/gtest.h>
#include <string>
#include "platform/child_pipe.h"
#include "platform/platform.h"

namespace {

// EXPECT rather than ASSERT, because gtest's fatal assertions need a function that returns void.
// With SIGPIPE left at its default, a write to a finished child would kill the whole test program
// instead of failing.
ChildPipe start_shell(const std::string& script, ChildStderr stderr_to = STDERR_INHERITED) {
  ignore_broken_pipe();
  ChildPipe child;
  ChildStart how;
  how.stderr_to = stderr_to;
  EXPECT_TRUE(child_start(&child, {"/bin/sh", "-c", script}, how));
  return child;
}

TEST(ChildPipe, LinesGoBothWaysAndTheExitCodeComesBack) {
  // The script reads twice before it prints, so a lost second line would leave it waiting. With
  // stderr merged, "oops" comes through the same pipe as the rest.
  ChildPipe child =
      start_shell("read a; read b; echo \"got $a\"; printf 'no end'; echo oops >&2; exit 3", STDERR_MERGED);
  EXPECT_TRUE(child_send_line(&child, "one"));
  EXPECT_TRUE(child_send_line(&child, "two"));
  std::string line;
  ASSERT_TRUE(child_read_line(&child, &line, 10000));
  EXPECT_EQ("got one", line);
  // A last line without its newline is no line; read_rest hands it over.
  std::string rest;
  EXPECT_TRUE(child_read_rest(&child, &rest, 10000));
  EXPECT_NE(rest.find("no end"), std::string::npos);
  EXPECT_NE(rest.find("oops"), std::string::npos);
  EXPECT_EQ(3, child_wait_exit(&child, 10000));
  // A pid kept after the child is reaped could later name an unrelated process.
  EXPECT_EQ(-1, child.pid);
  child_end(&child);
}

TEST(ChildPipe, ASilentChildTimesOutAndIsKilledAtTheDeadline) {
  // exec puts sleep in the shell's place, so the pid held here is the sleeping process itself,
  // with no grandchild left holding the pipe open.
  ChildPipe child = start_shell("exec sleep 60");
  std::string line;
  EXPECT_FALSE(child_read_line(&child, &line, 100));
  double start = monotonic_seconds();
  EXPECT_EQ(-1, child_wait_exit(&child, 100));
  EXPECT_LT(monotonic_seconds() - start, 30.0);  // killed, not waited for
  EXPECT_EQ(-1, child.pid);
  child_end(&child);
  EXPECT_EQ(-1, child.to);
  EXPECT_EQ(-1, child.from);
}

TEST(ChildPipe, ClosedInputEndsTheChildAndWritesAfterItsEndFail) {
  ChildPipe child = start_shell("cat >/dev/null; echo done");
  // cat ends only at end of input, so "done" can't appear until this close reaches the child.
  child_close_input(&child);
  std::string line;
  ASSERT_TRUE(child_read_line(&child, &line, 10000));
  EXPECT_EQ("done", line);
  EXPECT_FALSE(child_read_line(&child, &line, 10000));  // output ended
  EXPECT_EQ(0, child_wait_exit(&child, 10000));
  EXPECT_FALSE(child_send_line(&child, "too late"));
  child_end(&child);
}

TEST(ChildPipe, AProgramThatCannotRunEndsWith127) {
  ChildPipe child;
  // Starting succeeds even though the program doesn't exist; the failure shows only in the exit
  // code. An empty command, below, is refused at the start.
  ASSERT_TRUE(child_start(&child, {"/nonexistent/program"}, ChildStart{}));
  std::string rest;
  EXPECT_TRUE(child_read_rest(&child, &rest, 10000));
  EXPECT_EQ(127, child_wait_exit(&child, 10000));
  child_end(&child);
  ChildPipe none;
  EXPECT_FALSE(child_start(&none, {}, ChildStart{}));
}

}  // namespace
