// The search's clock and its short waits, from the standard library.
#pragma once
#include <chrono>
#include <thread>

// Seconds on a clock that never jumps backwards.
inline double clock_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

inline void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
