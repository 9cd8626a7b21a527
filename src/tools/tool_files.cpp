/*
 * Opens a tool's input and outputs together or not at all, after checking that no output is the
 * input. One opener creates its single output directly; the other checks all paths first, then
 * opens replacement files that the closing function commits or discards. The input stays the
 * caller's to close.
 */
#include "tools/tool_files.h"
#include <cstring>
#include "platform/input_file.h"
#include "services/output.h"
#include "platform/platform.h"

namespace {

// No output that is the input: false with a message otherwise. Whether the
// input can be read is found when it is opened.
bool input_fits(const char* in_path, const char* const* out_paths, int count) {
  for (int i = 0; i < count; ++i) {
    if (tool_paths_same(in_path, out_paths[i])) {
      print_linef("output file %s is the input file: nothing done", out_paths[i]);
      return false;
    }
  }
  return true;
}

FILE* open_input(const char* in_path, const char* in_mode) {
  InputFileStatus status;
  FILE* in = open_input_file(in_path, in_mode, INPUT_FILE_ANY_SIZE, &status);
  if (!in) print_linef("can't read %s: %s", in_path, input_file_reason(status));
  return in;
}

}  // namespace

// A null path matches nothing, and the short circuit keeps null away from strcmp.
bool tool_paths_same(const char* a, const char* b) { return a && b && (same_file(a, b) || std::strcmp(a, b) == 0); }

bool open_tool_files(const char* in_path, const char* in_mode, const char* out_path, const char* other_out, FILE** in,
                     FILE** out) {
  *in = *out = nullptr;
  const char* outs[] = {out_path, other_out};
  if (!input_fits(in_path, outs, other_out ? 2 : 1)) return false;
  // Opened before the output, because mode "w" truncates: an unreadable input leaves the old
  // output intact.
  if (!(*in = open_input(in_path, in_mode))) return false;
  *out = std::fopen(out_path, "w");
  if (!*out) {
    print_linef("can't create %s", out_path);
    std::fclose(*in);
    *in = nullptr;
    return false;
  }
  return true;
}

bool open_tool_job(const char* in_path, const char* in_mode, const char* const* out_paths, ReplacedFile* outs,
                   int count, FILE** in) {
  *in = nullptr;
  for (int i = 0; i < count; ++i) outs[i].f = nullptr;
  if (!input_fits(in_path, out_paths, count)) return false;
  for (int i = 0; i < count; ++i) {
    // Found now, not when the finished file could not take its place.
    if (file_exists(out_paths[i]) && !is_regular_file(out_paths[i])) {
      print_linef("can't create %s: not an ordinary file", out_paths[i]);
      return false;
    }
    // Compares each pair once: with three outputs, 1 with 0, then 2 with 0 and 1.
    for (int j = 0; j < i; ++j) {
      if (tool_paths_same(out_paths[i], out_paths[j])) {
        print_linef("output file %s is also %s: nothing done", out_paths[j], out_paths[i]);
        return false;
      }
    }
  }
  if (!(*in = open_input(in_path, in_mode))) return false;
  for (int i = 0; i < count; ++i) {
    if (!replaced_file_open(&outs[i], out_paths[i], "w")) {
      print_linef("can't create %s", out_paths[i]);
      // Only the first i outputs are open here: when the third fails, i is 2 and outputs 0 and 1
      // are discarded.
      close_tool_outputs(outs, i, false);
      std::fclose(*in);
      *in = nullptr;
      return false;
    }
  }
  return true;
}

bool close_tool_outputs(ReplacedFile* outs, int count, bool keep) {
  bool ok = true;
  for (int i = 0; i < count; ++i) {
    if (!keep) {
      replaced_file_discard(&outs[i]);
    } else if (!replaced_file_commit(&outs[i])) {
      print_linef("error writing %s", outs[i].path);
      // The loop goes on, so later outputs are still committed; earlier ones are not rolled back.
      ok = false;
    }
  }
  return ok;
}
