// Network file layout, limits and the writer.
#include "eval/nn_format.h"
#include <cstring>
#include "eval/nn_inputs.h"

// Computes where each weight block starts, checks a header's sizes and turns headers and weights
// into little-endian bytes. Writing a file takes two passes: the headers are all checked before
// the file is opened, then each network goes out as its header followed by its weights. The
// layout's count decides how many floats are read from the caller's array, so that array must hold
// at least that many.
NetLayout nn_layout(const NetHeader* h) {
  NetLayout l{};
  l.inputs = int64_t(h->piece_inputs) + h->extra_inputs;
  l.w1 = 0;
  // Offsets count floats, not bytes. With 896 + 42 inputs, layers of 4 and 4 and one output, w2 is
  // 3752, w3 3768, unused_outputs 3772, finals 3773 and count 3781.
  l.w2 = l.w1 + l.inputs * h->hidden1;
  l.w3 = l.w2 + int64_t(h->hidden2) * h->hidden1;
  l.unused_outputs = l.w3 + int64_t(h->outputs) * h->hidden2;
  l.finals = l.unused_outputs + h->outputs;
  l.count = l.finals + NN_FINAL_VALUES;
  return l;
}

const char* nn_header_problem(const NetHeader* h, const NetHeader* first) {
  if (h->piece_inputs != NN_PIECE_INPUTS_SAME_WING && h->piece_inputs != NN_PIECE_INPUTS_SPLIT_WING)
    return "piece inputs must be 896 or 1792";
  if (h->extra_inputs < NN_MIN_EXTRA_INPUTS) return "extra inputs must be at least 42";
  if (int(h->piece_inputs) + h->extra_inputs > NN_MAX_TOTAL_INPUTS) return "more than 2000 inputs";
  // The kernels step through activations four at a time, so another size would make them run past
  // the row. Zero passes the remainder test and needs its own.
  if (h->hidden1 == 0 || h->hidden1 % NN_LANES != 0 || h->hidden1 > NN_MAX_HIDDEN1)
    return "first layer size must be a multiple of 4 from 4 to 1024";
  if (h->hidden2 == 0 || h->hidden2 % NN_LANES != 0 || h->hidden2 > NN_MAX_HIDDEN2)
    return "second layer size must be a multiple of 4 from 4 to 256";
  if (h->outputs < 1 || h->outputs > NN_MAX_OUTPUTS) return "outputs must be 1 or 2";
  if (h->net_count > NN_MAX_NETWORKS) return "more than two networks";
  // The evaluator reserves its buffers from the first network's sizes and uses them for both.
  if (first && (h->hidden1 > first->hidden1 || h->hidden2 > first->hidden2 || h->outputs > first->outputs))
    return "second network larger than the first";
  return nullptr;
}

namespace {

void put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = uint8_t(v >> (8 * i));
}
uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t get32(const uint8_t* p) {
  // Each byte is widened first, since a top byte of 128 or more would shift into the sign bit of
  // an int.
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

}  // namespace

// Fields go to fixed offsets because the struct in memory may be padded before its 32-bit member,
// which sits at byte 14 here.
void nn_encode_header(const NetHeader* h, uint8_t* out) {
  put16(out + 0, h->reserved);
  put16(out + 2, h->net_count);
  put16(out + 4, h->piece_inputs);
  put16(out + 6, h->extra_inputs);
  put16(out + 8, h->hidden1);
  put16(out + 10, h->hidden2);
  put16(out + 12, h->outputs);
  put32(out + 14, h->ignored);
}

void nn_decode_header(const uint8_t* in, NetHeader* h) {
  h->reserved = get16(in + 0);
  h->net_count = get16(in + 2);
  h->piece_inputs = get16(in + 4);
  h->extra_inputs = get16(in + 6);
  h->hidden1 = get16(in + 8);
  h->hidden2 = get16(in + 10);
  h->outputs = get16(in + 12);
  h->ignored = get32(in + 14);
}

bool nn_write_network(FILE* f, const NetHeader* h, const float* weights) {
  uint8_t header[NN_HEADER_BYTES];
  nn_encode_header(h, header);
  if (std::fwrite(header, 1, sizeof header, f) != sizeof header) return false;
  constexpr int CHUNK = 1024;
  uint8_t buffer[CHUNK * 4];
  const int64_t count = nn_layout(h).count;
  // 3781 weights go out as three chunks of 1024 and one of 709.
  for (int64_t done = 0; done < count;) {
    int n = int(count - done < CHUNK ? count - done : CHUNK);
    for (int i = 0; i < n; i++) {
      uint32_t bits;
      std::memcpy(&bits, &weights[done + i], 4);
      put32(buffer + 4 * i, bits);
    }
    if (std::fwrite(buffer, 4, size_t(n), f) != size_t(n)) return false;
    done += n;
  }
  return true;
}

bool nn_write_file(const char* path, const NetHeader* headers, const float* const* weights, int count) {
  if (count < 1 || count > NN_MAX_NETWORKS) return false;
  for (int i = 0; i < count; i++) {
    NetHeader h = headers[i];
    h.net_count = uint16_t(count);
    // The first header is compared with none, later ones with the first, which has passed by then.
    if (nn_header_problem(&h, i > 0 ? &headers[0] : nullptr)) return false;
  }
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  bool ok = true;
  for (int i = 0; i < count && ok; i++) {
    NetHeader h = headers[i];
    h.net_count = uint16_t(count);
    ok = nn_write_network(f, &h, weights[i]);
  }
  // Closing flushes buffered bytes, so a full disk may show only here.
  if (std::fclose(f) != 0) ok = false;
  return ok;
}

NetHeader net_header(int piece_inputs, int extra_inputs, int hidden1, int hidden2, int outputs) {
  NetHeader h{};
  h.net_count = 1;
  h.piece_inputs = uint16_t(piece_inputs);
  h.extra_inputs = uint16_t(extra_inputs);
  h.hidden1 = uint16_t(hidden1);
  h.hidden2 = uint16_t(hidden2);
  h.outputs = uint16_t(outputs);
  return h;
}
