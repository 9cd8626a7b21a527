// Finding a position's entries in book files, sound and broken.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>
#include "book/book_file.h"
#include "book_fixture.h"
#include "engine_process.h"
#include "temp_dir.h"

namespace {

class BookFile : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = make_temp_dir(); }
  std::string path(const char* name) { return dir_ + "/" + name; }
  std::string dir_;
  BookCandidates cands_;
};

// Keys 10, 20 (three moves), 30, 40: the first and last entries and a run.
std::vector<BookEntry> small_book() {
  return {{10, 1, 5, 0}, {20, 2, 9, 0}, {20, 3, 4, 7}, {20, 4, 1, 0}, {30, 5, 2, 0}, {40, 6, 3, 0}};
}

TEST_F(BookFile, FindsEveryEntryOfAKeyInFileOrder) {
  write_book(path("b.bin"), small_book());
  struct Case {
    uint64_t key;
    std::vector<uint16_t> moves;
  } cases[] = {{10, {1}}, {20, {2, 3, 4}}, {30, {5}}, {40, {6}}, {5, {}}, {25, {}}, {50, {}}};
  for (const Case& c : cases) {
    int n = book_read_candidates(path("b.bin").c_str(), c.key, &cands_);
    ASSERT_EQ(n, int(c.moves.size())) << "key " << c.key;
    for (int i = 0; i < n; ++i) EXPECT_EQ(cands_.entry[i].move, c.moves[i]) << "key " << c.key;
  }
  book_read_candidates(path("b.bin").c_str(), 20, &cands_);
  EXPECT_EQ(cands_.entry[1].weight, 4);
  EXPECT_EQ(cands_.entry[1].learn, 7u);
}

TEST_F(BookFile, KeysCompareUnsigned) {
  write_book(path("b.bin"), {{1, 1, 1, 0},
                             {0x7FFFFFFFFFFFFFFFull, 2, 1, 0},
                             {0x8000000000000000ull, 3, 1, 0},
                             {0xFFFFFFFFFFFFFFFFull, 4, 1, 0}});
  ASSERT_EQ(book_read_candidates(path("b.bin").c_str(), 0x8000000000000000ull, &cands_), 1);
  EXPECT_EQ(cands_.entry[0].move, 3);
  ASSERT_EQ(book_read_candidates(path("b.bin").c_str(), 0xFFFFFFFFFFFFFFFFull, &cands_), 1);
  EXPECT_EQ(cands_.entry[0].move, 4);
}

TEST_F(BookFile, AtMost128EntriesOfOnePosition) {
  std::vector<BookEntry> many;
  for (int i = 0; i < 200; ++i) many.push_back({77, uint16_t(i + 1), 1, 0});
  many.push_back({78, 999, 1, 0});
  write_book(path("b.bin"), many);
  ASSERT_EQ(book_read_candidates(path("b.bin").c_str(), 77, &cands_), BOOK_MAX_CANDIDATES);
  EXPECT_EQ(cands_.entry[BOOK_MAX_CANDIDATES - 1].move, BOOK_MAX_CANDIDATES);
}

// A torn last entry is never read: the key in the whole entries before it
// is found, a key only the torn bytes could hold is not.
TEST_F(BookFile, TruncatedFilesReadOnlyWholeEntries) {
  write_book(path("torn.bin"), small_book(), 9);
  ASSERT_EQ(book_read_candidates(path("torn.bin").c_str(), 40, &cands_), 1);
  ASSERT_EQ(book_read_candidates(path("torn.bin").c_str(), 20, &cands_), 3);
  // Garbage bytes 0xAB... as a key: not a whole entry, so not there.
  EXPECT_EQ(book_read_candidates(path("torn.bin").c_str(), 0xABABABABABABABABull, &cands_), 0);
  for (size_t bytes = 0; bytes < BOOK_ENTRY_SIZE; ++bytes) {
    write_book(path("short.bin"), {}, bytes);
    EXPECT_EQ(book_read_candidates(path("short.bin").c_str(), 0xABABABABABABABABull, &cands_), 0) << bytes;
  }
}

TEST_F(BookFile, UnsortedFilesEndTheSearch) {
  std::vector<BookEntry> mixed;
  for (int i = 0; i < 1000; ++i) mixed.push_back({uint64_t((i * 7919) % 1000), uint16_t(i), 1, 0});
  write_book(path("mixed.bin"), mixed);
  // Whatever it finds must carry the key asked for.
  for (uint64_t key = 0; key < 1000; key += 37) {
    int n = book_read_candidates(path("mixed.bin").c_str(), key, &cands_);
    for (int i = 0; i < n; ++i) EXPECT_EQ(cands_.entry[i].key, key);
  }
}

TEST_F(BookFile, NoFileDirectoryOrDeviceIsAMiss) {
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  const std::string paths[] = {"", path("missing.bin"), dir_, "/dev/zero", "/dev/null", path("fifo")};
  for (const std::string& p : paths) EXPECT_EQ(book_read_candidates(p.c_str(), 0, &cands_), 0) << p;
  EXPECT_EQ(book_read_candidates(nullptr, 0, &cands_), 0);
}

}  // namespace
