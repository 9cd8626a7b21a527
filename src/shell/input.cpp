/*
 * Turns chunks of input bytes into whole commands. Bytes wait in raw, collect in partial until a
 * newline or zero byte, then move to queue with a separator behind them. When the queue is full
 * the bytes stay in raw, so a caller takes commands and pumps again before feeding more.
 */
#include "shell/input.h"
#include <cstring>

void reader_reset(InputReader* r) { std::memset(r, 0, sizeof *r); }

bool reader_has_raw(const InputReader* r) { return r->raw_pos < r->raw_len; }

void reader_feed(InputReader* r, const char* bytes, int n) {
  if (reader_has_raw(r) || n <= 0) return;
  // Bytes beyond one chunk are dropped, so callers pass at most READ_CHUNK.
  if (n > READ_CHUNK) n = READ_CHUNK;
  std::memcpy(r->raw, bytes, size_t(n));
  r->raw_len = n;
  r->raw_pos = 0;
  reader_pump(r);
}

// Appends the partial line and its separator; false when the queue is too full.
static bool queue_partial(InputReader* r) {
  // An empty line queues nothing and counts as done.
  if (r->partial_len == 0) return true;
  // The + 1 on the left is the separator. The queue array has one byte more than this bound, which
  // leaves room for the closing zero.
  if (r->queue_len + r->partial_len + 1 > LINE_LIMIT + 1) return false;
  std::memcpy(r->queue + r->queue_len, r->partial, size_t(r->partial_len));
  r->queue_len += r->partial_len;
  r->queue[r->queue_len++] = COMMAND_SEPARATOR;
  r->queue[r->queue_len] = 0;
  r->partial_len = 0;
  return true;
}

void reader_pump(InputReader* r) {
  while (r->raw_pos < r->raw_len) {
    char c = r->raw[r->raw_pos];
    if (c == '\n' || c == 0) {
      // raw_pos still points at the newline, so the next pump retries the same line with partial
      // intact.
      if (!queue_partial(r)) return;  // wait for the loop to drain the queue
    } else if (r->partial_len < LINE_LIMIT) {
      r->partial[r->partial_len++] = c;
    }
    r->raw_pos++;
  }
  r->raw_pos = r->raw_len = 0;
}

void reader_finish(InputReader* r) {
  reader_pump(r);
  // Raw bytes left over mean the queue is full, so partial has to wait. Repeated calls are
  // harmless, as an emptied partial adds nothing.
  if (!reader_has_raw(r)) queue_partial(r);
}

bool reader_take(InputReader* r, char* out) {
  char* sep = static_cast<char*>(std::memchr(r->queue, COMMAND_SEPARATOR, size_t(r->queue_len)));
  if (!sep) return false;
  int len = int(sep - r->queue);
  std::memcpy(out, r->queue, size_t(len));
  out[len] = 0;
  int rest = r->queue_len - len - 1;
  std::memmove(r->queue, sep + 1, size_t(rest));
  r->queue_len = rest;
  r->queue[rest] = 0;
  // A CRLF line arrives with its CR still attached. A line of only CR comes out as an empty
  // command, still with true.
  for (char* p = out; *p; ++p)
    if (*p == '\r' || *p == '\n') {
      *p = 0;
      break;
    }
  return true;
}

bool reader_has_queued(const InputReader* r, const char* word) {
  size_t n = std::strlen(word);
  const char* end = r->queue + r->queue_len;
  for (const char* line = r->queue; line < end;) {
    const char* p = line;
    while (p < end && *p == ' ') ++p;
    // Needing more than n bytes keeps p[n] inside the queue, and the check on it stops "quit" from
    // matching "quitter".
    if (size_t(end - p) > n && std::memcmp(p, word, n) == 0 &&
        (p[n] == ' ' || p[n] == '\r' || p[n] == '\n' || p[n] == COMMAND_SEPARATOR))
      return true;
    const char* sep = static_cast<const char*>(std::memchr(line, COMMAND_SEPARATOR, size_t(end - line)));
    if (!sep) break;
    line = sep + 1;
  }
  return false;
}

Token read_token(const char* text) {
  Token token;
  int n = 0;
  if (text) {
    while (*text == ' ') ++text;
    while (n < TOKEN_LIMIT && text[n] && text[n] != ' ' && text[n] != '\r' && text[n] != '\n') {
      token.text[n] = text[n];
      ++n;
    }
  }
  token.text[n] = 0;
  return token;
}
