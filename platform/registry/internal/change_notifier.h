// Change notification for RegNotifyChangeKeyValue, across processes.
//
// A watch remembers the change counters of the watched key (and of every key
// below it for a subtree watch) when it is set. It fires, once, when the
// counters its filter cares about have moved, when the watched key is
// deleted, or when the handle it was set on is closed. Firing sets the
// watch's event (asynchronous) or wakes the caller blocked in Watch
// (synchronous).
//
// Who looks: one thread per process, started with the first watch. It wakes
// when this process writes (Changed) and when another process writes the
// database's files in the machine root (inotify), and then compares the
// counters of every watch; a wake-up without a change costs one query per
// watch and fires nothing. Thread-safe. Watches end, fired, when the
// machine root changes; a child process after fork() starts with none.
#pragma once

#include <memory>

#include "platform/base/types.h"
#include "platform/registry/internal/key_table.h"

namespace platform::registry {

class ChangeNotifier {
 public:
  static ChangeNotifier& Instance();

  // Sets a watch on `key`. Asynchronous: returns at once, and `event` is set
  // when the watch fires. Synchronous: returns when it fires.
  [[nodiscard]] LONG Watch(const std::shared_ptr<KeyObject>& key, bool subtree, DWORD filter, HANDLE event,
                           bool asynchronous);

  // This process has committed a change to the registry.
  void Changed();

  // The handle `key` was opened with is closed: its watches fire.
  void Closed(const KeyObject* key);

 private:
  ChangeNotifier();
  ~ChangeNotifier() = delete;
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::registry
