// CDriverList: the printer drivers of one environment.
#include "support/system/spooler/CDriverList.h"

#include "platform/base/error.h"
#include "platform/base/format.h"
#include "platform/base/memory.h"
#include "platform/base/tstring.h"
#include "support/base/ProductInfo.h"

CDriverList::CDriverList(LPCTSTR environment) {
  if (environment) (void)Enumerate(environment);
}

CDriverList::~CDriverList() = default;

// Anything read before is dropped first, so a failed call leaves an empty list, never the old
// records. The block is freed here, which ends the life of every record pointer handed out
// earlier.
int CDriverList::Enumerate(LPCTSTR environment) {
  cursor_ = 0;
  count_ = 0;
  buffer_.Free();
  DWORD needed = 0, returned = 0;
  LPTSTR name = const_cast<LPTSTR>(environment);
  // The sizing call is expected to fail and leave the byte count in `needed`. Success without a
  // buffer, or a count of 0, means there is nothing to read, so an environment without drivers
  // returns 0 as well.
  if (EnumPrinterDrivers(nullptr, name, 3, nullptr, 0, &needed, &returned) || needed == 0) return 0;
  if (!buffer_.Alloc(needed, GMEM_MOVEABLE, 0)) return 0;
  if (!EnumPrinterDrivers(nullptr, name, 3, buffer_.GetData(), needed, &needed, &returned)) {
    buffer_.Free();
    return 0;
  }
  count_ = static_cast<int>(returned);
  return 1;
}

const DRIVER_INFO_3* CDriverList::GetFirst(LPCTSTR environment) {
  if (environment && !Enumerate(environment)) return nullptr;
  cursor_ = 0;
  return GetNext();
}

const DRIVER_INFO_3* CDriverList::GetNext() {
  if (cursor_ >= count_ || !buffer_.GetData()) return nullptr;
  // The block starts with the array of records; the strings they point to lie behind it in the
  // same block.
  return reinterpret_cast<const DRIVER_INFO_3*>(buffer_.GetData()) + cursor_++;
}

int CDriverList::HasDriver(DWORD version, LPCTSTR name) const {
  if (!name || !buffer_.GetData()) return 0;
  const auto* drivers = reinterpret_cast<const DRIVER_INFO_3*>(buffer_.GetData());
  for (int i = 0; i < count_; ++i) {
    if (drivers[i].pName && _tcsicmp(drivers[i].pName, name) == 0 && (version == 0 || drivers[i].cVersion == version)) {
      return 1;
    }
  }
  return 0;
}

namespace {

struct VersionText {
  TCHAR text[8];
};

VersionText FindInstalledDriverVersion() {
  CNtDriverList drivers;
  int version = 3;
  // The order decides: with both versions installed, 3 is found first and 2 is not looked up.
  for (int candidate : {3, 2}) {
    if (drivers.HasDriver(static_cast<DWORD>(candidate), ProductInfo.DriverName)) {
      version = candidate;
      break;
    }
  }
  VersionText found{};
  wsprintf(found.text, TEXT("%d"), version);
  return found;
}

}  // namespace

LPCTSTR GetInstalledDriverVersionText() {
  // A static's initialisation runs once even when threads ask together.
  static const VersionText installed = FindInstalledDriverVersion();
  return installed.text;
}
