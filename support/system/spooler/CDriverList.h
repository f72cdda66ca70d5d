// CDriverList: the printer drivers installed for one environment, as
// EnumPrinterDrivers gives them (level 3), walked with a cursor; and the
// version of the product's installed NT driver.
//
// The records live in one global-memory block that the list owns; records
// the operations return stay valid until the next enumeration. One thread
// at a time.
#pragma once

#include "platform/base/types.h"
#include "platform/spooler/winspool.h"
#include "support/system/CGlobalBuffer.h"

class CDriverList {
 public:
  // Enumerates at once when an environment is given.
  explicit CDriverList(LPCTSTR environment = nullptr);
  virtual ~CDriverList();
  CDriverList(const CDriverList&) = delete;
  CDriverList& operator=(const CDriverList&) = delete;

  // 1 with the drivers of the environment read; 0 when they cannot be.
  int Enumerate(LPCTSTR environment);
  // Enumerates anew when an environment is given; the first record or null.
  const DRIVER_INFO_3* GetFirst(LPCTSTR environment = nullptr);
  const DRIVER_INFO_3* GetNext();
  // A driver of that name (without case) and, unless `version` is 0, of
  // that cVersion.
  int HasDriver(DWORD version, LPCTSTR name) const;
  int GetCount() const { return count_; }

 private:
  int cursor_ = 0;
  int count_ = 0;
  CGlobalBuffer buffer_;
};

// The drivers of Windows 9x ("Windows 4.0") and of NT ("Windows NT x86").
class CWin9xDriverList : public CDriverList {
 public:
  CWin9xDriverList() : CDriverList(TEXT("Windows 4.0")) {}
};
class CNtDriverList : public CDriverList {
 public:
  CNtDriverList() : CDriverList(TEXT("Windows NT x86")) {}
};

// "3" or "2": the first of versions 3 and 2 under which the NT environment
// has the product's driver (ProductInfo.DriverName); "3" when neither has
// it. Computed once per process.
LPCTSTR GetInstalledDriverVersionText();
