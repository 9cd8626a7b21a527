// The option table walked as a whole: each row's default is one its own
// rules accept, "uci" offers each named row once, "setoption" takes what
// "uci" offers and "uci" shows it back, and each row reaches the search.
#include <gtest/gtest.h>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>
#include "engine_process.h"
#include "shell/option_table.h"
#include "shell/snapshot.h"
#include "shell/uci.h"
#include "shell_fixture.h"
#include "shell/engine.h"

namespace {

std::string run_uci_command(std::string line) {
  testing::internal::CaptureStdout();
  uci_command(line.data());
  return testing::internal::GetCapturedStdout();
}

// "option name N type T ..." as "uci" prints it.
struct OfferedOption {
  std::string name, type, rest;
};

std::vector<OfferedOption> offered_options() {
  std::vector<OfferedOption> offered;
  for (const std::string& line : split_lines(run_uci_command("uci"))) {
    if (line.rfind("option name ", 0) != 0) continue;
    size_t type = line.find(" type ");
    OfferedOption o;
    o.name = line.substr(12, type - 12);
    std::istringstream words(line.substr(type + 6));
    words >> o.type;
    std::getline(words, o.rest);
    offered.push_back(o);
  }
  return offered;
}

// The value after `word` in the rest of an option line ("default 64 min 0 max 32768").
std::string field_after(const std::string& rest, const std::string& word) {
  std::istringstream words(rest);
  std::string w, value;
  while (words >> w)
    if (w == word) return words >> value ? value : "";
  return "";
}

TEST(OptionTable, EveryDefaultIsOneTheRowAccepts) {
  for (const OptionRow& row : option_rows()) {
    const char* name = row.name ? row.name : "(hidden)";
    if (row.type == OPTION_SPIN) {
      EXPECT_LE(row.min, row.value) << name;
      EXPECT_LE(row.value, row.max) << name;
    }
    if (row.type == OPTION_CHECK) {
      EXPECT_TRUE(row.value == 0 || row.value == 1) << name;
    }
    if (row.field.kind == FIELD_TEXT) {
      EXPECT_LT(int(std::string(row.text).size()), row.field.text_size) << name;
    }
    // A second row of the same name, in any case, could never be reached.
    if (row.name) {
      EXPECT_EQ(find_option(row.name), &row) << name;
    }
  }
}

TEST(OptionTable, UciOffersEachNamedRowOnceInTheTableOrder) {
  prepare_shell_globals();
  std::vector<OfferedOption> offered = offered_options();
  std::vector<const OptionRow*> named;
  for (const OptionRow& row : option_rows())
    if (row.name) named.push_back(&row);
  ASSERT_EQ(offered.size(), named.size());
  const char* const TYPE_WORDS[] = {"spin", "check", "button", "string"};
  for (size_t i = 0; i < named.size(); ++i) {
    EXPECT_EQ(offered[i].name, named[i]->name);
    EXPECT_EQ(offered[i].type, TYPE_WORDS[named[i]->type]) << named[i]->name;
  }
}

TEST(OptionTable, SetoptionTakesWhatUciOffersAndUciShowsItBack) {
  prepare_shell_globals();
  // What the second "uci" must show, by option name.
  std::vector<std::pair<std::string, std::string>> expected;
  for (const OfferedOption& o : offered_options()) {
    const OptionRow* row = find_option(o.name.c_str());
    ASSERT_NE(row, nullptr) << o.name;
    if (o.type == "spin") {
      int lo = std::stoi(field_after(o.rest, "min")), hi = std::stoi(field_after(o.rest, "max"));
      std::string out = run_uci_command("setoption name " + o.name + " value " + std::to_string(lo - 1));
      EXPECT_NE(out.find("info string " + o.name + " set to " + std::to_string(lo)), std::string::npos) << out;
      // The top of Hash would ask the machine for 32 GB.
      if (row->effect != EFFECT_RESIZE_HASH) {
        out = run_uci_command("setoption name " + o.name + " value " + std::to_string(hi + 1));
        EXPECT_NE(out.find("info string " + o.name + " set to " + std::to_string(hi)), std::string::npos) << out;
      }
      expected.push_back({o.name, "default " + std::to_string(row->effect == EFFECT_RESIZE_HASH ? lo : hi)});
    } else if (o.type == "check" && row->effect == EFFECT_NONE) {
      bool on = field_after(o.rest, "default") == "true";
      run_uci_command("setoption name " + o.name + " value " + (on ? "false" : "true"));
      expected.push_back({o.name, std::string("default ") + (on ? "false" : "true")});
    } else if (o.type == "string" && row->effect == EFFECT_NONE) {
      run_uci_command("setoption name " + o.name + " value walked.bin");
      expected.push_back({o.name, "default walked.bin"});
    }
  }
  ASSERT_FALSE(expected.empty());
  std::vector<OfferedOption> shown = offered_options();
  for (const auto& [name, text] : expected) {
    bool found = false;
    for (const OfferedOption& o : shown)
      if (o.name == name) {
        found = true;
        EXPECT_EQ(o.rest.rfind(" " + text, 0), 0u) << name << ":" << o.rest;
      }
    EXPECT_TRUE(found) << name;
  }
}

TEST(OptionTable, EachRowFeedsItsOwnSnapshotField) {
  prepare_shell_globals();
  // Distinct values: a row feeding another's field would overwrite it.
  int next = 1000;
  for (const OptionRow& row : option_rows())
    if (row.feeds) row.field.set(engine.settings, next++);
  SearchSnapshot snap = current_snapshot();
  next = 1000;
  for (const OptionRow& row : option_rows())
    if (row.feeds) {
      EXPECT_EQ(snap.*row.feeds, next++) << (row.name ? row.name : "(hidden)");
    }
  engine.settings = engine.default_settings;
}

}  // namespace
