// The option applier's clamping and the configuration file grammar.
#include <gtest/gtest.h>
#include <cstdio>
#include <fstream>
#include <string>
#include "engine_process.h"
#include "temp_dir.h"
#include "search/records.h"
#include "eval/nn_network.h"
#include "shell/engine.h"
#include "shell/options.h"
#include "shell/settings.h"
#include "shell/shell_state.h"
#include "shell_fixture.h"

namespace {

// One option set by its text name, with the settings field it should land in. The pointer to
// member lets one loop check many different int16_t fields.
struct ClampCase {
  const char* name;
  const char* value;
  int16_t Settings::*field;
  int expected;
};

// Numbers beyond a limit land on that limit, so Contempt -151 becomes -150, and the twenty-digit
// UCI_Elo still ends at 3300. Option names match in either case, as the multipv row shows. For a
// yes/no option the lower-case word true counts even inside other text, while TRUE reads as no.
TEST(ApplyOption, ClampsNumbersAndReadsYesNoStrictly) {
  const ClampCase cases[] = {
      {"MoveOverhead", "9000", &Settings::move_overhead, 5000},
      {"MoveOverhead", "-3", &Settings::move_overhead, 0},
      {"Contempt", "-151", &Settings::contempt, -150},
      {"Selectivity", "abc", &Settings::selectivity, 100},  // not a number: kept
      {"MultiPV", "0", &Settings::multipv, 1},
      {"multipv", "300", &Settings::multipv, 255},
      {"OwnBook_Variety", "101", &Settings::own_book_variety, 100},
      {"OwnBook_Depth", "61", &Settings::own_book_depth, 60},
      {"OwnBook2_Depth", "-1", &Settings::own_book2_depth, 0},
      {"SyzygyProbeDepth6", "-9", &Settings::syzygy_probe_depth6, -5},
      {"UCI_Elo", "1000", &Settings::uci_elo, 1500},
      {"UCI_Elo", "99999999999999999999", &Settings::uci_elo, 3300},
      {"Ponder", "TRUE", &Settings::ponder, 0},
      {"Ponder", "it is true", &Settings::ponder, 1},
      {"OwnBook", "true", &Settings::own_book, 1},
      {"UCI_LimitStrength", "false", &Settings::limit_strength, 0},
  };
  for (const ClampCase& c : cases) {
    // This only puts the game back at the start position. Settings written by one row are still
    // there for the next, so a row that expects a kept value, like Selectivity, must not follow
    // one that changes it.
    prepare_shell_globals();
    apply_option(c.name, c.value);
    EXPECT_EQ(engine.settings.*c.field, c.expected) << c.name << " = " << c.value;
  }
}

TEST(ApplyOption, HashAndThreadsAreRefusedDuringASearch) {
  prepare_shell_globals();
  // The state is set by hand and no search is started, because the refusal depends on this state
  // alone.
  engine.search.search_control.state = STATE_SEARCHING;
  apply_option("Hash", "128");
  apply_option("Threads", "4");
  EXPECT_EQ(engine.settings.hash_mb, 64);
  EXPECT_EQ(engine.search.search_control.threads, 1);
  apply_option("MoveOverhead", "10");  // harmless options still apply
  EXPECT_EQ(engine.settings.move_overhead, 10);
  engine.search.search_control.state = STATE_IDLE;
  // Once idle, the option refused above is accepted. 500 is clamped to 160, and both the search
  // control and the settings must receive the clamped number.
  apply_option("Threads", "500");
  EXPECT_EQ(engine.search.search_control.threads, 160);
  EXPECT_EQ(engine.settings.threads, 160);
}

TEST(ApplyOption, APositiveHashTurnsTheTableBackOn) {
  prepare_shell_globals();
  apply_option("Hash", "0");
  engine.search.search_control.use_hash = 0;  // what a search under Hash 0 does
  // The new size alone is not enough: use_hash must also go back to 1, or the flag cleared above
  // would outlast the option that caused it.
  apply_option("Hash", "2");
  EXPECT_EQ(engine.search.search_control.use_hash, 1);
  EXPECT_EQ(engine.search.search_control.hash_mb, 2);
}

TEST(ApplyOption, NamesTooLongForTheirFieldsAreRefusedWhole) {
  prepare_shell_globals();
  // A known path is put in first, so that a refusal can be told from a name that was cut or a
  // field that was emptied.
  std::snprintf(engine.settings.syzygy_path, sizeof engine.settings.syzygy_path, "%s", "/tables");
  // A copy is needed here: nn_file is an array inside the settings, and a pointer to it would only
  // be compared with itself.
  std::string nn_before = engine.settings.nn_file;
  // 144 characters is one more than the longest name accepted below, since the closing NUL needs a
  // byte too.
  apply_option("SyzygyPath", std::string(144, 'p').c_str());
  EXPECT_STREQ(engine.settings.syzygy_path, "/tables");
  apply_option("NN_file", std::string(150, 'p').c_str());
  EXPECT_EQ(engine.settings.nn_file, nn_before);
  // The longest name that fits is taken as it is.
  apply_option("OwnBook_File", std::string(143, 'b').c_str());
  EXPECT_EQ(std::string(engine.settings.own_book_file), std::string(143, 'b'));
}

TEST(ApplyOption, NetworkEvaluationNeedsALoadedNetwork) {
  prepare_shell_globals();
  engine.shell_state.nn_mode = 0;
  // With the networks unloaded and a file name that leads nowhere, the option has nothing to
  // switch to, so the mode must stay 0.
  unload_networks(&engine.eval.networks);
  std::snprintf(engine.settings.nn_file, sizeof engine.settings.nn_file, "%s", "no-such-network.bin");
  apply_option("Use_NN_eval", "true");
  EXPECT_EQ(engine.shell_state.nn_mode, 0);
}

// Binary mode keeps line ends and NUL bytes exactly as the test wrote them. The temporary stream
// closes at the end of its statement, so the file is complete before its path is returned.
std::string write_file(const std::string& dir, const std::string& name, const std::string& text) {
  std::string path = dir + "/" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// The loader takes no argument and reads its path from the settings, so the path is stored there
// first.
void load(const std::string& path) {
  std::snprintf(engine.settings.config_file, sizeof engine.settings.config_file, "%s", path.c_str());
  load_config_file();
}

// Lines without an equals sign are skipped without stopping the reader. The Threads line has to
// lose its indent, its trailing comment and its carriage return to give 4.
TEST(ConfigFile, ReadsNameValueLinesWithCommentsAndSpaces) {
  prepare_shell_globals();
  std::string dir = make_temp_dir();
  load(write_file(dir, "a.cfg",
                  "# a comment line\n"
                  "Hash=32\n"
                  "  Threads = 4   # four\r\n"
                  "no equals sign here\n"
                  "x\n"
                  "OwnBook_File =   book.bin\n"
                  "Contempt = 12"));  // no newline after the last line
  EXPECT_EQ(engine.settings.hash_mb, 32);
  EXPECT_EQ(engine.settings.threads, 4);
  EXPECT_STREQ(engine.settings.own_book_file, "book.bin");
  EXPECT_EQ(engine.settings.contempt, 12);
  EXPECT_EQ(engine.settings.params_reload, 1);
  EXPECT_EQ(engine.default_settings.contempt, 12);  // the file's values become the defaults
}

TEST(ConfigFile, MissingFileChangesNothing) {
  prepare_shell_globals();
  engine.settings.params_reload = 0;
  // The 7 goes into the current settings only. A load that succeeds copies settings to the
  // defaults, so a default still at 0 shows that no such copy was made.
  engine.settings.contempt = 7;
  load("/nonexistent/dir/x.cfg");
  EXPECT_EQ(engine.settings.params_reload, 0);
  EXPECT_EQ(engine.default_settings.contempt, 0);
}

TEST(ConfigFile, OverlongLinesAreCutNotSplit) {
  prepare_shell_globals();
  std::string dir = make_temp_dir();
  // The tail of an over-long line must not be read as a line of its own,
  // and the name it held is not taken cut.
  load(write_file(dir, "long.cfg", "OwnBook_File = " + std::string(400, 'b') + " Contempt=99\nMultiPV = 3\n"));
  // The cut drops everything up to the line break, Contempt=99 included, and reading resumes with
  // the MultiPV line.
  EXPECT_EQ(engine.settings.contempt, 0);
  EXPECT_EQ(engine.settings.multipv, 3);
  EXPECT_STREQ(engine.settings.own_book_file, "");
}

// The text is built with its length, 14 + 12 = 26 bytes, because a plain C string would end at the
// NUL. With that byte dropped, the first name reads as Contempt.
TEST(ConfigFile, NulBytesAndDevicesDoNotDerailTheReader) {
  prepare_shell_globals();
  std::string dir = make_temp_dir();
  // A NUL byte is dropped, as in every text file the engine reads; the next line still applies.
  load(write_file(dir, "nul.cfg", std::string("Con\0tempt = 5\nMultiPV = 4\n", 26)));
  EXPECT_EQ(engine.settings.contempt, 5);
  EXPECT_EQ(engine.settings.multipv, 4);
  // A device or a directory is no configuration file: it would read without end.
  for (const char* path : {"/dev/zero", "/dev/urandom", "/tmp"}) {
    std::snprintf(engine.settings.config_file, sizeof engine.settings.config_file, "%s", path);
    // Called directly rather than through load(), which discards the result; 0 reports that
    // nothing was read.
    EXPECT_EQ(load_config_file(), 0) << path;
  }
}

TEST(ConfigFile, NestedFilesLoadAndSelfReferenceIsBounded) {
  prepare_shell_globals();
  std::string dir = make_temp_dir();
  std::string inner = write_file(dir, "inner.cfg", "MultiPV = 5\n");
  // Contempt comes after the nested path, so it also checks that reading goes on in the outer file
  // once the inner one is done.
  load(write_file(dir, "outer.cfg", "ConfigFilePath = " + inner + "\nContempt = 3\n"));
  EXPECT_EQ(engine.settings.multipv, 5);
  EXPECT_EQ(engine.settings.contempt, 3);

  // The path is worked out before the file exists because the file has to contain its own name.
  std::string self = dir + "/self.cfg";
  write_file(dir, "self.cfg", "ConfigFilePath = " + self + "\nContempt = 4\n");
  load(self);  // must return instead of recursing without end
  EXPECT_EQ(engine.settings.contempt, 4);
}

}  // namespace
