// Work run in a child process: how it ended, the last step it reported, the
// time limit between steps, and the child's end when its parent dies.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include "engine_process.h"
#include "temp_dir.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

struct Plan {
  int marks;                       // steps reported, 0..marks-1
  bool crash;                      // abort after them
  bool hang;                       // loop after them
  const char* pid_file = nullptr;  // where the child writes its process id
};

void planned_work(void* arg, ChildMark mark, void* context) {
  const Plan& p = *static_cast<const Plan*>(arg);
  for (int i = 0; i < p.marks; i++) mark(context, i);
  if (p.pid_file) std::ofstream(p.pid_file) << getpid() << "\n";
  if (p.crash) std::abort();
  while (p.hang) sleep_ms(10);
}

TEST(ChildProcess, ReportsHowTheWorkEndedAndItsLastStep) {
  struct Case {
    Plan plan;
    ChildEnd end;
    int last_mark;
  } cases[] = {
      {{5, false, false}, CHILD_CLEAN, 4},     {{0, false, false}, CHILD_CLEAN, -1},
      {{300, false, false}, CHILD_CLEAN, 299},  // more marks than one read takes
      {{3, true, false}, CHILD_DIED, 2},       {{0, true, false}, CHILD_DIED, -1},
      {{7, false, true}, CHILD_STALLED, 6},
  };
  for (Case& c : cases) {
    ChildResult r = run_in_child(planned_work, &c.plan, 300, nullptr);
    EXPECT_EQ(r.end, c.end) << c.plan.marks << " " << c.plan.crash << c.plan.hang;
    EXPECT_EQ(r.last_mark, c.last_mark) << c.plan.marks << " " << c.plan.crash << c.plan.hang;
  }
}

// A stalled child is killed, not left running.
TEST(ChildProcess, AStalledChildIsKilled) {
  std::string dir = make_temp_dir();
  std::string pid_file = dir + "/pid";
  Plan plan{1, false, true, pid_file.c_str()};
  ChildResult r = run_in_child(planned_work, &plan, 300, nullptr);
  ASSERT_EQ(r.end, CHILD_STALLED);
  int child = 0;
  std::ifstream(pid_file) >> child;
  ASSERT_GT(child, 0);
  EXPECT_NE(kill(child, 0), 0);  // reaped by run_in_child
}

bool process_gone(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string pid_text, name, state;
  if (!(stat >> pid_text >> name >> state)) return true;
  return state == "Z" || state == "X";  // a zombie runs no more
}

// When the engine is killed during a trial, the trial's child ends too and
// removes its scratch folder.
TEST(ChildProcess, TheChildEndsWithItsParentAndRemovesItsFolder) {
  std::string dir = make_temp_dir();
  std::string scratch = dir + "/scratch";
  fs::create_directory(scratch);
  for (const char* name : {"KQvK.rtbw", "KQvK.rtbz"}) fs::create_symlink("/nonexistent", scratch + "/" + name);
  std::string pid_file = dir + "/pid";
  Plan plan{1, false, true, pid_file.c_str()};
  pid_t parent = fork();
  ASSERT_GE(parent, 0);
  if (parent == 0) {
    run_in_child(planned_work, &plan, 60000, scratch.c_str());
    _exit(0);
  }
  int child = 0;
  for (double end = seconds_now() + 20; child == 0 && seconds_now() < end; sleep_ms(10))
    std::ifstream(pid_file) >> child;
  kill(parent, SIGKILL);
  waitpid(parent, nullptr, 0);
  ASSERT_GT(child, 0) << "the child never started its work";
  for (double end = seconds_now() + 20; !process_gone(child) && seconds_now() < end;) sleep_ms(10);
  EXPECT_TRUE(process_gone(child));
  for (double end = seconds_now() + 20; fs::exists(scratch) && seconds_now() < end;) sleep_ms(10);
  EXPECT_FALSE(fs::exists(scratch));
  if (!process_gone(child)) kill(child, SIGKILL);
}

TEST(ChildProcess, QuietWorkWritesNothingToStandardError) {
  std::string dir = make_temp_dir();
  std::string err = dir + "/err";
  // Standard error goes to a file for the test's length.
  fflush(stderr);
  int saved = dup(2);
  FILE* f = std::fopen(err.c_str(), "w");
  ASSERT_NE(f, nullptr);
  dup2(fileno(f), 2);
  run_with_stderr_discarded([](void*) { std::fputs("munmap: Invalid argument\n", stderr); }, nullptr);
  std::fputs("after\n", stderr);
  fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::fclose(f);
  std::ifstream in(err);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text, "after\n");
}

}  // namespace
