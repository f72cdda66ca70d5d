#include "platform/registry/internal/change_notifier.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/base/error.h"
#include "platform/base/machine.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/sync_objects.h"
#include "platform/registry/registry.h"

namespace platform::registry {
namespace {

// Woken by Fire; shared between the watch and the thread blocked in Watch.
struct Waiter {
  std::mutex mutex;
  std::condition_variable done;
  bool fired = false;
};

struct WatchEntry {
  // Held, so that no other key object takes its address while the watch
  // lives.
  std::shared_ptr<const KeyObject> owner;
  KeyId id;
  bool subtree;
  DWORD filter;
  std::vector<KeyStamp> snapshot;  // sorted by id
  // A handle of the watch's own to the caller's event, so that the event
  // outlives a close of the caller's handle.
  std::shared_ptr<void> event;
  std::shared_ptr<Waiter> waiter;
};

void SortById(std::vector<KeyStamp>* stamps) {
  std::sort(stamps->begin(), stamps->end(), [](const KeyStamp& a, const KeyStamp& b) { return a.id < b.id; });
}

// Whether the counters `now` show a change the watch reports. A key that has
// gone was a subkey whose deletion moved its parent's name counter; a key
// that is new moved its parent's too, and counts for the values written
// into it since.
bool HasChanged(const WatchEntry& watch, LONG result, std::vector<KeyStamp>& now) {
  if (result == ERROR_KEY_DELETED) return true;
  if (result != ERROR_SUCCESS) return false;
  SortById(&now);
  const bool names = (watch.filter & REG_NOTIFY_CHANGE_NAME) != 0;
  const bool values = (watch.filter & REG_NOTIFY_CHANGE_LAST_SET) != 0;
  auto old = watch.snapshot.begin();
  for (const KeyStamp& stamp : now) {
    while (old != watch.snapshot.end() && old->id < stamp.id) ++old;
    if (old == watch.snapshot.end() || old->id != stamp.id) {
      if (values && stamp.valueCounter != 0) return true;
      continue;
    }
    if (names && old->nameCounter != stamp.nameCounter) return true;
    if (values && old->valueCounter != stamp.valueCounter) return true;
  }
  return false;
}

void Fire(const WatchEntry& watch) {
  if (watch.waiter) {
    std::lock_guard<std::mutex> lock(watch.waiter->mutex);
    watch.waiter->fired = true;
    watch.waiter->done.notify_all();
  } else if (watch.event) {
    SetEvent(watch.event.get());
  }
}

}  // namespace

class ChangeNotifier::Impl {
 public:
  std::mutex mutex;
  std::vector<WatchEntry> watches;
  std::atomic<size_t> count{0};
  pid_t owner = 0;
  int inotifyFd = -1, watchFd = -1, wakeFd = -1;
  std::string watchedRoot;

  // Starts the thread and the file watch when this process has none (the
  // first watch, or the first after fork()). Needs the mutex.
  LONG Start() {
    if (owner == getpid() && wakeFd >= 0) return WatchRoot();
    // Descriptors inherited through fork() belong to the parent's thread.
    if (inotifyFd >= 0) close(inotifyFd);
    if (wakeFd >= 0) close(wakeFd);
    watches.clear();
    count = 0;
    watchedRoot.clear();
    owner = getpid();
    inotifyFd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (inotifyFd < 0 || wakeFd < 0) {
      const DWORD error = Win32ErrorFromErrno(errno);
      if (inotifyFd >= 0) close(inotifyFd);
      if (wakeFd >= 0) close(wakeFd);
      inotifyFd = wakeFd = -1;
      return static_cast<LONG>(error);
    }
    std::thread([this, inotify = inotifyFd, wake = wakeFd] { Run(inotify, wake); }).detach();
    return WatchRoot();
  }

  // Follows the database's folder; the watch moves with the machine root.
  LONG WatchRoot() {
    const std::string& root = MachineRoot();
    if (root == watchedRoot) return ERROR_SUCCESS;
    if (watchFd >= 0) inotify_rm_watch(inotifyFd, watchFd);
    watchFd = inotify_add_watch(inotifyFd, root.c_str(), IN_MODIFY | IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE);
    if (watchFd < 0) return static_cast<LONG>(Win32ErrorFromErrno(errno));
    watchedRoot = root;
    return ERROR_SUCCESS;
  }

  void Wake() {
    const uint64_t one = 1;
    if (wakeFd >= 0 && owner == getpid()) (void)!write(wakeFd, &one, sizeof one);
  }

  void Run(int inotify, int wake) {
    pollfd fds[2] = {{inotify, POLLIN, 0}, {wake, POLLIN, 0}};
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      bool relevant = (fds[1].revents & POLLIN) != 0;
      if (relevant) {
        uint64_t value;
        (void)!read(wake, &value, sizeof value);
      }
      ssize_t n;
      while ((n = read(inotify, buffer, sizeof buffer)) > 0) {
        for (ssize_t at = 0; at < n;) {
          const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
          if (event->len > 0 && std::strncmp(event->name, "registry.db", 11) == 0) relevant = true;
          at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
      }
      if (relevant) Check();
    }
  }

  void Check() {
    std::vector<WatchEntry> fired;
    {
      std::lock_guard<std::mutex> lock(mutex);
      for (auto it = watches.begin(); it != watches.end();) {
        std::vector<KeyStamp> now;
        const LONG result = RegistryStore::Instance().Stamps(it->id, it->subtree, &now);
        if (HasChanged(*it, result, now)) {
          fired.push_back(std::move(*it));
          it = watches.erase(it);
        } else {
          ++it;
        }
      }
      count = watches.size();
    }
    for (const WatchEntry& watch : fired) Fire(watch);
  }

  // Ends every watch (the machine went away), firing it.
  void EndAll() {
    std::vector<WatchEntry> ended;
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (owner != getpid()) return;
      ended.swap(watches);
      count = 0;
    }
    for (const WatchEntry& watch : ended) Fire(watch);
  }
};

ChangeNotifier::ChangeNotifier() : impl_(std::make_unique<Impl>()) {}

ChangeNotifier& ChangeNotifier::Instance() {
  static ChangeNotifier* notifier = [] {
    // The store's fork handlers are registered first, so that its mutex is
    // taken after this one at fork(), in the order Check takes them.
    RegistryStore::Instance();
    auto* created = new ChangeNotifier;
    OnMachineChanged([created] { created->impl_->EndAll(); });
    pthread_atfork([] { Instance().impl_->mutex.lock(); }, [] { Instance().impl_->mutex.unlock(); },
                   [] { Instance().impl_->mutex.unlock(); });
    return created;
  }();
  return *notifier;
}

LONG ChangeNotifier::Watch(const std::shared_ptr<KeyObject>& key, bool subtree, DWORD filter, HANDLE event,
                           bool asynchronous) {
  WatchEntry watch{key, key->id, subtree, filter, {}, nullptr, nullptr};
  if (asynchronous) {
    HANDLE own = nullptr;
    if (!LookupHandle(event, ObjectKind::Event) ||
        !DuplicateHandle(GetCurrentProcess(), event, GetCurrentProcess(), &own, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
      return ERROR_INVALID_HANDLE;
    }
    watch.event = std::shared_ptr<void>(own, [](void* handle) { CloseHandle(handle); });
  }
  if (!asynchronous) watch.waiter = std::make_shared<Waiter>();
  std::shared_ptr<Waiter> waiter = watch.waiter;
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    LONG result = impl_->Start();
    if (result != ERROR_SUCCESS) return result;
    // The file watch is in place before the counters are read, so a change
    // made after this read is seen.
    result = RegistryStore::Instance().Stamps(key->id, subtree, &watch.snapshot);
    if (result != ERROR_SUCCESS) return result;
    SortById(&watch.snapshot);
    // A handle closed meanwhile found no watch to end: this one ends now.
    if (key->closed) {
      Fire(watch);
      return ERROR_SUCCESS;
    }
    impl_->watches.push_back(std::move(watch));
    impl_->count = impl_->watches.size();
  }
  // A change may have come between the read and the push: look once more.
  impl_->Wake();
  if (waiter) {
    std::unique_lock<std::mutex> lock(waiter->mutex);
    waiter->done.wait(lock, [&] { return waiter->fired; });
  }
  return ERROR_SUCCESS;
}

void ChangeNotifier::Changed() {
  if (impl_->count.load(std::memory_order_relaxed) == 0) return;
  impl_->Wake();
}

void ChangeNotifier::Closed(const KeyObject* key) {
  // Always under the lock: a watch being set on this handle right now either
  // is in the list already or sees the handle's closed flag.
  std::vector<WatchEntry> ended;
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    auto& watches = impl_->watches;
    for (auto it = watches.begin(); it != watches.end();) {
      if (it->owner.get() == key) {
        ended.push_back(std::move(*it));
        it = watches.erase(it);
      } else {
        ++it;
      }
    }
    impl_->count = watches.size();
  }
  for (const WatchEntry& watch : ended) Fire(watch);
}

}  // namespace platform::registry
