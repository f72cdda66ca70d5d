// Faults injected by tests into the registry of this process (see
// platform::InjectRegistryFault). Keys are named by their upper-case full
// paths, so a fault can be set before its key exists. Thread-safe; cleared
// when the machine root or profile changes.
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/registry/registry.h"

namespace platform::registry {

class RegistryFaults {
 public:
  static RegistryFaults& Instance();

  void Add(std::u16string upperPath, RegistryFault kind, LONG error);
  void Clear();

  // The error injected for `kind` on the key at `upperPath`, else
  // ERROR_SUCCESS. Cheap when no fault is set.
  LONG Check(const std::u16string& upperPath, RegistryFault kind) const;

  // Every key path with a Delete fault, with its error.
  std::vector<std::pair<std::u16string, LONG>> DeleteFaults() const;

 private:
  RegistryFaults() = default;
  ~RegistryFaults() = delete;
  struct Fault {
    std::u16string path;
    RegistryFault kind;
    LONG error;
  };
  std::vector<Fault> faults_;
  bool any_ = false;
  mutable std::mutex mutex_;
};

}  // namespace platform::registry
