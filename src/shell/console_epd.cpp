// Console "get": a position from the test file "test.epd" by its id.
#include <cstdio>
#include <cstring>
#include "shell/display.h"
#include "board/position.h"
#include "book/line_reader.h"
#include "search/records.h"
#include "search/threads.h"
#include "search/tt.h"
#include "shell/console.h"
#include "services/output.h"
#include "platform/input_file.h"
#include "shell/engine.h"

// The test positions "get" looks up by id.
constexpr const char* CONSOLE_EPD_FILE = "test.epd";

void console_get(const ConsoleWords& w) {
  char wanted[80];
  // The limit of 74 fills the buffer exactly: 4 characters before the id, 1 quote after it and the
  // terminator make 80. The closing quote keeps a search for "A.1" from finding "A.10".
  std::snprintf(wanted, sizeof wanted, "id \"%.74s\"", w.word[1]);
  InputFileStatus status;
  FILE* f = open_input_file(CONSOLE_EPD_FILE, "r", INPUT_FILE_ANY_SIZE, &status);
  if (!f) {
    if (status != INPUT_FILE_MISSING) print_linef("can't read %s: %s", CONSOLE_EPD_FILE, input_file_reason(status));
    return;
  }
  char line[255] = "";
  char found[255] = "";
  bool cut;
  while (read_bounded_line(f, line, sizeof line, &cut)) {
    // The first match wins. The copy fits because both buffers have the same size.
    if (line[0] != ';' && line[0] != ' ' && std::strstr(line, wanted)) {
      std::strcpy(found, line);
      break;
    }
  }
  std::fclose(f);
  print_line(found);
  // Without a match the position stays as it was, yet the board is still printed and the hash and
  // game record are still reset below.
  if (std::strlen(found) > 8) {
    int r = set_from_fen_checked(&engine.search.game_td->pos, found);
    if (r == -1) drop_unfit_castling(&engine.search.game_td->pos);
  }
  print_board(&engine.search.game_td->pos);
  if (engine.search.search_control.use_hash && engine.tt.entries) tt_clear(engine.search, &engine.tt);
  forget_game(engine.search);
}
