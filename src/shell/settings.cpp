/*
 * Builds the built-in settings by zeroing a Settings value and then writing each number and text
 * row into it.
 */
#include "shell/settings.h"
#include "platform/numbers.h"
#include "shell/option_table.h"

Settings builtin_settings() {
  Settings s{};
  for (const OptionRow& row : option_rows()) {
    if (row.field.kind == FIELD_NUMBER) row.field.set(s, row.value);
    if (row.field.kind == FIELD_TEXT) copy_field(row.field.text(s), row.field.text_size, row.text);
  }
  return s;
}
