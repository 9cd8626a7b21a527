/*
 * Moves standard input into the engine's reader, either by polling between pieces of work or by
 * waiting for a typed line. Both ways use up pending raw bytes before reading more, because the
 * reader ignores a feed while some remain.
 */
#include "shell/input_feed.h"
#include "platform/numbers.h"
#include "platform/platform.h"
#include "shell/engine.h"
#include "shell/input.h"

void read_waiting_input() {
  InputReader* r = &engine.input_reader;
  r->initialised = true;
  if (reader_has_raw(r)) {
    reader_pump(r);
  } else if (!r->at_eof) {
    char chunk[READ_CHUNK];
    int n = stdin_read_available(chunk, READ_CHUNK);
    if (n > 0) reader_feed(r, chunk, n);
    else if (n < 0) r->at_eof = true;  // never poll a closed input again
  }
  // Runs on every call after the end, since a full queue may have held back the last lines
  // earlier.
  if (r->at_eof) reader_finish(r);
}

bool quit_waiting() {
  read_waiting_input();
  return reader_has_queued(&engine.input_reader, "quit");
}

bool console_read_line(char* out, int capacity) {
  char line[LINE_LIMIT + 1];
  InputReader* r = &engine.input_reader;
  for (;;) {
    if (reader_has_raw(r)) reader_pump(r);
    if (r->at_eof) reader_finish(r);
    if (reader_take(r, line)) {
      copy_field(out, capacity, line);
      return true;
    }
    // Tested only after the take fails, so lines already queued are still handed out after the
    // input ends.
    if (r->at_eof) return false;
    // A person is typing: wait for the line without spinning.
    if (!stdin_wait(100)) continue;
    char chunk[READ_CHUNK];
    int n = stdin_read_available(chunk, READ_CHUNK);
    if (n > 0) reader_feed(r, chunk, n);
    else if (n < 0) r->at_eof = true;
  }
}
