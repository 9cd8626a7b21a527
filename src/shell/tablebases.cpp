#include "shell/tablebases.h"
#include "shell/output.h"
#include "platform/platform.h"
#include "tablebase/tablebase.h"

void init_tablebases(const char* path) {
  tb_trial_runner = runs_cleanly_in_child;
  TbInitReport r = tb_init(path);
  if (r.rejected > 0)
    print_linef("info string %d damaged or unreadable tablebase files left out, first %s", r.rejected,
                r.first_rejected);
  print_linef("info string found %d tablebases\n", r.found);
}
