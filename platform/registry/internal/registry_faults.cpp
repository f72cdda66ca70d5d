/*
 * Keeps a process-wide list of errors to report for given key paths and operations. Opening and
 * writing ask Check for a match, while deleting a key fetches all Delete faults at once. One mutex
 * guards the list and its flag.
 */
#include "platform/registry/internal/registry_faults.h"

#include "platform/base/machine.h"

namespace platform::registry {

RegistryFaults& RegistryFaults::Instance() {
  // The object is never destroyed, so the pointer held by the machine-change callback stays valid.
  static RegistryFaults* faults = [] {
    auto* created = new RegistryFaults;
    OnMachineChanged([created] { created->Clear(); });
    return created;
  }();
  return *faults;
}

void RegistryFaults::Add(std::u16string upperPath, RegistryFault kind, LONG error) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.push_back({std::move(upperPath), kind, error});
  any_ = true;
}

void RegistryFaults::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.clear();
  any_ = false;
}

LONG RegistryFaults::Check(const std::u16string& upperPath, RegistryFault kind) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!any_) return ERROR_SUCCESS;
  for (const Fault& fault : faults_) {
    // The earliest fault added wins when two share a path and kind.
    if (fault.kind == kind && fault.path == upperPath) return fault.error;
  }
  return ERROR_SUCCESS;
}

std::vector<std::pair<std::u16string, LONG>> RegistryFaults::DeleteFaults() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::pair<std::u16string, LONG>> result;
  for (const Fault& fault : faults_) {
    if (fault.kind == RegistryFault::Delete) result.emplace_back(fault.path, fault.error);
  }
  return result;
}

}  // namespace platform::registry
