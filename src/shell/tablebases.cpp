#include "shell/tablebases.h"
#include "shell/output.h"
#include "tablebase/tablebase.h"

void init_tablebases(const char* path) {
  TbInitReport r = tb_init(path);
  if (r.rejected > 0)
    print_linef("info string %d damaged or unreadable tablebase files left out, first %s", r.rejected,
                r.first_rejected);
  print_linef("info string found %d tablebases\n", r.found);
}
