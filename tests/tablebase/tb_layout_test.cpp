// The header check of table files: every official file passes, and headers
// that would make the library assert, recurse without end or read past its
// mapping fail.
#include <gtest/gtest.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include "temp_dir.h"
#include "tablebase/tb_fixture.h"
#include "tablebase/tb_files.h"

namespace fs = std::filesystem;

namespace {

TEST(TbLayout, EveryOfficialFilePasses) {
  int files = 0;
  for (const auto& e : fs::directory_iterator(shared_tables())) {
    std::string material;
    TbFileKind kind = TB_FILE_WDL;
    if (!tb_parse_file_name(e.path().filename().string(), &material, &kind)) continue;
    files++;
    EXPECT_TRUE(tb_file_sound(e.path().string(), material, kind)) << e.path();
  }
  EXPECT_EQ(files, 70);
}

TEST(TbLayout, DamagedHeadersFail) {
  struct Case {
    const char* what;
    const char* file;
    size_t at;
    std::string bytes;  // written over the file from `at`
  } cases[] = {
      // KQvK.rtbw: flags at 4, piece order 5..8, a constant sub-table for
      // White to move at 10, then Black's code table: index bits at 14,
      // longest code at 20, symbol count at 38, the first symbol at 40.
      {"a symbol built of itself", "KQvK.rtbw", 40, std::string(3, '\0')},
      {"a symbol built of one beyond the count", "KQvK.rtbw", 40, std::string("\xA0\x0F\x00", 3)},
      {"the library's symbol limit", "KQvK.rtbw", 38, std::string("\x00\x10", 2)},
      {"one side to move only, of a table that is not symmetric", "KQvK.rtbw", 4, "\x30"},
      {"a piece the name does not hold", "KQvK.rtbw", 6, "\x44"},
      {"the leading pieces never placed", "KQvK.rtbw", 5, "\xFF"},
      {"a constant outside win, draw and loss", "KQvK.rtbw", 11, "\x05"},
      {"code lengths the decoder cannot hold", "KQvK.rtbw", 20, "\x40"},
      {"no index bits", "KQvK.rtbw", 14, std::string("\x00", 1)},
      {"another table's header", "KRvK.rtbw", 0, ""},  // filled below
  };
  std::string dir = make_temp_dir();
  for (const Case& c : cases) {
    fs::path file = fs::path(dir) / c.file;
    fs::copy_file(fs::path(shared_tables()) / c.file, file, fs::copy_options::overwrite_existing);
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    if (c.bytes.empty()) {
      // KQvK's header over KRvK's file of the same size: a mislabelled file.
      std::ifstream other(fs::path(shared_tables()) / "KQvK.rtbw", std::ios::binary);
      std::string head(64, '\0');
      other.read(head.data(), std::streamsize(head.size()));
      f.write(head.data(), std::streamsize(head.size()));
    } else {
      f.seekp(std::streamoff(c.at));
      f.write(c.bytes.data(), std::streamsize(c.bytes.size()));
    }
    f.close();
    std::string material(c.file, std::strlen(c.file) - 5);
    EXPECT_FALSE(tb_file_sound(file.string(), material, TB_FILE_WDL)) << c.what;
  }
}

}  // namespace
