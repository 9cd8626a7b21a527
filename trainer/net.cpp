/*
 * Builds, runs, saves and reshapes a small fully connected network with two hidden layers whose
 * weights sit in one flat float array. The layout computed from the header gives the offset of
 * each matrix, W1 storing a row per input, W2 a row per second-layer unit and W3 a row per output.
 * Scoring a position leaves its sums and activations behind, and the gradient pass needs exactly
 * those, so it must follow the scoring with the same weights, inputs and blend. The reshaping
 * functions copy weights block by block into a newly laid out array.
 */
#include "net.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include "eval/nn_inputs.h"

namespace {

// Expects the sum before activation, as leaky_slope does. Negative sums keep the slope NN_LEAK, so
// a unit below zero still passes some gradient back.
float leaky(float x) { return x >= 0 ? x : x * NN_LEAK; }
float leaky_slope(float x) { return x >= 0 ? 1.0f : NN_LEAK; }

}  // namespace

// Checks the sizes before touching the net, so on failure it is unchanged and problem holds the
// reason. The same seed and sizes draw the same weights, and the final values, both biases among
// them, stay zero.
bool init_net(TrainNet* net, int piece_inputs, int extra_inputs, int hidden1, int hidden2, int outputs, uint32_t seed,
              const char** problem) {
  NetHeader h = net_header(piece_inputs, extra_inputs, hidden1, hidden2, outputs);
  if (const char* why = nn_header_problem(&h, nullptr)) {
    *problem = why;
    return false;
  }
  net->header = h;
  net->layout = nn_layout(&h);
  net->w.assign(size_t(net->layout.count), 0.0f);
  std::mt19937 rng(seed);
  // Scaled so each layer's sums start near unit size: about 30 inputs are
  // active at a time in the first layer.
  constexpr double ACTIVE_INPUTS = 30;
  auto fill = [&](int64_t start, int64_t n, double fan_in) {
    // The spread is sqrt(1 / fan_in): 0.125 for W2 behind 64 first-layer units, about 0.18 for W1
    // with its 30 active inputs.
    std::normal_distribution<float> dist(0.0f, float(std::sqrt(1.0 / fan_in)));
    for (int64_t i = 0; i < n; i++) net->w[size_t(start + i)] = dist(rng);
  };
  fill(net->layout.w1, net->layout.inputs * hidden1, ACTIVE_INPUTS);
  fill(net->layout.w2, int64_t(hidden2) * hidden1, hidden1);
  fill(net->layout.w3, int64_t(outputs) * hidden2, hidden2);
  return true;
}

// The inputs are a list of active indices, each standing for the value 1, so the first layer just
// adds up their W1 rows. Indices are not checked and must lie below the net's input count; one
// listed twice counts twice.
float forward(const TrainNet& net, const int16_t* in, int count, float blend, Activations* act) {
  const int h1 = net.hidden1(), h2 = net.hidden2(), o = net.outputs();
  const float* w1 = net.w.data() + net.layout.w1;
  const float* w2 = net.w.data() + net.layout.w2;
  const float* w3 = net.w.data() + net.layout.w3;
  const float b1 = net.bias1(), b2 = net.bias2();
  for (int j = 0; j < h1; j++) act->x1[j] = 0;
  for (int i = 0; i < count; i++) {
    const float* row = w1 + size_t(in[i]) * size_t(h1);
    for (int j = 0; j < h1; j++) act->x1[j] += row[j];
  }
  for (int j = 0; j < h1; j++) {
    // One bias is shared by the whole layer, which is why backward sums the slopes of all units
    // into a single bias gradient.
    act->x1[j] += b1;
    act->a1[j] = leaky(act->x1[j]);
  }
  for (int k = 0; k < h2; k++) {
    const float* row = w2 + size_t(k) * size_t(h1);
    float s = 0;
    for (int j = 0; j < h1; j++) s += row[j] * act->a1[j];
    act->x2[k] = s + b2;
    act->a2[k] = leaky(act->x2[k]);
  }
  for (int out = 0; out < o; out++) {
    const float* row = w3 + size_t(out) * size_t(h2);
    float s = 0;
    for (int k = 0; k < h2; k++) s += row[k] * act->a2[k];
    act->y[out] = s;
  }
  // A blend of 0.25 takes a quarter of output 0 and three quarters of output 1; with a single
  // output the blend is ignored.
  return o == 1 ? act->y[0] : blend * act->y[0] + (1 - blend) * act->y[1];
}

// Here dz is the derivative of the loss by the score forward returned. Gradients are added to
// grad, which has the layout of the weights, so a batch can accumulate and the caller must zero it
// beforehand.
void backward(const TrainNet& net, const int16_t* in, int count, float blend, const Activations& act, float dz,
              float* grad) {
  const int h1 = net.hidden1(), h2 = net.hidden2(), o = net.outputs();
  const float* w2 = net.w.data() + net.layout.w2;
  const float* w3 = net.w.data() + net.layout.w3;
  float* g1 = grad + net.layout.w1;
  float* g2 = grad + net.layout.w2;
  float* g3 = grad + net.layout.w3;
  float dy[NN_MAX_OUTPUTS] = {dz, 0};
  if (o == 2) {
    dy[0] = dz * blend;
    dy[1] = dz * (1 - blend);
  }
  float dx2[NN_MAX_HIDDEN2];
  for (int k = 0; k < h2; k++) {
    float d = 0;
    for (int out = 0; out < o; out++) {
      g3[size_t(out) * size_t(h2) + size_t(k)] += dy[out] * act.a2[k];
      d += dy[out] * w3[size_t(out) * size_t(h2) + size_t(k)];
    }
    dx2[k] = d * leaky_slope(act.x2[k]);
  }
  float da1[NN_MAX_HIDDEN1] = {};
  float db2 = 0;
  for (int k = 0; k < h2; k++) {
    const float d = dx2[k];
    // Everything below is multiplied by d, so skipping a zero changes no gradient.
    if (d == 0) continue;
    db2 += d;
    float* grow = g2 + size_t(k) * size_t(h1);
    const float* row = w2 + size_t(k) * size_t(h1);
    for (int j = 0; j < h1; j++) {
      grow[j] += d * act.a1[j];
      da1[j] += d * row[j];
    }
  }
  float dx1[NN_MAX_HIDDEN1];
  float db1 = 0;
  for (int j = 0; j < h1; j++) {
    dx1[j] = da1[j] * leaky_slope(act.x1[j]);
    db1 += dx1[j];
  }
  // Only rows of active inputs receive a gradient, since the others added nothing to the sums.
  for (int i = 0; i < count; i++) {
    float* grow = g1 + size_t(in[i]) * size_t(h1);
    for (int j = 0; j < h1; j++) grow[j] += dx1[j];
  }
  grad[net.layout.finals + NN_FINAL_BIAS1] += db1;
  grad[net.layout.finals + NN_FINAL_BIAS2] += db2;
}

// The second network takes positions with pieces 0, and also 1 if it has two outputs. There u
// becomes the piece count, so forward reads output 0 for one piece and output 1 for none.
int network_for_position(const TrainNet* nets, int count, int pieces, float blend, float* u) {
  if (count < 2) {
    *u = blend;
    return 0;
  }
  const int low_outputs = nets[1].outputs();
  const int most_pieces = low_outputs > 1 ? 1 : 0;
  if (most_pieces < pieces) {
    *u = blend;
    return 0;
  }
  *u = low_outputs > 1 ? float(pieces) : 0.0f;
  return 1;
}

bool widen_net(const TrainNet& from, TrainNet* to) {
  const NetHeader& h = from.header;
  if (h.piece_inputs != NN_PIECE_INPUTS_SAME_WING) return false;
  TrainNet wide;
  wide.header = net_header(NN_PIECE_INPUTS_SPLIT_WING, h.extra_inputs, h.hidden1, h.hidden2, h.outputs);
  wide.header.net_count = h.net_count;
  wide.layout = nn_layout(&wide.header);
  wide.w.assign(size_t(wide.layout.count), 0.0f);
  const size_t h1 = size_t(h.hidden1), same = size_t(NN_PIECE_INPUTS_SAME_WING);
  const float* src = from.w.data() + from.layout.w1;
  float* dst = wide.w.data() + wide.layout.w1;
  // Each piece row is written twice: with 896 piece inputs, row 5 goes to rows 5 and 901.
  // Whichever of the two a position activates, it adds the same weights as before.
  for (size_t f = 0; f < same; f++) {
    std::memcpy(dst + f * h1, src + f * h1, h1 * sizeof(float));
    std::memcpy(dst + (f + same) * h1, src + f * h1, h1 * sizeof(float));
  }
  // The extra inputs follow the piece inputs.
  std::memcpy(dst + 2 * same * h1, src + same * h1, size_t(h.extra_inputs) * h1 * sizeof(float));
  // The rest of the file (W2, W3, the final values) keeps its order.
  std::copy(from.w.begin() + from.layout.w2, from.w.end(), wide.w.begin() + wide.layout.w2);
  *to = std::move(wide);
  return true;
}

bool grow_hidden1(const TrainNet& from, int hidden1, uint32_t seed, TrainNet* to, const char** problem) {
  const NetHeader& h = from.header;
  if (hidden1 <= h.hidden1) {
    *problem = "the new first layer must be wider than the old";
    return false;
  }
  TrainNet grown;
  // Fills the whole net with random weights first; the copies below then overwrite all but the new
  // units' incoming W1 weights.
  if (!init_net(&grown, h.piece_inputs, h.extra_inputs, hidden1, h.hidden2, h.outputs, seed, problem)) return false;
  grown.header.net_count = h.net_count;
  const size_t old_h1 = size_t(h.hidden1), new_h1 = size_t(hidden1), h2 = size_t(h.hidden2);
  const float* src = from.w.data() + from.layout.w1;
  float* dst = grown.w.data() + grown.layout.w1;
  for (size_t f = 0; f < size_t(from.inputs()); f++)
    std::memcpy(dst + f * new_h1, src + f * old_h1, old_h1 * sizeof(float));
  src = from.w.data() + from.layout.w2;
  dst = grown.w.data() + grown.layout.w2;
  for (size_t k = 0; k < h2; k++) {
    std::memcpy(dst + k * new_h1, src + k * old_h1, old_h1 * sizeof(float));
    // Zero outgoing weights keep the new units out of the score, while their random incoming
    // weights give them differing activations, so training can move these zeros apart. Growing 64
    // to 96 leaves 32 zeros at the end of each row.
    std::fill(dst + k * new_h1 + old_h1, dst + (k + 1) * new_h1, 0.0f);
  }
  // W3 and the final values keep their order and size.
  std::copy(from.w.begin() + from.layout.w3, from.w.end(), grown.w.begin() + grown.layout.w3);
  *to = std::move(grown);
  return true;
}

// With a different output count the net starts from random weights, otherwise from a copy of the
// first.
bool add_low_material_net(const TrainNet& first, int outputs, uint32_t seed, TrainNet* to, const char** problem) {
  if (outputs != first.outputs())
    return init_net(to, first.header.piece_inputs, first.header.extra_inputs, first.hidden1(), first.hidden2(),
                    outputs, seed, problem);
  *to = first;
  const size_t h2 = size_t(first.hidden2()), w3 = size_t(first.layout.w3);
  // Overwrites the output 0 row with the output 1 row, so both outputs start equal and the blend
  // has no effect until training separates them.
  if (outputs > 1) std::copy_n(first.w.data() + w3 + h2, h2, to->w.data() + w3);
  return true;
}

bool save_nets(const TrainNet* nets, int count, const char* path) {
  NetHeader headers[NN_MAX_NETWORKS];
  const float* weights[NN_MAX_NETWORKS];
  // Must come before the loop, which fills arrays of NN_MAX_NETWORKS entries.
  if (count < 1 || count > NN_MAX_NETWORKS) return false;
  for (int i = 0; i < count; i++) {
    headers[i] = nets[i].header;
    weights[i] = nets[i].w.data();
  }
  return nn_write_file(path, headers, weights, count);
}

namespace {

// Reads one network from the current file position. The header is checked before its sizes are
// used to allocate; a file that ends within the weights leaves net with the new header and zero
// weights.
bool read_net(FILE* f, TrainNet* net, const NetHeader* first) {
  uint8_t raw[NN_HEADER_BYTES];
  NetHeader h{};
  if (std::fread(raw, 1, sizeof raw, f) != sizeof raw) return false;
  nn_decode_header(raw, &h);
  if (nn_header_problem(&h, first)) return false;
  net->header = h;
  net->layout = nn_layout(&h);
  net->w.assign(size_t(net->layout.count), 0.0f);
  // Little-endian on disk whatever the host.
  std::vector<uint8_t> bytes(net->w.size() * 4);
  if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) return false;
  for (size_t i = 0; i < net->w.size(); i++) {
    const uint8_t* b = &bytes[4 * i];
    // The bytes 00 00 80 3F give 0x3F800000, which is 1.0f.
    uint32_t bits = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    std::memcpy(&net->w[i], &bits, 4);
  }
  return true;
}

}  // namespace

// The nets array needs room for NN_MAX_NETWORKS entries. If a read fails, count holds the networks
// read until then and the result is false.
bool load_nets(TrainNet* nets, int* count, const char* path) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  *count = 0;
  bool ok = true;
  int want = 1;
  while (ok && *count < want) {
    ok = read_net(f, &nets[*count], *count ? &nets[0].header : nullptr);
    if (ok) {
      // A stored count of 0 is taken as one network. The cap below protects the array, and any
      // network beyond it then fails the end-of-file check.
      int n = nets[*count].header.net_count ? nets[*count].header.net_count : 1;
      want = n < NN_MAX_NETWORKS ? n : NN_MAX_NETWORKS;
      (*count)++;
    }
  }
  // As the engine: bytes past the last network mean a wrong header.
  if (ok && std::fgetc(f) != EOF) ok = false;
  std::fclose(f);
  return ok;
}
