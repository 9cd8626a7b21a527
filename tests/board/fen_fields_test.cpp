// The four position fields of a FEN, checked as text before a set-up reads them.
#include <gtest/gtest.h>
#include <string>
#include "board/fen_fields.h"
#include "board/types.h"

namespace {

TEST(FenFields, WellFormedFieldsPassAndEachFaultIsNamed) {
  struct Case {
    std::string text;
    const char* fault;  // part of the reason; null: well formed
  } cases[] = {
      {START_FEN, nullptr},
      {std::string(START_FEN) + " 0 1 bm e4;", nullptr},  // what follows the four fields is not looked at
      {"8/8/8/8/8/8/8/8 w - -", nullptr},                 // a sound position is another question
      {"  4k3/8/8/8/8/8/8/4K2R   b  K  e3", nullptr},     // runs of spaces separate fields
      {"4k3/8/8/8/8/8/8/4K3 w -", "fewer than four fields"},
      {"", "fewer than four fields"},
      {"4k3/8/8/8/8/8/4K3 w - -", "placement"},      // seven ranks
      {"4k3/8/8/8/8/8/8/8/4K3 w - -", "placement"},  // nine
      {"4k4/8/8/8/8/8/8/4K3 w - -", "placement"},    // nine squares in a rank
      {"4k2/8/8/8/8/8/8/4K3 w - -", "placement"},    // seven
      {"4k3/8/8/8/8/8/8/4X3 w - -", "placement"},    // no such piece
      {"4k3/8/8/8/8/8/8/4K3/ w - -", "placement"},   // a trailing rank separator
      {"4k3/8/8/8/8/8/8/4K3 W - -", "side to move"},
      {"4k3/8/8/8/8/8/8/4K3 white - -", "side to move"},
      {"4k3/8/8/8/8/8/8/4K3 w id \"x\";", "castling"},  // three fields and an operation
      {"4k3/8/8/8/8/8/8/4K3 w KK -", "castling"},
      {"4k3/8/8/8/8/8/8/4K3 w KQkqK -", "castling"},
      {"4k3/8/8/8/8/8/8/4K3 w -- -", "castling"},
      {"4k3/8/8/8/8/8/8/4K3 w - e4", "en-passant"},
      {"4k3/8/8/8/8/8/8/4K3 w - i3", "en-passant"},
      {"4k3/8/8/8/8/8/8/4K3 w - e", "en-passant"},
      {"4k3/8/8/8/8/8/8/4K3 b - e3", nullptr},
  };
  for (const Case& c : cases) {
    const char* fault = fen_fields_fault(c.text.c_str());
    if (!c.fault) {
      EXPECT_EQ(fault, nullptr) << c.text << ": " << fault;
    } else {
      ASSERT_NE(fault, nullptr) << c.text;
      EXPECT_NE(std::string(fault).find(c.fault), std::string::npos) << c.text << ": " << fault;
    }
  }
}

}  // namespace
