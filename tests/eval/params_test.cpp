// The parameter table: order, defaults, handles and the params.txt reader.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>
#include "board/see.h"
#include "hce_test_support.h"

namespace {

struct Expected {
  int index;
  const char* name;
  int mg, eg;
};

// Values read off the published table, spread over every group.
constexpr Expected SPOT_CHECKS[] = {
    {0, "mtl_pawn", 100, 100},
    {4, "mtl_queen", 1117, 1201},
    {9, "pawn_doubled", -5, -8},
    {10, "ppawn_base", -17, 22},
    {15, "ppawn_base", 115, 157},
    {35, "ppawn_fkdist", -26, -54},
    {36, "ppawn_ekdist", -57, -52},
    {52, "candidate_passer", 0, 45},
    {64, "knight_mobility", 30, 4},
    {65, "knight_trapped", -10, -10},
    {79, "bishop_mobility", 28, 24},
    {83, "bishop_outpost_atk", 2, 6},
    {95, "rook_mobility", 15, 45},
    {99, "rook_7th", 0, 24},
    {117, "queen_mobility", 36, 26},
    {119, "pawn_shield", 25, -17},
    {121, "king_danger1", -190, 8},
    {131, "pinned_piece", -46, -75},
    {133, "stm_bonus", 21, 17},
    {134, "ttune", 0, 0},
    {165, "ttune", 0, 0},
    {166, "PST_P1", 0, 0},
    {166 + 12, "PST_P1", -24, 18},
    {166 + 45, "PST_P1", 46, 5},
    {166 + 48, "PST_P1", 28, 34},
    {230, "PST_CP", INT16_MIN, 0},
    {294, "PST_DP", INT16_MIN, 0},
    {358, "PST_N1", INT16_MIN, 0},
    {614 + 4, "PST_K", -18, -49},
    {614 + 7, "PST_K", 1, -87},
    {614 + 63, "PST_K", -13, -46},
    {614 + 56, "PST_K", 0, 0},
    {678, "PST_P2", 0, 0},
    {934, "PST_Q2", INT16_MIN, 0},
    {997, "PST_Q2", INT16_MIN, 0},
};

void write_file(const std::string& text) {
  std::ofstream f("params.txt", std::ios::binary);
  f << text;
}

// Every line of a complete set in table order, with the values shifted.
std::string full_set(const std::vector<EvalParam>& base, int shift) {
  std::string out;
  char line[96];
  for (const EvalParam& p : base) {
    std::snprintf(line, sizeof line, "fset(\"%s\", %d, %d)\n", p.name, int(p.mg) + shift, int(p.eg) - shift);
    out += line;
  }
  return out;
}

class Params : public testing::Test {
 protected:
  void SetUp() override {
    init_for_tests();
    ScopedTempDir dir;
    init_eval_params(table.get());
    defaults = snapshot();
  }
  std::vector<EvalParam> snapshot() {
    return std::vector<EvalParam>(table->entries, table->entries + PARAM_TABLE_SIZE);
  }
  // Loads the text as params.txt in a private directory; returns the printed output.
  std::string load(const std::string& text) {
    ScopedTempDir dir;
    write_file(text);
    testing::internal::CaptureStdout();
    init_eval_params(table.get());
    return testing::internal::GetCapturedStdout();
  }
  // A table of the test's own.
  std::unique_ptr<ParamTable> table = std::make_unique<ParamTable>();
  // Entries that differ from the defaults.
  std::vector<int> changed() {
    std::vector<int> out;
    for (int i = 0; i < PARAM_TABLE_SIZE; i++)
      if (table->entries[i].packed != defaults[i].packed || table->entries[i].mg != defaults[i].mg ||
          table->entries[i].eg != defaults[i].eg)
        out.push_back(i);
    return out;
  }
  std::vector<EvalParam> defaults;
};

TEST_F(Params, DefaultTableWithoutFile) {
  EXPECT_EQ(load(""), "");  // an empty file changes nothing
  ScopedTempDir dir;
  testing::internal::CaptureStdout();
  init_eval_params(table.get());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // names line up, no file, no message
  ASSERT_EQ(table->count, 998);
  for (const Expected& e : SPOT_CHECKS) {
    SCOPED_TRACE(e.index);
    EXPECT_STREQ(table->entries[e.index].name, e.name);
    if (e.mg != INT16_MIN) {
      EXPECT_EQ(table->entries[e.index].mg, e.mg);
      EXPECT_EQ(table->entries[e.index].eg, e.eg);
    }
  }
  for (int i = 0; i < PARAM_TABLE_SIZE; i++) {
    const EvalParam& p = table->entries[i];
    EXPECT_EQ(sp_mg(p.packed), int(p.mg)) << i;
    EXPECT_EQ(sp_eg(p.packed), int(p.eg)) << i;
  }
  for (int s = 0; s < 32; s++) EXPECT_EQ(table->handles.pst[PST_K][(s / 4) * 8 + s % 4]->mg, 0) << s;
  const int16_t see_values[7] = {0, 100, 350, 350, 550, 1075, 9000};
  for (int t = 0; t < 7; t++) EXPECT_EQ(see_piece_value[t], see_values[t]);
}

TEST_F(Params, HandlesPointAtTheirEntriesAndSurviveReinit) {
  const ParamHandles& h = table->handles;
  EXPECT_EQ(h.mtl[PAWN], &table->entries[0]);
  EXPECT_EQ(h.mtl[QUEEN], &table->entries[4]);
  EXPECT_EQ(h.ppawn_base[0], &table->entries[10]);
  EXPECT_EQ(h.ppawn_ekdist[7], &table->entries[43]);
  EXPECT_EQ(h.knight_outpost, &table->entries[66]);
  EXPECT_EQ(h.queen_mobility[17], &table->entries[117]);
  EXPECT_EQ(h.stm_bonus, &table->entries[133]);
  EXPECT_EQ(h.ttune[31], &table->entries[165]);
  for (int t = 0; t < PST_TABLES; t++) {
    EXPECT_EQ(h.pst[t][0], &table->entries[166 + 64 * t]) << t;
    EXPECT_EQ(h.pst[t][63], &table->entries[166 + 64 * t + 63]) << t;
  }
  ParamHandles before = h;
  load("fset(\"mtl_pawn\", 90, 110)\n");
  EXPECT_EQ(std::memcmp(&before, &h, sizeof h), 0);
}

TEST_F(Params, SingleLineChangesOneEntry) {
  const char* forms[] = {
      "fset(\"mtl_pawn\", 90, 110)\n",
      "mtl_pawn, 90, 110\n",
      "(mtl_pawn)(90)(110)",  // no newline at the end
      "\"mtl_pawn\",90,110\r\n",
      "  fset(\"mtl_pawn\",   90,110)\n",
      "my_long_prefix_of_forty_characters_fset(\"mtl_pawn\", 90, 110)\n",  // fset found past 31 characters
      "mtl_pawn,\f90,\v110\n",                                             // any blank before a number is skipped
  };
  for (const char* text : forms) {
    SCOPED_TRACE(text);
    EXPECT_EQ(load(text), "");
    EXPECT_EQ(changed(), std::vector<int>{0});
    EXPECT_EQ(table->entries[0].mg, 90);
    EXPECT_EQ(table->entries[0].eg, 110);
    EXPECT_EQ(table->entries[0].packed, make_sp(90, 110));
  }
}

TEST_F(Params, NameOutOfOrderStoresAtTheCursor) {
  std::string out = load("fset(\"mtl_pawn\", 100, 100)\nfset(\"mtl_bishop\", 301, 302)\n");
  EXPECT_EQ(out, "error mtl_bishop  mtl_knight\n");
  EXPECT_EQ(table->entries[1].mg, 301);
  EXPECT_EQ(table->entries[1].eg, 302);
  EXPECT_EQ(table->entries[2].mg, 365);  // mtl_bishop keeps its default
  EXPECT_EQ(changed(), std::vector<int>{1});
}

TEST_F(Params, LastOfTwoSetsWins) {
  std::string text = full_set(defaults, 3) + full_set(defaults, 5);
  EXPECT_EQ(load(text), "");
  for (int i = 0; i < PARAM_TABLE_SIZE; i++) {
    EXPECT_EQ(table->entries[i].mg, defaults[i].mg + 5) << i;
    EXPECT_EQ(table->entries[i].eg, defaults[i].eg - 5) << i;
  }
}

TEST_F(Params, ReinitRereadsTheFile) {
  ScopedTempDir dir;
  write_file("mtl_pawn, 90, 110\n");
  init_eval_params(table.get());
  EXPECT_EQ(table->entries[0].mg, 90);
  write_file("mtl_pawn, 80, 120\n");
  init_eval_params(table.get());
  EXPECT_EQ(table->entries[0].mg, 80);
  std::remove("params.txt");
  init_eval_params(table.get());
  EXPECT_EQ(table->entries[0].mg, 100);
}

TEST_F(Params, HostileLinesNeverReachPastTheTable) {
  // Lines without a name or both numbers are skipped and do not move the cursor.
  std::string skipped = "\n\nmtl_pawn\nfset(\"mtl_pawn\")\n,,,\nfset\n";
  EXPECT_EQ(load(skipped + "mtl_pawn, 1, 2\n" + "mtl_knight, 3\n" + "mtl_knight, 4, 5\n"), "");
  EXPECT_EQ(changed(), (std::vector<int>{0, 1}));
  EXPECT_EQ(table->entries[1].mg, 4);

  // A file that does not start with mtl_pawn finds the cursor past the end.
  std::string out = load("mtl_knight, 1, 1\nmtl_bishop, 1, 1\n");
  EXPECT_TRUE(changed().empty());
  EXPECT_NE(out.find("error mtl_knight"), std::string::npos);

  // Far more lines than entries: the rest is refused, the table stays whole.
  std::string many = full_set(defaults, 1);
  for (int i = 0; i < 300; i++) many += "ttune, 7, 7\n";
  load(many);
  EXPECT_EQ(table->count, 998);
  EXPECT_EQ(table->entries[997].mg, defaults[997].mg + 1);

  // Over-long lines, huge numbers, binary bytes and long names.
  std::string junk(5000, 'x');
  std::string longname(200, 'n');
  std::string bin("\x01\xff\x7f(\x80\"", 6);
  out = load("mtl_pawn, 99999999999999999999, -99999999999999\n" + junk + "\n" + longname + ", 5, 5\n" + bin + "\n" +
             std::string(300, ',') + "mtl_knight, 7, 7\n");
  EXPECT_EQ(table->entries[0].mg, 32767);
  EXPECT_EQ(table->entries[0].eg, -32768);
  EXPECT_EQ(sp_mg(table->entries[0].packed), 32767);
  EXPECT_EQ(sp_eg(table->entries[0].packed), -32768);
  // The long name (cut to 31) lands on mtl_knight with a message; the tail of the
  // over-long comma line, which names mtl_knight again, is dropped, not read as a line.
  EXPECT_EQ(std::string(table->entries[1].name), "mtl_knight");
  EXPECT_EQ(table->entries[1].mg, 5);
  EXPECT_NE(out.find("error nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn  mtl_knight"), std::string::npos);
}

}  // namespace
