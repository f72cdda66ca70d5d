// Loading and enabling printer driver modules.
#include "platform/ddi/internal/driver_module.h"

#include <map>
#include <mutex>

#include "platform/base/error.h"
#include "platform/kernel/module.h"

namespace platform::ddi {

namespace {

// The most entries a driver's table may have; more is a broken table.
constexpr ULONG kMaxTableEntries = 1024;

std::mutex& ModulesLock() {
  static std::mutex lock;
  return lock;
}

std::map<std::u16string, std::weak_ptr<DriverModule>>& LoadedModules() {
  static std::map<std::u16string, std::weak_ptr<DriverModule>> modules;
  return modules;
}

}  // namespace

std::shared_ptr<DriverModule> DriverModule::Load(const std::u16string& path) {
  std::lock_guard<std::mutex> guard(ModulesLock());
  if (auto shared = LoadedModules()[path].lock()) return shared;
  HMODULE module = LoadLibraryW(path.c_str());
  if (module == nullptr) return nullptr;
  std::shared_ptr<DriverModule> driver(new DriverModule());
  driver->module_ = module;  // freed by the destructor from here on
  auto enable = reinterpret_cast<PFN_DrvEnableDriver>(GetProcAddress(module, "DrvEnableDriver"));
  DRVENABLEDATA data{};
  if (enable == nullptr || !enable(DDI_ENGINE_VERSION, sizeof data, &data) || data.c > kMaxTableEntries ||
      (data.c > 0 && data.pdrvfn == nullptr) || data.iDriverVersion < DDI_DRIVER_VERSION_NT4) {
    SetLastError(ERROR_BAD_DRIVER);
    return nullptr;
  }
  driver->version_ = data.iDriverVersion;
  for (ULONG i = 0; i < data.c; ++i)
    if (data.pdrvfn[i].iFunc < INDEX_LAST) driver->table_[data.pdrvfn[i].iFunc] = data.pdrvfn[i].pfn;
  // DrvDisableDriver is exported by name, whether or not the table has it.
  if (!driver->table_[INDEX_DrvDisableDriver])
    driver->table_[INDEX_DrvDisableDriver] = GetProcAddress(module, "DrvDisableDriver");
  driver->enabled_ = true;
  LoadedModules()[path] = driver;
  return driver;
}

DriverModule::~DriverModule() {
  if (enabled_) {
    if (auto disable = Get<PFN_DrvDisableDriver>(INDEX_DrvDisableDriver)) disable();
  }
  if (module_) FreeLibrary(module_);
}

}  // namespace platform::ddi
