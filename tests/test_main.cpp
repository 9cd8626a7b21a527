// The test program's entry: every test starts from the state a fresh engine
// process has, whatever the tests before it changed.
#include <gtest/gtest.h>
#include "engine_state.h"

namespace {
class FreshEngineState : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override { reset_engine_state(); }
};
}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new FreshEngineState);
  return RUN_ALL_TESTS();
}
