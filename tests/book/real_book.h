// Debian's gnuchess-book, installed by scripts/deps.sh.
#pragma once
#include <string>
#include <sys/stat.h>

constexpr const char* REAL_BOOK = "/usr/share/games/gnuchess/book.bin";
constexpr const char* POLYGLOT_PROGRAM = "/usr/games/polyglot";

// Follows symbolic links and accepts regular files only, so a missing path or a directory gives
// false.
inline bool file_present(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// ASSERT_TRUE returns from the enclosing function, so this belongs directly in a test body; a
// missing book fails the test.
#define REQUIRE_REAL_BOOK() \
  ASSERT_TRUE(file_present(REAL_BOOK)) << REAL_BOOK << " is missing: install gnuchess-book (scripts/deps.sh)"
#define REQUIRE_POLYGLOT() \
  ASSERT_TRUE(file_present(POLYGLOT_PROGRAM)) << POLYGLOT_PROGRAM << " is missing: install polyglot (scripts/deps.sh)"
