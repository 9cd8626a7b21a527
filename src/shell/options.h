// Setting one option by name, and the configuration file of name = value lines.
#pragma once
#include <cstdint>

constexpr int OPTION_NAME_LIMIT = 100;
constexpr int OPTION_VALUE_LIMIT = 200;
// How deep configuration files may name further configuration files.
constexpr int CONFIG_NESTING_LIMIT = 8;
// Far more option lines than any configuration has.
constexpr int64_t CONFIG_FILE_MAX_BYTES = int64_t(1) << 20;

void apply_option(const char* name, const char* value);
// 1 when the file named by Settings.config_file was read, 0 otherwise.
int load_config_file();
