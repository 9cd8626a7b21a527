/*
 * Connects the tablebase loader to the platform's child processes and prints what a load found or
 * left out. init_tablebases installs the host callbacks before load_tablebases runs, because the
 * loader takes them from the state it is given.
 */
#include "shell/tablebases.h"
#include "services/output.h"
#include "platform/platform.h"
#include "tablebase/tablebase.h"
#include "shell/engine.h"

namespace {

TbTrialResult trial_in_child(TbTrialWork work, void* arg, int step_limit_ms, const char* scratch_folder) {
  ChildResult r = run_in_child(work, arg, step_limit_ms, scratch_folder);
  // An end that is neither clean, died nor stalled counts as a trial that did not run.
  TbTrialEnd end = r.end == CHILD_CLEAN     ? TB_TRIAL_CLEAN
                   : r.end == CHILD_DIED    ? TB_TRIAL_CRASHED
                   : r.end == CHILD_STALLED ? TB_TRIAL_STALLED
                                            : TB_TRIAL_NOT_RUN;
  return {end, r.last_mark};
}

}  // namespace

TbHost tablebase_host() { return {trial_in_child, run_with_stderr_discarded}; }

void init_tablebases(const char* path) {
  engine.tablebases.host = tablebase_host();
  TbInitReport r = load_tablebases(engine.tablebases, path);
  if (r.stalled > 0)
    print_linef("info string %d tablebase files left out as they did not open within %d seconds, first %s", r.stalled,
                TB_OPEN_LIMIT_MS / 1000, r.first_stalled);
  if (r.rejected > 0)
    print_linef("info string %d damaged or unreadable tablebase files left out, first %s", r.rejected,
                r.first_rejected);
  print_linef("info string found %d tablebases\n", r.found);
}
