/*
 * Creates uniquely named folders and cleans them up in one of two ways. make_temp_dir records each
 * path in a static list whose destructor deletes the folders at exit, while ScopedTempDir deletes
 * its folder, and restores the working directory, when it goes out of scope. Both build on
 * create_dir and remove_dir, which agree on the system's temporary folder as the fallback.
 */
#include "temp_dir.h"
#include <gtest/gtest.h>
#include <unistd.h>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

std::string create_dir() {
  std::string base = std::filesystem::temp_directory_path().string() + "/rilk_test_XXXXXX";
  // mkdtemp writes the chosen name over the X characters, so it needs a writable, NUL-terminated
  // copy.
  std::vector<char> name(base.begin(), base.end());
  name.push_back('\0');
  if (!mkdtemp(name.data())) {
    ADD_FAILURE() << "cannot create a temporary folder from " << base;
    return std::filesystem::temp_directory_path().string();
  }
  return name.data();
}

void remove_dir(const std::string& path) {
  if (path == std::filesystem::temp_directory_path().string()) return;  // the fallback is never removed
  // With an error_code remove_all reports failure instead of throwing; a throw from the
  // destructors that call this would end the program.
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

// Folders handed out by make_temp_dir, removed at exit.
struct LeftoverDirs {
  std::vector<std::string> paths;
  ~LeftoverDirs() {
    for (const std::string& p : paths) remove_dir(p);
  }
};

LeftoverDirs& leftover_dirs() {
  static LeftoverDirs dirs;
  return dirs;
}

}  // namespace

std::string make_temp_dir() {
  std::string path = create_dir();
  leftover_dirs().paths.push_back(path);
  return path;
}

ScopedTempDir::ScopedTempDir() : path_(create_dir()) {
  char cwd[PATH_MAX];
  previous_ = getcwd(cwd, sizeof cwd) ? cwd : "/";
  EXPECT_EQ(chdir(path_.c_str()), 0) << path_;
}

ScopedTempDir::~ScopedTempDir() {
  // Staying in a removed folder would break every later test that uses files.
  if (chdir(previous_.c_str()) != 0) std::abort();
  remove_dir(path_);
}

std::string file_text(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void write_text_file(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f << bytes;
}
