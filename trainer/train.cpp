/*
 * Fits a network's weights to the samples with Adam. Each epoch shuffles the training indices and
 * goes through them in batches; the loss function splits a batch over threads, which run the
 * forward and backward passes into separate gradients, and sums these for the weight update. The
 * same function without a gradient then measures the validation loss, which decides which weights
 * count as best. Moments, step count, learning rate and generator live in a state that the caller
 * may keep between calls.
 */
#include "train.h"
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <thread>
#include "eval/nn_inputs.h"

namespace {

// Seconds from an arbitrary start, so only differences mean anything; the steady clock keeps them
// right when the system time is changed.
double now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

float logistic(float z) { return 1.0f / (1.0f + std::exp(-z)); }

// One thread's share of a batch: loss sum and optional gradient.
void batch_part(const TrainNet* net, const SampleSet* set, const uint32_t* indices, size_t n, float lambda,
                double* loss, float* grad) {
  Activations act;
  double sum = 0;
  for (size_t k = 0; k < n; k++) {
    const uint32_t i = indices[k];
    const int16_t* in = set->inputs.data() + set->offsets[i];
    const int count = int(set->offsets[i + 1] - set->offsets[i]);
    const float z = forward(*net, in, count, set->blend[i], &act);
    const float p = logistic(z);
    const float t = sample_target(*set, i, lambda);
    const float err = p - t;
    sum += double(err) * err;
    // The chain rule for (p - t)^2 through the logistic curve, whose slope is p * (1 - p). With p
    // 0.75 and t 0.5 it gives 2 * 0.25 * 0.1875 = 0.09375. `act` must still hold this sample's
    // forward pass.
    if (grad) backward(*net, in, count, set->blend[i], act, 2 * err * p * (1 - p), grad);
  }
  *loss = sum;
}

}  // namespace

float sample_target(const SampleSet& set, size_t i, float lambda) {
  const float from_score = float(nn_score_to_probability(set.score[i]));
  // The markers for a missing result are negative and must not enter the blend. For game samples,
  // lambda 0.7 with a curve value of 0.6 and a won game gives 0.42 + 0.3 = 0.72.
  if (!from_game(set, i)) return from_score;
  return lambda * from_score + (1 - lambda) * set.result[i];
}

double evaluate_loss(const TrainNet& net, const SampleSet& set, const std::vector<uint32_t>& indices, size_t begin,
                     size_t end, float lambda, int threads, std::vector<float>* grad) {
  // An empty range has loss 0 and leaves `grad` as it was.
  if (end <= begin) return 0;
  threads = std::max(1, threads);
  const size_t n = end - begin;
  const size_t per = (n + size_t(threads) - 1) / size_t(threads);
  std::vector<double> losses(size_t(threads), 0.0);
  std::vector<std::vector<float>> grads;
  // One full-size gradient per thread, so the backward passes add without locking, at the cost of
  // memory that grows with the thread count.
  if (grad) grads.assign(size_t(threads), std::vector<float>(net.w.size(), 0.0f));
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; t++) {
    const size_t from = std::min(n, per * size_t(t)), to = std::min(n, from + per);
    if (from >= to) continue;
    workers.emplace_back(batch_part, &net, &set, indices.data() + begin + from, to - from, lambda, &losses[size_t(t)],
                         grad ? grads[size_t(t)].data() : nullptr);
  }
  for (auto& w : workers) w.join();
  double loss = 0;
  for (double l : losses) loss += l;
  if (grad) {
    // Overwrites the caller's gradient, so nothing carries over from the batch before. It stays a
    // sum while the returned loss is a mean; the caller divides.
    grad->assign(net.w.size(), 0.0f);
    for (auto& g : grads)
      for (size_t i = 0; i < g.size(); i++) (*grad)[i] += g[i];
  }
  return loss / double(n);
}

void train_net(TrainNet* net, const SampleSet& set, const std::vector<uint32_t>& train,
               const std::vector<uint32_t>& valid, const TrainConfig& cfg, void (*save)(const TrainNet&, void*),
               void* save_context, TrainState* state) {
  constexpr float BETA1 = 0.9f, BETA2 = 0.999f, EPSILON = 1e-8f;
  TrainState local;
  TrainState& st = state ? *state : local;
  // A state whose moments do not fit the network counts as new and is reset entirely; otherwise
  // the stored learning rate and generator go on and those in `cfg` are ignored.
  if (st.m.size() != net->w.size()) {
    st.m.assign(net->w.size(), 0.0f);
    st.v.assign(net->w.size(), 0.0f);
    st.step = 0;
    st.lr = cfg.learning_rate;
    st.epoch = 0;
    st.rng.seed(cfg.seed);
    // Measured before any update, so if no epoch improves on it the starting weights remain the
    // best.
    st.best = evaluate_loss(*net, set, valid, 0, valid.size(), cfg.lambda, cfg.threads, nullptr);
    st.best_w = net->w;
    if (!cfg.quiet) std::printf("start: validation loss %.6f on %zu positions\n", st.best, valid.size());
  }
  std::vector<float>& m = st.m;
  std::vector<float>& v = st.v;
  std::vector<float> grad;
  std::vector<uint32_t> order;
  for (int round_epoch = 1; round_epoch <= cfg.epochs; round_epoch++) {
    const int epoch = ++st.epoch;
    const float lr = st.lr;
    const double started = now();
    // From the same order every epoch, so training split over calls is the
    // same as in one.
    order = train;
    std::shuffle(order.begin(), order.end(), st.rng);
    double train_loss = 0;
    size_t batches = 0;
    for (size_t b = 0; b < order.size(); b += size_t(cfg.batch)) {
      const size_t e = std::min(order.size(), b + size_t(cfg.batch));
      // Taken before this batch's update, so the printed training loss averages over weights that
      // change during the epoch.
      train_loss += evaluate_loss(*net, set, order, b, e, cfg.lambda, cfg.threads, &grad);
      batches++;
      const int64_t step = ++st.step;
      // Uses the real batch size, as the last one may be short: 40000 samples in batches of 16384
      // end with 7232.
      const float scale = 1.0f / float(e - b);
      // Corrects for moments that start at zero. At step 1 the divisors are 0.1 and 0.001, which
      // restores g and g * g, so the first update is about `lr` in size. The step must be raised
      // beforehand, since step 0 would make both divisors zero.
      const float c1 = 1.0f - std::pow(BETA1, float(step)), c2 = 1.0f - std::pow(BETA2, float(step));
      for (size_t i = 0; i < net->w.size(); i++) {
        const float g = grad[i] * scale;
        m[i] = BETA1 * m[i] + (1 - BETA1) * g;
        v[i] = BETA2 * v[i] + (1 - BETA2) * g * g;
        net->w[i] -= lr * (m[i] / c1) / (std::sqrt(v[i] / c2) + EPSILON);
      }
    }
    const double val = evaluate_loss(*net, set, valid, 0, valid.size(), cfg.lambda, cfg.threads, nullptr);
    const bool better = val < st.best;
    if (!cfg.quiet)
      std::printf("epoch %d: train loss %.6f, validation loss %.6f%s, lr %.6f, %.1f s\n", epoch,
                  train_loss / double(std::max<size_t>(1, batches)), val, better ? " (best)" : "", lr,
                  now() - started);
    std::fflush(stdout);
    if (better) {
      st.best = val;
      st.best_w = net->w;
      if (save) save(*net, save_context);
    }
    st.lr *= cfg.lr_decay;
  }
  // With a state the last weights stay, because the stored moments belong to them.
  if (!state) net->w = st.best_w;
}
