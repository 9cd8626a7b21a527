// The trial load before the tables are used: a table the library stalls on
// is left out by name, the load is tried again without it, and the rest is used.
#include <gtest/gtest.h>
#include <string>
#include "search/tb_search.h"
#include "platform/platform.h"
#include "shell/tablebases.h"
#include "tablebase/tb_fixture.h"
#include "shell/engine.h"

namespace {

// The trial runner of the program, except that the library "hangs" on the
// step named here during the first trial.
struct StallPlan {
  int step;
  int trials = 0;
  TbTrialWork work = nullptr;
  void* arg = nullptr;
  ChildMark mark = nullptr;
  void* mark_context = nullptr;
};
StallPlan stall_plan;

void stalling_step(void* context, int step) {
  StallPlan& p = *static_cast<StallPlan*>(context);
  p.mark(p.mark_context, step);
  while (p.trials == 1 && step == p.step) sleep_ms(10);
}

void stalling_work(void* arg, ChildMark mark, void* context) {
  StallPlan& p = *static_cast<StallPlan*>(arg);
  p.mark = mark;
  p.mark_context = context;
  p.work(p.arg, stalling_step, &p);
}

TbTrialResult stalling_trial(TbTrialWork work, void* arg, int, const char* scratch_folder) {
  stall_plan.trials++;
  stall_plan.work = work;
  stall_plan.arg = arg;
  constexpr int TEST_STEP_LIMIT_MS = 300;
  ChildResult r = run_in_child(stalling_work, &stall_plan, TEST_STEP_LIMIT_MS, scratch_folder);
  TbTrialEnd end = r.end == CHILD_CLEAN     ? TB_TRIAL_CLEAN
                   : r.end == CHILD_STALLED ? TB_TRIAL_STALLED
                                            : TB_TRIAL_CRASHED;
  return {end, r.last_mark};
}

TEST(TablesTrial, ATableThatStallsTheLoadIsLeftOutByName) {
  prepare_search_globals();
  // Smallest tables open first: step 2 is KNvK's win/draw/loss file.
  stall_plan = StallPlan{2};
  engine.tablebases.host = tablebase_host();
  engine.tablebases.host.run_trial = stalling_trial;
  TbInitReport r = load_tablebases(engine.tablebases, shared_tables().c_str());
  engine.tablebases.host = {};
  EXPECT_EQ(stall_plan.trials, 2);
  EXPECT_EQ(r.stalled, 1);
  EXPECT_EQ(r.rejected, 1);
  EXPECT_EQ(std::string(r.first_stalled), shared_tables() + "/KNvK.rtbw");
  EXPECT_EQ(std::string(r.first_rejected), shared_tables() + "/KNvK.rtbw");
  EXPECT_EQ(r.found, 34);
  set_from_fen(&engine.search.game_td->pos, "8/8/8/4k3/8/8/8/3QK3 w - -");
  EXPECT_EQ(search_tb_probe(&engine.search.game_td->pos, 10), WDL_WIN);
  set_from_fen(&engine.search.game_td->pos, "8/8/8/4k3/8/8/8/3NK3 w - -");
  EXPECT_EQ(search_tb_probe(&engine.search.game_td->pos, 10), WDL_NONE);
  load_tablebases(engine.tablebases, "");
}

}  // namespace
