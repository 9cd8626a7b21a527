// Finding and checking table files, and loading folders that hold damaged,
// truncated or foreign files.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "search/tb_search.h"
#include "engine_process.h"
#include "temp_dir.h"
#include "shell/tablebases.h"
#include "platform/platform.h"
#include "tablebase/tb_files.h"
#include "tablebase/tb_fixture.h"
#include "shell/engine.h"

namespace fs = std::filesystem;

namespace {

// Empty parts between separators are dropped, so ";;/a::" yields just "/a" and an empty path
// yields no folder at all. Spaces stay part of a folder name.
TEST(TbPath, FoldersAreSplitOnSemicolonsAndColons) {
  struct Case {
    const char* path;
    std::vector<std::string> folders;
  } cases[] = {
      {"", {}},
      {"/a", {"/a"}},
      {"/a;/b", {"/a", "/b"}},
      {"/a:/b;/c", {"/a", "/b", "/c"}},
      {";;/a::", {"/a"}},
      {"relative dir;/x y", {"relative dir", "/x y"}},
  };
  for (const Case& c : cases) EXPECT_EQ(tb_split_path(c.path), c.folders) << c.path;
}

// Seven pieces are accepted and eight are not: KQRBNvKP has seven, KQRBNPvKP eight. QKvK fails
// because a side has to begin with its king, and KQK because the "v" between the sides is missing.
TEST(TbPath, OnlyTableNamesAreTaken) {
  struct Case {
    const char* name;
    bool ok;
    const char* material;
    TbFileKind kind;
  } cases[] = {
      {"KQvK.rtbw", true, "KQvK", TB_FILE_WDL},
      {"KRPvKB.rtbz", true, "KRPvKB", TB_FILE_DTZ},
      {"KQRBNvKP.rtbw", true, "KQRBNvKP", TB_FILE_WDL},
      {"KQRBNPvKP.rtbw", false, "", TB_FILE_WDL},
      {"KQvK.rtbm", false, "", TB_FILE_WDL},
      {"KQvK", false, "", TB_FILE_WDL},
      {"QKvK.rtbw", false, "", TB_FILE_WDL},
      {"KXvK.rtbw", false, "", TB_FILE_WDL},
      {"KQK.rtbw", false, "", TB_FILE_WDL},
      {".rtbw", false, "", TB_FILE_WDL},
  };
  for (const Case& c : cases) {
    std::string material;
    TbFileKind kind = TB_FILE_WDL;
    ASSERT_EQ(tb_parse_file_name(c.name, &material, &kind), c.ok) << c.name;
    // A refused name has no material or kind to compare, so those columns are only fillers in the
    // failing rows.
    if (!c.ok) continue;
    EXPECT_EQ(material, c.material);
    EXPECT_EQ(kind, c.kind) << c.name;
  }
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream closes at the end of the statement, so the bytes are on file before the
// next line reads or loads them. An existing file is replaced whole.
void write_file(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// A folder with every shared table, then the named files spoiled.
class DamagedTables : public ::testing::Test {
 protected:
  // Works on copies, so the tests can spoil files without touching the shared folder. Nothing is
  // loaded here: each test does its damage first and then calls load_tablebases itself.
  void SetUp() override {
    prepare_search_globals();
    dir = make_temp_dir();
    for (const auto& e : fs::directory_iterator(shared_tables()))
      fs::copy_file(e.path(), fs::path(dir) / e.path().filename());
  }
  // The engine object outlives the test, so tables are turned off before their files are deleted.
  // With the error code, a failed removal does not throw.
  void TearDown() override {
    load_tablebases(engine.tablebases, "");
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  fs::path table(const char* name) { return fs::path(dir) / name; }
  // Overwrites the main search position. The depth of 10 has to be at least tb_probe_depth, or the
  // answer would be WDL_NONE even with the table loaded.
  int probe(const char* fen) {
    set_from_fen(&engine.search.game_td->pos, fen);
    return search_tb_probe(&engine.search.game_td->pos, 10);
  }
  std::string dir;
};

constexpr const char* KQVK_FEN = "8/8/8/4k3/8/8/8/3QK3 w - -";
constexpr const char* KRVK_FEN = "8/8/8/4k3/8/8/8/R3K3 w - -";
constexpr const char* KPVKP_FEN = "8/8/3k4/3p4/3P4/3K4/8/8 w - -";

TEST_F(DamagedTables, SpoiledFilesAreLeftOutAndTheRestIsUsed) {
  std::string kqvk = read_file(table("KQvK.rtbw"));
  std::string kpvkp = read_file(table("KPvKP.rtbw"));
  // Keeps the subtraction of 640 below from wrapping around. As 640 is ten times 64, the cut
  // leaves the size's remainder modulo 64 unchanged.
  ASSERT_GT(kpvkp.size(), 1000u);
  // Cut short at an odd length, and at a length the library's own size check
  // accepts but the file's header does not describe.
  write_file(table("KQvK.rtbw"), kqvk.substr(0, kqvk.size() - 7));
  write_file(table("KPvKP.rtbw"), kpvkp.substr(0, kpvkp.size() - 640));
  // The old size is read while the argument is built, before write_file empties the file, so the
  // zeros have the original length.
  write_file(table("KRvK.rtbz"), std::string(read_file(table("KRvK.rtbz")).size(), '\0'));
  write_file(table("KBvK.rtbw"), "");
  // The contents are an intact table, so the name alone keeps this file from being counted.
  write_file(table("KNvK.rtbw.bak"), kqvk);
  fs::create_directory(table("KBNvK.rtbz.d"));

  TbInitReport r = load_tablebases(engine.tablebases, dir.c_str());
  // Tables are counted by their win/draw/loss files: KQvK, KPvKP and KBvK are lost, 35 - 3 = 32.
  // The zeroed KRvK.rtbz adds to the rejected files but takes no table away.
  EXPECT_EQ(r.found, 32);
  EXPECT_EQ(r.rejected, 4);
  EXPECT_EQ(r.largest, 4);
  EXPECT_NE(std::string(r.first_rejected).find("rtb"), std::string::npos);
  EXPECT_EQ(probe(KQVK_FEN), WDL_NONE);
  EXPECT_EQ(probe(KPVKP_FEN), WDL_NONE);
  EXPECT_EQ(probe(KRVK_FEN), WDL_WIN);  // its damaged DTZ file does not matter here
  EXPECT_EQ(probe("8/8/8/4k3/8/8/4K3/8 w - -"), WDL_DRAW);
}

TEST_F(DamagedTables, AGoodCopyInALaterFolderStandsInForADamagedOne) {
  write_file(table("KQvK.rtbw"), "broken");
  std::string path = dir + ";" + shared_tables();
  TbInitReport r = load_tablebases(engine.tablebases, path.c_str());
  // The later copy brings the count back to 35 and tables present in both folders count once, yet
  // the broken file is still reported as rejected.
  EXPECT_EQ(r.found, 35);
  EXPECT_EQ(r.rejected, 1);
  EXPECT_EQ(probe(KQVK_FEN), WDL_WIN);
  EXPECT_EQ(probe(KPVKP_FEN), WDL_DRAW);
}

// A damaged file with the right length and leading bytes makes the library
// abort as it opens it; the load is tried in a separate process first.
TEST_F(DamagedTables, AFileThatCrashesTheLibraryIsLeftOut) {
  std::string kqvr = read_file(table("KQvKR.rtbw"));
  std::string garbage = kqvr.substr(0, 4);
  // Repeatable garbage: the cast keeps the low eight bits, so i = 4 gives 31676 >> 3 = 3959,
  // stored as 119, and i = 5 gives 4949, stored as 85.
  for (size_t i = 4; i < kqvr.size(); i++) garbage += char((i * 7919u) >> 3);
  write_file(table("KQvKR.rtbw"), garbage);
  // The host supplies the separate trial process. It is cleared again after the load because the
  // engine is shared with the other tests.
  engine.tablebases.host = tablebase_host();
  TbInitReport r = load_tablebases(engine.tablebases, dir.c_str());
  engine.tablebases.host = {};
  EXPECT_EQ(r.found, 34);
  EXPECT_EQ(r.rejected, 1);
  EXPECT_EQ(std::string(r.first_rejected), table("KQvKR.rtbw").string());
  EXPECT_EQ(probe("8/8/8/4k3/8/2r5/8/3QK3 w - -"), WDL_NONE);
  EXPECT_EQ(probe(KQVK_FEN), WDL_WIN);
}

TEST_F(DamagedTables, FoldersWithoutTablesTurnTablesOff) {
  std::string empty = make_temp_dir();
  for (std::string path :
       {std::string("/nonexistent/tables"), empty, std::string("<empty>"), std::string(""), dir + "/KQvK.rtbw"}) {
    // Loading good tables before each path makes the zeros below prove that the old tables were
    // dropped, not that none were ever there. The last path in the list names a table file instead
    // of a folder.
    ASSERT_EQ(load_tablebases(engine.tablebases, shared_tables().c_str()).found, 35);
    TbInitReport r = load_tablebases(engine.tablebases, path.c_str());
    EXPECT_EQ(r.found, 0) << path;
    EXPECT_EQ(r.largest, 0) << path;
    EXPECT_EQ(tb_largest(engine.tablebases), 0) << path;
    EXPECT_EQ(probe(KQVK_FEN), WDL_NONE) << path;
  }
  fs::remove_all(empty);
}

}  // namespace
