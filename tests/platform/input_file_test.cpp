// Opening input files: ordinary files only, within a size, never waiting on a pipe.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <fstream>
#include <string>
#include "platform/input_file.h"
#include "temp_dir.h"

namespace {

TEST(InputFile, OrdinaryFilesOpenAndEverythingElseIsNamedForWhatItIs) {
  std::string dir = make_temp_dir();
  std::ofstream(dir + "/ten.txt") << "0123456789";
  // Nobody writes to this pipe, so a plain blocking open for reading would hang the test.
  ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0600), 0);
  // An endless device behind a link: the check must judge the link's target, not the link.
  ASSERT_EQ(symlink("/dev/zero", (dir + "/zero").c_str()), 0);
  // The relative target is resolved from the link's own directory, so it works wherever the
  // temporary directory lies.
  ASSERT_EQ(symlink("ten.txt", (dir + "/link.txt").c_str()), 0);
  ASSERT_EQ(mkdir((dir + "/folder").c_str(), 0700), 0);
  struct Case {
    std::string name;
    // The limit is inclusive: the ten-byte file opens with 10 and is too large with 9.
    int64_t max_bytes;
    InputFileStatus status;
  } cases[] = {
      {"ten.txt", 10, INPUT_FILE_OK},
      {"link.txt", INPUT_FILE_ANY_SIZE, INPUT_FILE_OK},  // a link to an ordinary file is one
      {"ten.txt", 9, INPUT_FILE_TOO_LARGE},
      {"pipe", INPUT_FILE_ANY_SIZE, INPUT_FILE_NOT_ORDINARY},
      {"zero", INPUT_FILE_ANY_SIZE, INPUT_FILE_NOT_ORDINARY},
      {"folder", INPUT_FILE_ANY_SIZE, INPUT_FILE_NOT_ORDINARY},
      {"missing", INPUT_FILE_ANY_SIZE, INPUT_FILE_MISSING},
      {"ten.txt/below", INPUT_FILE_ANY_SIZE, INPUT_FILE_MISSING},
  };
  for (const Case& c : cases) {
    // No case expects this starting value, so a call that leaves the status unset fails.
    InputFileStatus status = INPUT_FILE_UNREADABLE;
    FILE* f = open_input_file((dir + "/" + c.name).c_str(), "r", c.max_bytes, &status);
    EXPECT_EQ(status, c.status) << c.name;
    EXPECT_EQ(f != nullptr, c.status == INPUT_FILE_OK) << c.name;
    if (!f) continue;
    // What was opened reads as an ordinary, blocking stream.
    char text[16] = {};
    // Asking for 16 bytes and getting 10 shows the stream ends where the file does; the zeroed
    // remainder terminates the text for the comparison below.
    EXPECT_EQ(std::fread(text, 1, sizeof text, f), 10u) << c.name;
    EXPECT_STREQ(text, "0123456789");
    std::fclose(f);
  }
  EXPECT_EQ(open_input_file("", "r", INPUT_FILE_ANY_SIZE), nullptr);
  EXPECT_EQ(open_input_file(nullptr, "r", INPUT_FILE_ANY_SIZE), nullptr);
}

}  // namespace
