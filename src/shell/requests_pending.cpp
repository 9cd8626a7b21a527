// Stand-in until the search exists: a requested search is refused openly,
// never faked.
#include "search/records.h"
#include "shell/output.h"
#include "shell/requests.h"

void time_check() {}

void start_requested_search() {
  print_line("info string search not available");
  search_control.stop = 0;
  search_control.state = STATE_IDLE;
}

void report_finished_search() {
  search_control.stop = 0;
  search_control.state = STATE_IDLE;
}
