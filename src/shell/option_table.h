// The engine's options, one row each: what "uci" offers, what "setoption" and
// configuration files accept, the built-in defaults and what a search copies.
// Adding an option is a row here and its field in Settings.
#pragma once
#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>
#include "search/snapshot.h"
#include "shell/settings.h"

enum OptionType : uint8_t {
  OPTION_SPIN,    // a number in min..max
  OPTION_CHECK,   // 1 when the value holds "true", else 0
  OPTION_BUTTON,  // an action without a value
  OPTION_STRING,  // a file name or a path list, taken whole or not at all
  OPTION_HIDDEN,  // a setting no client names: its default, the console and start-up set it
};

// What applying an option does beyond storing its value.
enum OptionEffect : uint8_t {
  EFFECT_NONE,
  EFFECT_READ_CONFIG,   // reads the configuration file it names
  EFFECT_RESIZE_HASH,   // gives the transposition table its new size
  EFFECT_SET_THREADS,   // the thread count of the next search
  EFFECT_CLEAR_HASH,    // empties the transposition table
  EFFECT_LOAD_NETWORK,  // loads the network file it names
  EFFECT_EVAL_MODE,     // network or hand-crafted evaluation (kept outside Settings)
  EFFECT_OPEN_LOG,      // opens the log file when turned on
  EFFECT_LOAD_TABLES,   // loads the endgame tables on the path list
};

// Where "uci" reads the default it offers.
enum OptionShown : uint8_t {
  SHOWN_DEFAULTS,   // DefaultSettings, which follows every "setoption"
  SHOWN_IN_USE,     // Settings: the network file in use, put back when a load fails
  SHOWN_EVAL_MODE,  // the evaluation in use
};

enum FieldKind : uint8_t { FIELD_NONE, FIELD_NUMBER, FIELD_TEXT };

// Reaches one field of a Settings record: a number of either width, or a text.
struct SettingsField {
  FieldKind kind = FIELD_NONE;
  int (*get)(const Settings&) = nullptr;
  void (*set)(Settings&, int) = nullptr;
  char* (*text)(Settings&) = nullptr;
  int text_size = 0;
};

template <auto FIELD>
constexpr SettingsField number_field() {
  using Number = std::remove_cvref_t<decltype(std::declval<Settings&>().*FIELD)>;
  return {FIELD_NUMBER, [](const Settings& s) { return int(s.*FIELD); },
          [](Settings& s, int v) { s.*FIELD = Number(v); }};
}

template <auto FIELD>
constexpr SettingsField text_field() {
  return {FIELD_TEXT, nullptr, nullptr, [](Settings& s) -> char* { return s.*FIELD; },
          int(sizeof(std::declval<Settings&>().*FIELD))};
}

struct OptionRow {
  // As "uci" prints it; "setoption" and configuration files match it whatever the case.
  const char* name = nullptr;
  OptionType type = OPTION_HIDDEN;
  int value = 0;  // built-in default of a number or a check
  int min = 0;
  int max = 0;
  const char* text = "";  // built-in default of a string
  SettingsField field{};  // empty for a button and for the evaluation mode
  // The snapshot field a search reads it from; nullptr when a search does not.
  int16_t SearchSnapshot::*feeds = nullptr;
  // The line that refuses it while a search runs; nullptr: applied then too.
  const char* busy = nullptr;
  // A string's name in its own lines, where it is not `name`: the refusal of
  // an over-long value, and the line that confirms it.
  const char* said = nullptr;
  const char* said_set = nullptr;
  OptionEffect effect = EFFECT_NONE;
  OptionShown shown = SHOWN_DEFAULTS;
};

std::span<const OptionRow> option_rows();
// The row a client's name means, whatever the case; nullptr for no option.
const OptionRow* find_option(const char* name);
