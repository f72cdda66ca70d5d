// Tells when processes end: one thread per process that waits on process
// descriptors (pidfd) with epoll and runs a callback for each that ends.
//
// Process handles use it to learn of their process's end (and to collect a
// child's exit status); a mutex waiter uses it to learn that the process
// owning the mutex has died. A process made by fork() starts with no watches.
//
// Internal to platform/kernel. Thread-safe.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>

namespace platform {

class ProcessWatcher {
 public:
  // Runs `onExit` once, on the watcher's thread, when the process of `pidfd`
  // has ended (at once when it has already). The watcher keeps a duplicate
  // of the descriptor. Returns the watch's id, 0 with the last error set on
  // failure. `onExit` must not call Watch or Cancel.
  static uint64_t Watch(int pidfd, std::function<void()> onExit);
  // Ends a watch: when Cancel returns, its callback is not running and will
  // not run. Unknown or fired ids are ignored.
  static void Cancel(uint64_t id);
};

// A descriptor for the process `pid` (close-on-exec), or -1 with errno set
// (ESRCH when there is no such process).
int OpenProcessDescriptor(pid_t pid);

// Whether the process `pid` no longer runs (gone, or a zombie).
bool ProcessHasEnded(pid_t pid);

}  // namespace platform
