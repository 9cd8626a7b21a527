#include "tools/tool_files.h"
#include <cstring>
#include "shell/output.h"
#include "platform/input_file.h"
#include "shell/platform.h"

namespace {

bool is_input(const char* in_path, const char* out_path) {
  return out_path && (same_file(in_path, out_path) || std::strcmp(in_path, out_path) == 0);
}

}  // namespace

bool open_tool_files(const char* in_path, const char* in_mode, const char* out_path, const char* other_out, FILE** in,
                     FILE** out) {
  *in = *out = nullptr;
  if (is_input(in_path, out_path) || is_input(in_path, other_out)) {
    print_linef("output file %s is the input file: nothing done", out_path);
    return false;
  }
  InputFileStatus status;
  *in = open_input_file(in_path, in_mode, INPUT_FILE_ANY_SIZE, &status);
  if (!*in) {
    print_linef("can't read %s: %s", in_path, input_file_reason(status));
    return false;
  }
  *out = std::fopen(out_path, "w");
  if (!*out) {
    print_linef("can't create %s", out_path);
    std::fclose(*in);
    *in = nullptr;
    return false;
  }
  return true;
}
