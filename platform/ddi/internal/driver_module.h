// A printer driver module loaded through the platform's module loader and
// enabled (DrvEnableDriver): its hook table indexed by function number.
// One per module file in the process, shared by the devices that use it;
// DrvDisableDriver runs and the module is freed when the last one lets go.
#pragma once

#include <memory>
#include <string>

#include "platform/ddi/winddi.h"

namespace platform::ddi {

class DriverModule {
 public:
  // Loads and enables the module at `path` (a Windows path or a bare
  // module name). Null with the loader's error, or ERROR_BAD_DRIVER when
  // it has no DrvEnableDriver or that fails or answers a bad table.
  [[nodiscard]] static std::shared_ptr<DriverModule> Load(const std::u16string& path);
  ~DriverModule();
  DriverModule(const DriverModule&) = delete;
  DriverModule& operator=(const DriverModule&) = delete;

  // The driver's function for an index; null when it gave none.
  PFN Function(ULONG index) const { return index < INDEX_LAST ? table_[index] : nullptr; }
  template <class F>
  F Get(ULONG index) const {
    return reinterpret_cast<F>(Function(index));
  }
  ULONG Version() const { return version_; }

 private:
  DriverModule() = default;
  HMODULE module_ = nullptr;
  PFN table_[INDEX_LAST] = {};
  ULONG version_ = 0;
  bool enabled_ = false;
};

}  // namespace platform::ddi
