// Relaxed atomic access to plain fields that another thread polls while a
// search runs (block depths and scores, published results). Both sides must
// go through these so the accesses stay race-free.
#pragma once
#include <atomic>

template <typename T>
inline T relaxed_load(const T& field) {
  return std::atomic_ref<T>(const_cast<T&>(field)).load(std::memory_order_relaxed);
}

template <typename T, typename V>
inline void relaxed_store(T& field, V value) {
  std::atomic_ref<T>(field).store(T(value), std::memory_order_relaxed);
}

// Single-writer counter: only the owning thread adds, others read.
template <typename T>
inline void relaxed_add(T& field, T amount) {
  std::atomic_ref<T> ref(field);
  ref.store(ref.load(std::memory_order_relaxed) + amount, std::memory_order_relaxed);
}
