/*
 * Prints the help list and the version line through the shared output functions. The text lives in
 * one constant table that print_usage walks in order, so the order of the rows is the order on
 * screen. The table is separate from the switch parser and has to be kept in step with it by hand.
 */
#include "app/usage.h"
#include "services/output.h"
#include "shell/uci.h"

namespace {

struct SwitchHelp {
  const char* form;
  const char* meaning;
};

// Adding a row does not make a switch work: read_switches compares its own strings. The ranges are
// plain text too, so a changed clamp for -hash or -threads needs a changed row here. Some accepted
// switches, such as -numa and -tbx, have no row.
constexpr SwitchHelp SWITCHES[] = {
    {"-h, --help", "print this list and exit"},
    {"--version", "print the name and version and exit"},
    {"-uci", "speak UCI on standard input and output (the default)"},
    {"-c", "console mode, for a person at a terminal"},
    {"-use_hce", "use the hand-crafted evaluation"},
    {"-use_nn", "use the neural-network evaluation (the default)"},
    {"-hash MB", "transposition table size in megabytes (0..32768)"},
    {"-threads N", "search threads (1..160)"},
    {"-cfg FILE", "read options from a file of \"Name = value\" lines"},
    {"-book FILE", "Polyglot opening book"},
    {"-tbpath PATHS", "Syzygy tablebase folders"},
    {"-log", "write a copy of the output to rilk.log"},
    {"-quiet", "no log and no search progress lines"},
    {"-noise SECONDS", "print search progress only after this much time"},
    {"-d DEPTH", "fixed search depth (for the tools)"},
    {"-t SECONDS", "fixed time per move (for the tools)"},
    {"-n NODES", "fixed node budget per move (for the tools)"},
    {"-nps RATE", "limit the strength to this node rate per thread"},
    {"-bench", "search the benchmark positions and report the speed"},
    {"-pbench", "benchmark of 10 positions searched from the main thread"},
    {"-anepd FILE", "analyse the positions of an EPD file (output with -o)"},
    {"-scan_pgn1..4 FILE", "turn PGN games into scored EPD positions (output with -o)"},
    {"-mkbook FILE", "build the Polyglot book tmp_book.bin from PGN games"},
    {"-mktune1 FILE, -mktune2 FILE", "write tuning files from EPD positions (output with -o)"},
    {"-mktune2nn FILE", "as -mktune2, searching with the network instead of the hand-crafted evaluation"},
    {"-o FILE", "output file of the tools"},
};

}  // namespace

void print_usage() {
  print_line("usage: rilk [switches]");
  // The form is padded to 30 columns so that the meanings line up. The longest form now has 28
  // characters; one above 30 would push its meaning to the right.
  for (const SwitchHelp& s : SWITCHES) print_linef("  %-30s %s", s.form, s.meaning);
}

void print_version() { print_line(ENGINE_NAME); }
