// The engine's contact with the operating system, apart from the POSIX
// threads and the table memory of search/threads.cpp and search/tt.cpp.
// Porting to another system means rewriting platform.cpp, child_pipe.cpp
// and those calls.
#pragma once
#include <cstdint>
#include <cstdio>

// Reads what standard input holds without waiting: the number of bytes read,
// 0 when nothing is waiting, -1 once the input is closed or broken.
int stdin_read_available(char* buffer, int capacity);
// Waits up to `ms` milliseconds for input (WAIT_FOREVER: until it comes);
// true when a read would not block.
constexpr int WAIT_FOREVER = -1;
bool stdin_wait(int ms);
// True when standard input is a terminal a person types at.
bool stdin_is_terminal();

// Seconds on a clock that never jumps backwards.
double monotonic_seconds();
// Whole seconds and nanoseconds of the same clock (seeds the generator).
void monotonic_parts(int64_t* seconds, int64_t* nanoseconds);
void sleep_ms(int ms);
void yield_thread();

// A closed output must not kill the process with a signal: writes fail instead.
void ignore_broken_pipe();

bool file_exists(const char* path);
// True for an ordinary file: not a device, pipe or directory that could read without end.
bool is_regular_file(const char* path);
// True when both names lead to one existing file (links and "./" spellings included).
bool same_file(const char* a, const char* b);
// Opens a file for writing, emptied, and holds a lock on it until it is
// closed, so that another process cannot take it over. Null when another
// process holds it (*in_use set) or it cannot be opened (errno says why).
FILE* open_locked_for_writing(const char* path, bool* in_use);

// How work run in a child process ended.
enum ChildEnd : int { CHILD_CLEAN = 0, CHILD_DIED = 1, CHILD_STALLED = 2, CHILD_NOT_STARTED = 3 };
struct ChildResult {
  ChildEnd end;
  int last_mark;  // the last number the work reported, -1 when none
};
// The work reports its progress with mark(context, n).
using ChildMark = void (*)(void* context, int n);
using ChildWork = void (*)(void* arg, ChildMark mark, void* context);

// Runs work(arg, ...) in a copy of this process with its output discarded.
// The child is killed when `mark_limit_ms` pass without a mark, and is
// ended when this process dies, removing `scratch_folder` (a folder of
// files, or null) as it goes.
ChildResult run_in_child(ChildWork work, void* arg, int mark_limit_ms, const char* scratch_folder);

// Runs work(arg) with standard error sent nowhere, for library calls that
// write there unasked.
void run_with_stderr_discarded(void (*work)(void*), void* arg);
