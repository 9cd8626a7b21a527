/*
 * Checks the length before copying; a field of 4 bytes takes at most 3 characters.
 */
#include "shell/path_field.h"
#include <cstring>

bool store_path(char* field, int size, const char* text) {
  size_t len = std::strlen(text);
  if (size <= 0 || len >= size_t(size)) return false;
  std::memcpy(field, text, len + 1);
  return true;
}
