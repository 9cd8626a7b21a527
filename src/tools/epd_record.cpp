/*
 * Splits a line in one forward pass: four position fields, optional counters, then operations up
 * to the first one that is not closed. Each known opcode is copied into its own fixed-size field
 * and its flag is raised, so callers test the flag and not the text.
 */
#include "tools/epd_record.h"
#include <cstring>
#include "board/fen_fields.h"

namespace {

constexpr int POSITION_FIELDS = 4;
static_assert(EPD_POSITION_SIZE == 128, "the refusal below names the longest position");

// Cuts the text to size - 1 characters, leaving room for the terminator; an empty text still
// raises the flag.
void store(char* field, int size, const char* text, int len, bool* present) {
  if (len > size - 1) len = size - 1;
  std::memcpy(field, text, size_t(len));
  field[len] = 0;
  *present = true;
}

}  // namespace

bool parse_epd(const char* line, EpdRecord* r, const char** why) {
  // Clears every flag and text first, so a record reused for another line keeps nothing of the old
  // one.
  std::memset(r, 0, sizeof *r);
  auto refuse = [why](const char* reason) {
    if (why) *why = reason;
    return false;
  };
  const char* p = line;
  int fields = 0;
  while (fields < POSITION_FIELDS) {
    while (*p == ' ') ++p;
    if (!*p || *p == '\n' || *p == '\r') return refuse("fewer than four fields");
    while (*p && *p != ' ' && *p != '\n' && *p != '\r') ++p;
    ++fields;
  }
  const char* start = line;
  while (*start == ' ') ++start;
  // Runs from the first field to the end of the fourth, with the spaces between them kept as
  // written.
  int len = int(p - start);
  if (len > EPD_POSITION_SIZE - 1) return refuse("the position is longer than 127 characters");
  std::memcpy(r->position, start, size_t(len));
  r->position[len] = 0;
  // Three fields and an operation would read the opcode as castling rights.
  if (const char* fault = fen_fields_fault(r->position)) return refuse(fault);
  // The counters of a full FEN, when present.
  while (*p == ' ' || (*p >= '0' && *p <= '9')) ++p;

  for (;;) {
    while (*p == ' ') ++p;
    const char* opcode = p;
    while (*p && *p != ' ' && *p != ';' && *p != '\n' && *p != '\r') ++p;
    int opcode_len = int(p - opcode);
    // The line ends here, or a stray ';' stands where an opcode should; both finish the record
    // with the operations read so far.
    if (opcode_len == 0 || *p == 0 || *p == '\n' || *p == '\r') return true;
    while (*p == ' ') ++p;
    const char* operands = p;
    while (*p && *p != ';' && *p != '\n' && *p != '\r') ++p;
    if (*p != ';') return true;  // not terminated: ignored, and so is the rest
    int operands_len = int(p - operands);
    ++p;
    struct Field {
      const char* opcode;
      char* field;
      int size;
      bool* present;
    };
    const Field fields_table[] = {
        {"bm", r->bm, EPD_MOVES_SIZE, &r->has_bm}, {"am", r->am, EPD_MOVES_SIZE, &r->has_am},
        {"c0", r->c0, EPD_LONG_SIZE, &r->has_c0},  {"gr", r->gr, EPD_RESULT_SIZE, &r->has_gr},
        {"ce", r->ce, EPD_MOVES_SIZE, &r->has_ce}, {"sc", r->sc, EPD_MOVES_SIZE, &r->has_sc},
        {"id", r->id, EPD_LONG_SIZE, &r->has_id},
    };
    // Unknown opcodes match no row and are dropped; when an opcode is repeated, the later operands
    // replace the earlier.
    for (const Field& f : fields_table)
      if (opcode_len == 2 && std::strncmp(opcode, f.opcode, 2) == 0)
        store(f.field, f.size, operands, operands_len, f.present);
  }
}
