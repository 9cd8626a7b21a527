// Writing a file that replaces another only once it is whole: the text goes
// to a name beside it, renamed at the end, so a failure never leaves the old
// file emptied or half written.
#pragma once
#include <cstdio>

// Room for the paths the tools are given; a longer path is refused, never cut.
constexpr int REPLACED_PATH_MAX = 4096;

struct ReplacedFile {
  FILE* f;  // null while nothing is open
  char path[REPLACED_PATH_MAX + 1];
  char part[REPLACED_PATH_MAX + 8];
};

// Creates "<path>.part" for writing in `mode` ("w" or "wb"); false when it
// cannot be made or the path is too long. Nothing at `path` is touched.
bool replaced_file_open(ReplacedFile* r, const char* path, const char* mode);
// Closes the file and renames it to its path; false on a write error, when
// the partial file is removed and the old file stays as it was.
bool replaced_file_commit(ReplacedFile* r);
// Closes and removes the partial file; the old file stays.
void replaced_file_discard(ReplacedFile* r);
