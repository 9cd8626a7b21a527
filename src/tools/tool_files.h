// Input and output files of the offline tools, opened with one set of checks.
#pragma once
#include <cstdio>
#include "book/replaced_file.h"

// True when both paths name one file, by name or, for existing files, by inode.
bool tool_paths_same(const char* a, const char* b);

// Opens `in_path` for reading (`in_mode`, "r" or "rb") and creates `out_path`. Refuses an input
// that is not an ordinary file and an output that is the input, or `other_out` when given: writing
// would destroy what is being read. Prints why and returns false with nothing left open.
bool open_tool_files(const char* in_path, const char* in_mode, const char* out_path, const char* other_out, FILE** in,
                     FILE** out);

// The same checks for a tool with `count` outputs, which also must not be one another. Every
// output is written under a temporary name (replaced_file_open) and takes the place of the old
// file only at close_tool_outputs, so nothing is truncated before everything could be opened.
bool open_tool_job(const char* in_path, const char* in_mode, const char* const* out_paths, ReplacedFile* outs,
                   int count, FILE** in);
// Commits every output when `keep` (else discards them all); false, with a message, when one
// could not be written.
bool close_tool_outputs(ReplacedFile* outs, int count, bool keep);
