// Opening a file the engine reads by name. Only ordinary files are read: a
// pipe blocks the open, a device such as /dev/zero reads without end, and a
// folder reads as nothing. Every layer may include this; it includes nothing
// of the engine.
#pragma once
#include <cstdint>
#include <cstdio>

enum InputFileStatus : uint8_t {
  INPUT_FILE_OK,
  INPUT_FILE_MISSING,       // no file of that name
  INPUT_FILE_NOT_ORDINARY,  // a pipe, device, socket or folder
  INPUT_FILE_TOO_LARGE,     // above the size the caller reads
  INPUT_FILE_UNREADABLE,    // there, but it cannot be opened (permissions, ...)
};

// For readers that stream a file of any length.
constexpr int64_t INPUT_FILE_ANY_SIZE = INT64_MAX;

// Opens `path` for reading with `mode` ("r" or "rb") when it is an ordinary
// file of at most `max_bytes`; otherwise null, with the reason in `status`
// (when given). Never waits on a pipe.
FILE* open_input_file(const char* path, const char* mode, int64_t max_bytes, InputFileStatus* status = nullptr);

// A few words on why a file was not read, for a message that also names it.
const char* input_file_reason(InputFileStatus status);
