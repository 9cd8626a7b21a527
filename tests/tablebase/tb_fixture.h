// Tests that search or probe with the official 3-4 piece tables loaded.
#pragma once
#include <gtest/gtest.h>
#include <string>
#include "search/search_fixture.h"
#include "tablebase/tablebase.h"
#include "shell/engine.h"

inline std::string shared_tables() { return std::string(RILK_SHARED_DIR) + "/syzygy"; }

// Loads the shared tables for the test and turns tables off afterwards, so
// no other test finds them in use.
class TablesLoaded : public ::testing::Test {
 protected:
  void SetUp() override {
    prepare_search_globals();
    TbInitReport r = load_tablebases(engine.tablebases, shared_tables().c_str());
    ASSERT_EQ(r.found, 35);
    ASSERT_EQ(r.largest, 4);
  }
  void TearDown() override { load_tablebases(engine.tablebases, ""); }
};
