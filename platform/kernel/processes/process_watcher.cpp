// The process watcher's thread.
#include "platform/kernel/processes/process_watcher.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/base/error.h"

namespace platform {
namespace {

struct Watch {
  int fd;
  std::function<void()> onExit;
};

struct WatcherState {
  std::mutex mutex;
  pid_t owner = 0;  // the process whose thread runs, 0 before the first watch
  int epoll = -1;
  uint64_t nextId = 1;
  std::map<uint64_t, Watch> watches;
};

WatcherState& State() {
  static auto* state = [] {
    auto* created = new WatcherState;
    pthread_atfork([] { State().mutex.lock(); }, [] { State().mutex.unlock(); }, [] { State().mutex.unlock(); });
    return created;
  }();
  return *state;
}

void Run(WatcherState* state, int epoll) {
  epoll_event events[16];
  for (;;) {
    const int count = epoll_wait(epoll, events, 16, -1);
    if (count < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Dropped after the lock: a callback may hold the last reference to an
    // object whose destructor cancels a watch.
    std::vector<std::function<void()>> fired;
    std::lock_guard<std::mutex> lock(state->mutex);
    for (int i = 0; i < count; ++i) {
      auto it = state->watches.find(events[i].data.u64);
      if (it == state->watches.end()) continue;
      epoll_ctl(epoll, EPOLL_CTL_DEL, it->second.fd, nullptr);
      close(it->second.fd);
      // Run under the lock, so that Cancel waits for a callback in progress.
      it->second.onExit();
      fired.push_back(std::move(it->second.onExit));
      state->watches.erase(it);
    }
  }
}

// Starts the thread for this process; needs the lock.
bool Start(WatcherState& state) {
  if (state.owner == getpid()) return true;
  // What fork() left belongs to the parent's thread.
  for (auto& [id, watch] : state.watches) close(watch.fd);
  state.watches.clear();
  state.epoll = epoll_create1(EPOLL_CLOEXEC);
  if (state.epoll < 0) return FailFromErrno();
  std::thread(Run, &state, state.epoll).detach();
  state.owner = getpid();
  return true;
}

}  // namespace

uint64_t ProcessWatcher::Watch(int pidfd, std::function<void()> onExit) {
  WatcherState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  if (!Start(state)) return 0;
  const int fd = fcntl(pidfd, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return FailFromErrno(), 0;
  const uint64_t id = state.nextId++;
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.u64 = id;
  if (epoll_ctl(state.epoll, EPOLL_CTL_ADD, fd, &event) != 0) {
    close(fd);
    return FailFromErrno(), 0;
  }
  state.watches.emplace(id, platform::Watch{fd, std::move(onExit)});
  return id;
}

void ProcessWatcher::Cancel(uint64_t id) {
  WatcherState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  auto it = state.watches.find(id);
  if (it == state.watches.end()) return;
  epoll_ctl(state.epoll, EPOLL_CTL_DEL, it->second.fd, nullptr);
  close(it->second.fd);
  state.watches.erase(it);
}

int OpenProcessDescriptor(pid_t pid) {
  // pidfd descriptors are close-on-exec.
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

bool ProcessHasEnded(pid_t pid) {
  const int fd = OpenProcessDescriptor(pid);
  if (fd < 0) return errno == ESRCH;
  pollfd ended{fd, POLLIN, 0};
  const bool result = poll(&ended, 1, 0) == 1;
  close(fd);
  return result;
}

}  // namespace platform
