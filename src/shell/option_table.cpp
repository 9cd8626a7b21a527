#include "shell/option_table.h"
#include <cctype>
#include "search/records.h"
#include "shell/network_setup.h"
#include "shell/options.h"

namespace {

using S = Settings;
using Snap = SearchSnapshot;

// In the order "uci" lists them; the settings no client names come last.
constexpr OptionRow OPTION_ROWS[] = {
    {.name = "ConfigFilePath",
     .type = OPTION_STRING,
     .field = text_field<&S::config_file>(),
     .busy = "ConfigFilePath not changed while a search runs",
     .effect = EFFECT_READ_CONFIG},
    {.name = "Hash",
     .type = OPTION_SPIN,
     .value = 64,
     .min = 0,
     .max = 32768,
     .field = number_field<&S::hash_mb>(),
     .busy = "Hash not changed while a search runs",
     .effect = EFFECT_RESIZE_HASH},
    {.name = "Threads",
     .type = OPTION_SPIN,
     .value = 1,
     .min = 1,
     .max = MAX_THREADS,
     .field = number_field<&S::threads>(),
     .busy = "Threads not changed while a search runs",
     .effect = EFFECT_SET_THREADS},
    {.name = "Clear_Hash",
     .type = OPTION_BUTTON,
     .busy = "Hash table not cleared while a search runs",
     .effect = EFFECT_CLEAR_HASH},
    // The search threads read the network without locks: it is replaced only between searches.
    {.name = "NN_File",
     .type = OPTION_STRING,
     .text = DEFAULT_NN_FILE,
     .field = text_field<&S::nn_file>(),
     .busy = "NN_file not changed while a search runs",
     .said = "NN_file",
     .said_set = "NN_path",
     .effect = EFFECT_LOAD_NETWORK,
     .shown = SHOWN_IN_USE},
    // Start-up sets the evaluation mode itself, from the switches.
    {.name = "Use_NN_eval",
     .type = OPTION_CHECK,
     .value = 1,
     .max = 1,
     .effect = EFFECT_EVAL_MODE,
     .shown = SHOWN_EVAL_MODE},
    {.name = "OwnBook", .type = OPTION_CHECK, .max = 1, .field = number_field<&S::own_book>()},
    {.name = "OwnBook_File", .type = OPTION_STRING, .field = text_field<&S::own_book_file>()},
    {.name = "OwnBook_Depth",
     .type = OPTION_SPIN,
     .value = 24,
     .max = 60,
     .field = number_field<&S::own_book_depth>()},
    {.name = "OwnBook2_File", .type = OPTION_STRING, .field = text_field<&S::own_book2_file>()},
    {.name = "OwnBook2_Depth", .type = OPTION_SPIN, .max = 60, .field = number_field<&S::own_book2_depth>()},
    {.name = "OwnBook_Variety",
     .type = OPTION_SPIN,
     .value = 25,
     .max = 100,
     .field = number_field<&S::own_book_variety>()},
    // The running search reads the tables: they cannot be replaced under it.
    {.name = "SyzygyPath",
     .type = OPTION_STRING,
     .field = text_field<&S::syzygy_path>(),
     .busy = "SyzygyPath not changed while a search runs",
     .effect = EFFECT_LOAD_TABLES},
    {.name = "SyzygyProbeDepth6",
     .type = OPTION_SPIN,
     .value = 1,
     .min = -5,
     .max = 100,
     .field = number_field<&S::syzygy_probe_depth6>(),
     .feeds = &Snap::syzygy_probe_depth6},
    {.name = "Log", .type = OPTION_CHECK, .max = 1, .field = number_field<&S::log>(), .effect = EFFECT_OPEN_LOG},
    {.name = "Ponder",
     .type = OPTION_CHECK,
     .value = 1,
     .max = 1,
     .field = number_field<&S::ponder>(),
     .feeds = &Snap::ponder},
    {.name = "MultiPV",
     .type = OPTION_SPIN,
     .value = 1,
     .min = 1,
     .max = 255,
     .field = number_field<&S::multipv>(),
     .feeds = &Snap::multipv},
    {.name = "MoveOverhead",
     .type = OPTION_SPIN,
     .value = 50,
     .max = 5000,
     .field = number_field<&S::move_overhead>(),
     .feeds = &Snap::move_overhead},
    {.name = "UCI_LimitStrength",
     .type = OPTION_CHECK,
     .max = 1,
     .field = number_field<&S::limit_strength>(),
     .feeds = &Snap::limit_strength},
    // A fixed range, the one the option accepts, so a value a GUI saved is
    // taken on every start; a strength from "-nps" may lie outside it.
    {.name = "UCI_Elo",
     .type = OPTION_SPIN,
     .value = UCI_ELO_MAX,
     .min = UCI_ELO_MIN,
     .max = UCI_ELO_MAX,
     .field = number_field<&S::uci_elo>(),
     .feeds = &Snap::uci_elo},
    {.name = "Contempt",
     .type = OPTION_SPIN,
     .min = -150,
     .max = 150,
     .field = number_field<&S::contempt>(),
     .feeds = &Snap::contempt},
    {.name = "Selectivity",
     .type = OPTION_SPIN,
     .value = 100,
     .max = 200,
     .field = number_field<&S::selectivity>(),
     .feeds = &Snap::selectivity},

    // The evaluation parameters are rebuilt at the next search; start-up clears it.
    {.value = 1, .field = number_field<&S::params_reload>()},
    // The supervisor loop turns it on.
    {.field = number_field<&S::vary_eval>()},
    {.field = number_field<&S::syzygy_probe_depth>(), .feeds = &Snap::syzygy_probe_depth},
    {.value = 3, .field = number_field<&S::sep_depth>(), .feeds = &Snap::sep_depth},
    {.value = 75, .field = number_field<&S::sep_margin_unit>(), .feeds = &Snap::sep_margin_unit},
    {.value = 3, .field = number_field<&S::nmp_depth>(), .feeds = &Snap::nmp_depth},
    {.value = 3, .field = number_field<&S::fp_depth>(), .feeds = &Snap::fp_depth},
    {.value = 125, .field = number_field<&S::fp_margin_unit>(), .feeds = &Snap::fp_margin_unit},
    {.value = 6, .field = number_field<&S::lmp_depth>(), .feeds = &Snap::lmp_depth},
    {.value = 3, .field = number_field<&S::lmp_count_unit>(), .feeds = &Snap::lmp_count_unit},
    {.value = 3, .field = number_field<&S::lmr_depth>(), .feeds = &Snap::lmr_depth},
};

// Rows the readers of the table can rely on without checking at run time.
constexpr bool rows_are_whole() {
  for (const OptionRow& row : OPTION_ROWS) {
    bool named = row.name != nullptr;
    if (named != (row.type != OPTION_HIDDEN)) return false;
    bool number = row.type == OPTION_SPIN || row.type == OPTION_CHECK || row.type == OPTION_HIDDEN;
    // The snapshot copies numbers, and a string needs its field.
    if (row.feeds && row.field.kind != FIELD_NUMBER) return false;
    if ((row.type == OPTION_STRING) != (row.field.kind == FIELD_TEXT)) return false;
    if (!number && row.field.kind == FIELD_NUMBER) return false;
    // A value cut to the option limit must still be too long for its field, or a cut name could pass.
    if (row.field.kind == FIELD_TEXT && row.field.text_size > OPTION_VALUE_LIMIT) return false;
  }
  return true;
}
static_assert(rows_are_whole());

bool same_name(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  return *a == *b;
}

}  // namespace

std::span<const OptionRow> option_rows() { return OPTION_ROWS; }

const OptionRow* find_option(const char* name) {
  for (const OptionRow& row : OPTION_ROWS)
    if (row.name && same_name(name, row.name)) return &row;
  return nullptr;
}
