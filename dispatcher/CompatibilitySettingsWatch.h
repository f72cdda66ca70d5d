// CCompatibilitySettingsWatch: the compatibility settings
// (ReadCompatibilitySettings: Compatibility, Silent and AppDir of the
// machine's and the user's product keys) kept current for the job queue,
// which needs them before every record. They are read again only when one
// of the two keys has reported a change since the last read (the registry's
// change notification, which sees the writes of every process, a moment
// after each write); a missing key is watched through its nearest existing
// parent, which reports the key's creation. At every call while a watch
// cannot be set. Reading both keys at every record costs more than
// everything else the dispatcher does for it. Main thread only.
#pragma once

#include <memory>

#include "platform/base/types.h"
#include "support/system/OwnedHandles.h"

class CRegistryKey;

class CCompatibilitySettingsWatch {
 public:
  CCompatibilitySettingsWatch();
  ~CCompatibilitySettingsWatch();
  CCompatibilitySettingsWatch(const CCompatibilitySettingsWatch&) = delete;
  CCompatibilitySettingsWatch& operator=(const CCompatibilitySettingsWatch&) = delete;

  // ReadCompatibilitySettings when a key changed since the last read (or at
  // the first call, or while a key is not watched).
  void Refresh();

 private:
  struct KeyWatch {
    HKEY root;
    std::unique_ptr<CRegistryKey> key;
    OwnedHandle changed;
  };
  // Opens both keys (or the parents of missing ones) afresh and watches
  // them: false when a watch could not be set.
  [[nodiscard]] bool Watch();
  [[nodiscard]] static bool Watch(KeyWatch& watch);
  [[nodiscard]] bool Changed() const;

  KeyWatch machine_, user_;
  bool watching_ = false;
};
