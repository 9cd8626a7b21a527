/*
 * Output goes to the side file through `f` until a commit or discard ends it. Both clear `f`, so a
 * repeated call touches no file.
 */
#include "book/replaced_file.h"
#include <cstring>

bool replaced_file_open(ReplacedFile* r, const char* path, const char* mode) {
  r->f = nullptr;
  r->path[0] = r->part[0] = 0;
  if (std::strlen(path) > size_t(REPLACED_PATH_MAX)) return false;
  std::strcpy(r->path, path);
  std::snprintf(r->part, sizeof r->part, "%s.part", path);
  r->f = std::fopen(r->part, mode);
  return r->f != nullptr;
}

bool replaced_file_commit(ReplacedFile* r) {
  if (!r->f) return false;
  bool ok = std::ferror(r->f) == 0;
  // Closing flushes buffered text, so a write error may first show here.
  ok = std::fclose(r->f) == 0 && ok;
  r->f = nullptr;
  if (ok && std::rename(r->part, r->path) == 0) return true;
  std::remove(r->part);
  return false;
}

void replaced_file_discard(ReplacedFile* r) {
  if (!r->f) return;
  std::fclose(r->f);
  r->f = nullptr;
  std::remove(r->part);
}
