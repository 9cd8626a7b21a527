// Relaxed atomic access to plain fields of the thread blocks that another
// thread polls while a search runs (depths, scores, counters). Both sides must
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

// A pointer to a freshly filled block: the release store makes its contents
// visible to whoever loads the pointer with acquire.
template <typename T>
inline T* acquire_load(T* const& slot) {
  return std::atomic_ref<T*>(const_cast<T*&>(slot)).load(std::memory_order_acquire);
}

template <typename T>
inline void release_store(T*& slot, T* value) {
  std::atomic_ref<T*>(slot).store(value, std::memory_order_release);
}
