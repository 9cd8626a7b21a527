// Damaged, mislabelled and cut table files as users meet them, through the
// binary: each is left out by name, the engine carries on with the good
// tables, and reloading leaves nothing behind.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>
#include "engine_process.h"
#include "temp_dir.h"
#include "tablebase/tb_fixture.h"

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

std::string read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// A copy of the shared tables in a fresh folder.
std::string copy_of_tables() {
  std::string dir = make_temp_dir();
  for (const auto& e : fs::directory_iterator(shared_tables()))
    if (e.path().extension() == ".rtbw" || e.path().extension() == ".rtbz")
      fs::copy_file(e.path(), fs::path(dir) / e.path().filename());
  return dir;
}

// Temporary files of the engine go to a folder of the test's own while the
// object lives, so that what it leaves there can be seen.
class EngineTempDir {
 public:
  EngineTempDir() : path_(make_temp_dir()) {
    const char* old = std::getenv("TMPDIR");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("TMPDIR", path_.c_str(), 1);
  }
  ~EngineTempDir() {
    if (had_) setenv("TMPDIR", old_.c_str(), 1);
    else unsetenv("TMPDIR");
  }
  Lines left_behind() const {
    Lines names;
    for (const auto& e : fs::directory_iterator(path_)) names.push_back(e.path().filename().string());
    return names;
  }

 private:
  std::string path_, old_;
  bool had_ = false;
};

constexpr const char* KQVK = "8/8/8/4k3/8/8/8/3QK3 w - - 0 1";
constexpr const char* KRVK = "8/8/8/4k3/8/8/8/R3K3 w - - 0 1";
constexpr const char* KRVKP = "8/8/8/4k3/8/8/4p3/R3K3 w - - 0 1";
constexpr const char* KBNVK = "8/8/8/4k3/8/8/8/2BNK3 w - - 0 1";

// The score of a depth-1 search: 9800 when the tables decide the root.
std::string table_score(EnginePipe& engine, const char* fen) {
  engine.send(std::string("position fen ") + fen);
  engine.send("go depth 1");
  std::string line, best;
  if (!engine.wait_for("info depth 1 ", 20000, &line)) return "no info line";
  if (!engine.wait_for("bestmove", 20000, &best)) return "no bestmove";
  size_t at = line.find(" score ");
  return at == std::string::npos ? line : line.substr(at + 7, line.find(' ', at + 10) - at - 7);
}

struct DamageCase {
  const char* what;
  std::function<void(const fs::path& dir)> damage;
  const char* named;  // the file the report names first
  int found;
  const char* good_fen;  // a table still in use
};

void flip_header_bytes(const fs::path& file) {
  std::string b = read_bytes(file);
  for (size_t i = 5; i < 60; i += 3) b[i] = char(b[i] ^ 0xFF);
  write_bytes(file, b);
}

void zero_after(const fs::path& file, size_t keep) {
  std::string b = read_bytes(file);
  write_bytes(file, b.substr(0, keep) + std::string(b.size() - keep, '\0'));
}

void cut_to(const fs::path& file, size_t length) { write_bytes(file, read_bytes(file).substr(0, length)); }

void swap_files(const fs::path& a, const fs::path& b) {
  std::string x = read_bytes(a);
  write_bytes(a, read_bytes(b));
  write_bytes(b, x);
}

const std::vector<DamageCase>& damage_cases() {
  static const std::vector<DamageCase> cases = {
      {"KQvKR's distance file under the name KRvKP.rtbz, beside the real KRvKP.rtbw",
       [](const fs::path& d) {
         fs::copy_file(d / "KQvKR.rtbz", d / "KRvKP.rtbz", fs::copy_options::overwrite_existing);
       },
       "KRvKP.rtbz", 35, KRVKP},
      {"KQvK.rtbw and KRvK.rtbw swapped", [](const fs::path& d) { swap_files(d / "KQvK.rtbw", d / "KRvK.rtbw"); },
       "KQvK.rtbw", 33, KBNVK},
      {"KQvKR.rtbz and KRvKN.rtbz swapped", [](const fs::path& d) { swap_files(d / "KQvKR.rtbz", d / "KRvKN.rtbz"); },
       "KQvKR.rtbz", 35, KQVK},
      {"bytes flipped in KRvKP.rtbw's header", [](const fs::path& d) { flip_header_bytes(d / "KRvKP.rtbw"); },
       "KRvKP.rtbw", 34, KQVK},
      {"KQBvK.rtbz zeroed after its magic", [](const fs::path& d) { zero_after(d / "KQBvK.rtbz", 4); }, "KQBvK.rtbz",
       35, KQVK},
      {"KQvKR.rtbw zeroed after its first 16 bytes", [](const fs::path& d) { zero_after(d / "KQvKR.rtbw", 16); },
       "KQvKR.rtbw", 34, KQVK},
      {"KRvKP.rtbw cut inside its header, at a length the library takes",
       [](const fs::path& d) { cut_to(d / "KRvKP.rtbw", 80); }, "KRvKP.rtbw", 34, KQVK},
      {"KQvK.rtbw holding only its first 16 bytes", [](const fs::path& d) { cut_to(d / "KQvK.rtbw", 16); },
       "KQvK.rtbw", 34, KRVK},
  };
  return cases;
}

TEST(TablesDamaged, EachDamagedFileIsLeftOutByNameAndTheRestIsUsed) {
  for (const DamageCase& c : damage_cases()) {
    SCOPED_TRACE(c.what);
    std::string dir = copy_of_tables();
    c.damage(dir);
    EnginePipe engine{{"-use_hce"}, EngineStart{"", true}};
    engine.send("setoption name SyzygyPath value " + dir);
    engine.send("isready");
    std::string line;
    Lines seen;
    ASSERT_TRUE(engine.wait_for("readyok", 30000, &line, &seen));
    std::string left_out = "damaged or unreadable tablebase files left out, first " + dir + "/" + c.named;
    bool named = false;
    for (const std::string& l : seen) named |= l.find(left_out) != std::string::npos;
    EXPECT_TRUE(named) << testing::PrintToString(seen);
    EXPECT_NE(std::find(seen.begin(), seen.end(), "info string found " + std::to_string(c.found) + " tablebases"),
              seen.end())
        << testing::PrintToString(seen);
    EXPECT_EQ(table_score(engine, c.good_fen), "cp 9800");
    EXPECT_EQ(engine.quit(), 0);
    fs::remove_all(dir);
  }
}

// The 16-byte KQvK.rtbw loaded before and crashed the first KQ-K search.
TEST(TablesDamaged, AQueenEndingSearchesWithoutItsCutTable) {
  std::string dir = copy_of_tables();
  cut_to(fs::path(dir) / "KQvK.rtbw", 16);
  EnginePipe engine{{"-use_hce", "-tbpath", dir}};
  engine.send(std::string("position fen ") + KQVK);
  engine.send("go depth 8");
  std::string best;
  ASSERT_TRUE(engine.wait_for("bestmove", 30000, &best));
  EXPECT_EQ(engine.quit(), 0);
  fs::remove_all(dir);
}

// A file whose header still fits its length but counts one symbol too many:
// the library crashes as it reads the table, which only a trial load shows.
TEST(TablesDamaged, AFileThatCrashesTheLibraryIsFoundByTheTrialLoad) {
  std::string dir = copy_of_tables();
  fs::path victim = fs::path(dir) / "KQvK.rtbw";
  std::string b = read_bytes(victim);
  constexpr size_t SYMBOL_COUNT = 38;  // of the official file's code table for Black to move
  ASSERT_EQ(b.size(), 272u);
  ASSERT_EQ(uint8_t(b[SYMBOL_COUNT]), 24);
  b[SYMBOL_COUNT] = 25;  // every table section after it moves by four bytes
  write_bytes(victim, b);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-use_hce", "-tbpath", dir}, std::vector<std::string>{"-use_hce"}}) {
    EnginePipe engine{args};
    if (args.size() == 1) engine.send("setoption name SyzygyPath value " + dir);
    engine.send("isready");
    Lines seen;
    ASSERT_TRUE(engine.wait_for("readyok", 30000, nullptr, &seen));
    EXPECT_NE(std::find(seen.begin(), seen.end(),
                        "info string 1 damaged or unreadable tablebase files left out, first " + victim.string()),
              seen.end())
        << testing::PrintToString(seen);
    EXPECT_EQ(table_score(engine, KRVK), "cp 9800");
    EXPECT_EQ(engine.quit(), 0);
  }
  fs::remove_all(dir);
}

// The tuning-file tool loads the configured tables the same way.
TEST(TablesDamaged, TheTuningToolLeavesOutTheSameFiles) {
  std::string dir = copy_of_tables();
  fs::copy_file(fs::path(dir) / "KQvKR.rtbz", fs::path(dir) / "KRvKP.rtbz", fs::copy_options::overwrite_existing);
  std::string work = make_temp_dir();
  std::ofstream(work + "/in.epd") << "8/8/8/4k3/8/8/8/KQ6 w - -\n";
  EngineRun run = run_engine({"-use_hce", "-d", "0", "-tbpath", dir, "-mktune2", "in.epd"}, "", work, 60000);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("left out, first " + dir + "/KRvKP.rtbz"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("found 35 tablebases"), std::string::npos) << run.output;
  std::ifstream in(work + "/tune_new.epd");
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "8/8/8/4k3/8/8/8/KQ6 w - - sc 9800;");
  fs::remove_all(dir);
}

int mapped_table_files(int pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  int n = 0;
  for (std::string l; std::getline(maps, l);) n += l.find(".rtb") != std::string::npos;
  return n;
}

// Each reload frees the tables before: nothing on standard error, no
// mapping kept, no private folder left.
TEST(TablesDamaged, ReloadsAreSilentAndKeepNoMappings) {
  std::string damaged = copy_of_tables();
  fs::copy_file(fs::path(damaged) / "KQvKR.rtbz", fs::path(damaged) / "KRvKP.rtbz",
                fs::copy_options::overwrite_existing);
  EngineTempDir temp;
  EnginePipe engine{{"-use_hce"}, EngineStart{"", true}};
  auto load = [&](const std::string& path, Lines* seen) {
    engine.send("setoption name SyzygyPath value " + path);
    engine.send("isready");
    return engine.wait_for("readyok", 30000, nullptr, seen);
  };
  Lines seen;
  ASSERT_TRUE(load(shared_tables(), &seen));
  seen.clear();  // the greeting and the first load
  int mapped = mapped_table_files(engine.pid());
  EXPECT_GT(mapped, 0);
  EXPECT_LE(mapped, 70);
  constexpr int RELOADS = 20;
  for (int i = 0; i < RELOADS; i++) {
    ASSERT_TRUE(load(i % 2 ? shared_tables() : damaged, &seen));
    ASSERT_TRUE(load(shared_tables(), &seen));
    EXPECT_EQ(mapped_table_files(engine.pid()), mapped) << "reload " << i;
  }
  ASSERT_TRUE(load("<empty>", &seen));
  EXPECT_EQ(mapped_table_files(engine.pid()), 0);
  for (const std::string& l : seen) EXPECT_TRUE(l.rfind("info string", 0) == 0 || l == "readyok" || l.empty()) << l;
  EXPECT_EQ(engine.quit(), 0);
  EXPECT_EQ(temp.left_behind(), Lines{});
  fs::remove_all(damaged);
}

}  // namespace
