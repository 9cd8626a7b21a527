#include "book/pgn_reader.h"
#include <cstring>
#include "book/line_reader.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_control(char c) { return static_cast<unsigned char>(c) < 32 || c == 127; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool ends_word(char c) { return is_blank(c) || c == '{' || c == '}' || c == '(' || c == ')' || c == ';' || c == '['; }

bool is_result(const char* w) {
  return !std::strcmp(w, "1-0") || !std::strcmp(w, "0-1") || !std::strcmp(w, "1/2-1/2") || !std::strcmp(w, "*");
}

// Where the move starts in a word such as "12.e4" or "5...O-O": at the first
// letter, or at zero-style castling; null for move numbers and annotations.
const char* move_start(const char* w) {
  for (const char* p = w; *p; ++p)
    if (is_letter(*p) || (p[0] == '0' && p[1] == '-' && p[2] == '0')) return p;
  return nullptr;
}

// Inside an open comment a line is a tag only if it reads like one:
// [Name "...
bool looks_like_tag(const char* p) {
  if (*p++ != '[' || !is_letter(*p)) return false;
  while (is_letter(*p) || (*p >= '0' && *p <= '9') || *p == '_') ++p;
  if (!is_blank(*p)) return false;
  while (is_blank(*p)) ++p;
  return *p == '"';
}

void set_item(PgnItem* out, PgnItemKind kind, int line, const char* text, int len, bool cut) {
  out->kind = kind;
  out->line = line;
  out->cut = cut;
  if (len > PGN_TEXT_MAX) {
    len = PGN_TEXT_MAX;
    out->cut = true;
  }
  std::memcpy(out->text, text, size_t(len));
  out->text[len] = 0;
}

void skip_rest_of_line(PgnReader* r) {
  while (r->more) read_line_part(r->f, r->part, sizeof r->part, &r->more);
  r->has_part = false;
  r->line_start = true;
}

// Ends the open word; true when it is an item of the main line.
bool end_word(PgnReader* r, PgnItem* out) {
  if (r->word_len < 0) return false;
  r->word[r->word_len] = 0;
  r->word_len = -1;
  if (r->variation_depth > 0) return false;
  if (is_result(r->word)) {
    set_item(out, PGN_RESULT, r->word_line, r->word, int(std::strlen(r->word)), false);
    return true;
  }
  const char* m = move_start(r->word);
  if (!m) return false;
  set_item(out, PGN_MOVE, r->word_line, m, int(std::strlen(m)), r->word_cut);
  return true;
}

bool comment_char(PgnReader* r, char c, PgnItem* out) {
  if (c == '{') {
    r->comment_depth++;
  } else if (c == '}') {
    if (--r->comment_depth == 0 && r->keep_comment) {
      set_item(out, PGN_COMMENT, r->comment_line, r->comment, r->comment_len, r->comment_cut);
      return true;
    }
  } else if (r->comment_len < PGN_TEXT_MAX) {
    r->comment[r->comment_len++] = c == '\t' ? ' ' : c;
  } else {
    r->comment_cut = true;
  }
  return false;
}

// One character of move text; true when it completed an item.
bool move_text_char(PgnReader* r, char c, PgnItem* out) {
  if (r->in_rest_comment) return false;
  if (r->comment_depth > 0) return is_control(c) && c != '\t' ? false : comment_char(r, c, out);
  if (r->in_annotation) {
    if (c == ']') r->in_annotation = false;
    return false;
  }
  if (ends_word(c)) {
    if (r->word_len >= 0) {
      // The word is handed out first; this character is read again next time.
      --r->at;
      return end_word(r, out);
    }
    switch (c) {
      case '{':
        r->comment_depth = 1;
        r->comment_len = 0;
        r->comment_cut = false;
        r->comment_line = r->line;
        r->keep_comment = r->variation_depth == 0;
        break;
      case '(': r->variation_depth++; break;
      case ')':
        if (r->variation_depth > 0) r->variation_depth--;
        break;
      case ';': r->in_rest_comment = true; break;
      case '[': r->in_annotation = true; break;
      default: break;  // blanks, a stray "}"
    }
    return false;
  }
  if (is_control(c)) return false;
  if (r->word_len < 0) {
    r->word_len = 0;
    r->word_cut = false;
    r->word_line = r->line;
  }
  if (r->word_len < PGN_MOVE_MAX) r->word[r->word_len++] = c;
  else r->word_cut = true;
  return false;
}

// A new line in hand: a tag line is handed out whole; an escape line ("%" in
// the first column) is dropped. True when `out` holds the tag.
bool start_line(PgnReader* r, PgnItem* out) {
  r->line++;
  r->line_start = false;
  if (r->part[0] == '%') {
    skip_rest_of_line(r);
    return false;
  }
  const char* p = r->part;
  while (is_blank(*p)) ++p;
  if (*p != '[') return false;
  bool open = r->comment_depth > 0 || r->variation_depth > 0;
  if (open ? !looks_like_tag(p) : p[1] == '%') return false;
  // A game left with an open comment or variation ends at the next tag.
  r->comment_depth = 0;
  r->variation_depth = 0;
  r->in_annotation = false;
  set_item(out, PGN_TAG, r->line, p, int(std::strlen(p)), r->more);
  skip_rest_of_line(r);
  return true;
}

}  // namespace

void pgn_reader_start(PgnReader* r, FILE* f) {
  std::memset(r, 0, sizeof *r);
  r->f = f;
  r->line_start = true;
  r->word_len = -1;
}

void pgn_read(PgnReader* r, PgnItem* out) {
  for (;;) {
    if (!r->has_part) {
      if (r->done || !read_line_part(r->f, r->part, sizeof r->part, &r->more)) {
        r->done = true;
        r->read_error = std::ferror(r->f) != 0;
        if (end_word(r, out)) return;
        set_item(out, PGN_END, r->line, "", 0, false);
        return;
      }
      r->len = int(std::strlen(r->part));
      r->at = 0;
      r->has_part = true;
      if (r->line_start && start_line(r, out)) return;
      if (!r->has_part) continue;
    }
    while (r->at < r->len)
      if (move_text_char(r, r->part[r->at++], out)) return;
    r->has_part = false;
    if (r->more) continue;
    // The end of a line ends a word and a ";" comment; in a comment it is a space.
    r->line_start = true;
    r->in_rest_comment = false;
    r->in_annotation = false;
    if (r->comment_depth > 0) comment_char(r, ' ', out);
    if (end_word(r, out)) return;
  }
}

void pgn_tag_value(const char* tag_line, char* out, int size) {
  out[0] = 0;
  const char* a = std::strchr(tag_line, '"');
  if (!a) return;
  const char* b = std::strchr(a + 1, '"');
  int n = b ? int(b - a - 1) : int(std::strlen(a + 1));
  if (n > size - 1) n = size - 1;
  std::memcpy(out, a + 1, size_t(n));
  out[n] = 0;
}

bool pgn_tag_is(const char* tag_line, const char* name) {
  size_t n = std::strlen(name);
  return tag_line[0] == '[' && std::strncmp(tag_line + 1, name, n) == 0 && is_blank(tag_line[n + 1]);
}
