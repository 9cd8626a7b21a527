// Input and output files of the offline tools, opened with one set of checks.
#pragma once
#include <cstdio>

// Opens `in_path` for reading (`in_mode`, "r" or "rb") and creates `out_path`. Refuses an input
// that is not an ordinary file and an output that is the input, or `other_out` when given: writing
// would destroy what is being read. Prints why and returns false with nothing left open.
bool open_tool_files(const char* in_path, const char* in_mode, const char* out_path, const char* other_out, FILE** in,
                     FILE** out);
