// A wake-up that another thread posts to the main thread while it waits for
// input: a search that ends is answered at once, and nothing polls meanwhile.
#pragma once

// Posts a wake; posts that nobody has taken yet count as one.
void wake_post();
// Waits up to `ms` milliseconds (WAIT_FOREVER: no limit) for a posted wake,
// or for input too when `watch_input`; takes the posted wakes. True when
// input is ready to read.
bool wait_input_or_wake(int ms, bool watch_input);
