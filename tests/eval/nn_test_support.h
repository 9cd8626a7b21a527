// Small networks with random weights, written through the file writer, for
// the network tests; the networks are unloaded again when the owner goes.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdio>
#include <random>
#include <string>
#include <vector>
#include "eval/nn_format.h"
#include "eval/nn_network.h"
#include "test_support.h"

// Weights large enough that scores spread over hundreds of centipawns.
inline std::vector<float> random_weights(const NetHeader& h, uint32_t seed) {
  NetLayout l = nn_layout(&h);
  std::mt19937 gen(seed);
  std::normal_distribution<float> first(0.0f, 0.15f), later(0.0f, 0.35f);
  std::vector<float> w(size_t(l.count));
  for (int64_t i = 0; i < l.count; i++) w[size_t(i)] = i < l.w2 ? first(gen) : later(gen);
  return w;
}

// The bytes of a file of the given networks, as the writer makes them.
inline std::vector<uint8_t> network_file_bytes(const std::vector<NetHeader>& headers, uint32_t seed) {
  std::vector<std::vector<float>> weights;
  std::vector<const float*> pointers;
  for (size_t i = 0; i < headers.size(); i++) weights.push_back(random_weights(headers[i], seed + uint32_t(i)));
  for (auto& w : weights) pointers.push_back(w.data());
  // The process id keeps test processes run side by side off each other's file.
  std::string path = ::testing::TempDir() + "nn_test_network_" + std::to_string(getpid()) + "_" +
                     std::to_string(seed) + ".bin";
  EXPECT_TRUE(nn_write_file(path.c_str(), headers.data(), pointers.data(), int(headers.size())));
  std::vector<uint8_t> bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    uint8_t buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
  }
  std::remove(path.c_str());
  return bytes;
}

inline void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  if (!bytes.empty()) {
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  }
  std::fclose(f);
}

// Loads random networks for the life of the object.
struct LoadedNetworks {
  explicit LoadedNetworks(const std::vector<NetHeader>& headers, uint32_t seed = 1) {
    std::vector<uint8_t> bytes = network_file_bytes(headers, seed);
    char message[NN_MESSAGE_LIMIT];
    EXPECT_EQ(load_network_bytes(test_networks(), bytes.data(), bytes.size(), "test", message, sizeof message),
              NN_LOAD_OK)
        << message;
  }
  ~LoadedNetworks() { unload_networks(test_networks()); }
  LoadedNetworks(const LoadedNetworks&) = delete;
  LoadedNetworks& operator=(const LoadedNetworks&) = delete;
};
