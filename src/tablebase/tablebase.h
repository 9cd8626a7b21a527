// Loading the Syzygy tables through the Fathom library.
#pragma once
#include <cstddef>

// The folder "-tbx" names on this system.
constexpr const char* TB_DEFAULT_PATH = "/usr/local/share/syzygy";

constexpr size_t TB_REPORT_PATH_SIZE = 256;

struct TbInitReport {
  int found;                                 // usable tables (win/draw/loss files)
  int largest;                               // pieces, kings included, of the largest usable table; 0 when none
  int rejected;                              // table files left out as damaged or unreadable
  char first_rejected[TB_REPORT_PATH_SIZE];  // the first of them, for the message
};

// Runs work(arg) in a separate process, true when it ended normally. When
// set, tb_init tries each load there first, so a file that crashes the
// library is found and left out instead of ending the engine.
using TbTrialRunner = bool (*)(void (*work)(void*), void* arg);
extern TbTrialRunner tb_trial_runner;

// Replaces the tables in use by those found on the path list (folders
// separated by ';' or ':'; empty or "<empty>" turns tables off). Files that
// fail the checks are left out; the rest are opened now, so that later probes
// from several search threads only read. Never call it while a search runs.
TbInitReport tb_init(const char* path);
// Pieces of the largest table in use; 0 when tables are off.
int tb_largest();
