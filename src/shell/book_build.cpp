#include "shell/book_build.h"
#include <cstdio>
#include <memory>
#include <new>
#include "book/book_builder.h"
#include "book/pgn_reader.h"
#include "services/output.h"
#include "platform/input_file.h"

namespace {

constexpr int PROGRESS_GAMES = 1024;

// Progress and totals go straight to the terminal: the dots share one line.
void print_raw(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

}  // namespace

int build_book(const char* pgn_path, uint32_t node_limit) {
  // Only an ordinary file: a device or directory could read without end.
  InputFileStatus status;
  FILE* pgn = open_input_file(pgn_path, "r", INPUT_FILE_ANY_SIZE, &status);
  if (!pgn) {
    print_linef("cannot read PGN file '%s' (%s): no book written", pgn_path, input_file_reason(status));
    return 1;
  }
  // The list heads alone take 64 KB: on the heap, not the main loop's stack.
  std::unique_ptr<BookBuilder> held(new (std::nothrow) BookBuilder());
  if (!held || !book_builder_init(held.get(), node_limit)) {
    std::fclose(pgn);
    print_line("not enough memory to build a book");
    return 1;
  }
  BookBuilder& builder = *held;
  print_linef(" Creating file %s from games in %s", BOOK_OUTPUT_FILE, pgn_path);
  PgnReader reader;
  pgn_reader_start(&reader, pgn);
  for (int step; (step = book_builder_step(&builder, &reader)) != BOOK_STEP_DONE;)
    if (step == BOOK_STEP_GAME && builder.games % PROGRESS_GAMES == 0) print_raw(".");
  bool read_error = reader.read_error;
  std::fclose(pgn);

  int code = 0;
  if (builder.status != BUILD_OK || read_error) {
    const char* why = builder.status == BUILD_NODE_LIMIT      ? "more positions than the builder may hold"
                      : builder.status == BUILD_OUT_OF_MEMORY ? "out of memory"
                                                              : "the PGN file could not be read to its end";
    print_raw("\n");
    print_linef("book building stopped after %d games: %s; no book written", builder.games, why);
    code = 1;
  } else if (builder.node_count == 0) {
    // Nothing read is no reason to replace a book that may be there.
    print_raw("\n");
    if (builder.games == 0) print_linef("no games found in %s: no book written", pgn_path);
    else print_linef("no moves read from the %d games in %s: no book written", builder.games, pgn_path);
    code = 1;
  } else {
    print_raw("\nwriting book file ...");
    if (book_builder_write(&builder, BOOK_OUTPUT_FILE) < 0) {
      print_raw("\n");
      print_linef("cannot write %s: no book written", BOOK_OUTPUT_FILE);
      code = 1;
    }
  }
  char totals[96];
  std::snprintf(totals, sizeof totals, "\nngames= %d, nmoves= %u\n", builder.games, builder.node_count);
  print_raw(totals);
  if (code == 0) print_raw("done\n");
  book_builder_free(&builder);
  return code;
}
