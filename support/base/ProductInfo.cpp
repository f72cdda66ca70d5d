/*
 * Holds the module's one product record and the constant tables of installed file names. Readers
 * see the record through a const reference and start-up code writes the same object through an
 * accessor. Win9xLevel must be set before the platform's names are selected, because a level of 0
 * picks the NT table.
 */
#include "support/base/ProductInfo.h"

namespace {

// Has to stay constexpr, as the constinit record below is built from it.
constexpr ProductInfoRecord InitialRecord() {
  ProductInfoRecord initial{};
  initial.ResourceLibraryName = TEXT("vqxr132.dll");
  return initial;
}

// Constant-initialised, so the name is in place before any code of the
// module runs, static constructors included.
constinit ProductInfoRecord record = InitialRecord();

}  // namespace

// Bound to the record itself, so readers see every later write and reset.
const ProductInfoRecord& ProductInfo = record;

ProductInfoRecord& MutableProductInfo() { return record; }

// Also sets the selected file names back to null until SelectInstalledFileNames runs again.
void ResetProductInfo() { record = InitialRecord(); }

// The initialisers are positional and must keep the field order of InstalledFileNames.
const InstalledFileNames kWin9xFileNames = {
    TEXT("Windows 4.0"),  TEXT("vqxdr1.drv"),  TEXT("vqxdr1.drv"),   TEXT("vqxdes1a.dll"),
    TEXT("vqxmon1a.dll"), TEXT("vqxui1a.dll"), TEXT("vqxdis1a.exe"),
};

const InstalledFileNames kNtFileNames = {
    TEXT("Windows NT x86"), TEXT("vqxgraf1.dll"), TEXT("vqxint1.dll"), TEXT("vqxdes1a.dll"),
    TEXT("vqxmon1.dll"),    TEXT("vqxui1a.dll"),  TEXT("vqxdis1.exe"),
};

// Copies pointers, not text; the string literals they point to last as long as the module.
void SelectInstalledFileNames(ProductInfoRecord& r) {
  const InstalledFileNames& names = r.Win9xLevel > 0 ? kWin9xFileNames : kNtFileNames;
  r.Environment = names.Environment;
  r.DriverFile = names.DriverFile;
  r.ConfigFile = names.ConfigFile;
  r.ReaderLibrary = names.ReaderLibrary;
  r.MonitorLibrary = names.MonitorLibrary;
  r.HandlerLibrary = names.HandlerLibrary;
  r.DispatcherProgram = names.DispatcherProgram;
}

// The closing nullptr is the only end mark of these lists, so new names go before it.
const LPCTSTR kWin9xInstallFiles[] = {
    TEXT("vqxr116.dll"),  TEXT("vqxr132.dll"),  TEXT("vqxdr1.drv"),
    TEXT("vqxdes1a.dll"), TEXT("vqxmon1a.dll"), TEXT("vqxui1a.dll"),
    TEXT("vqxdis1a.exe"), TEXT("vqx1-9x.inf"),  nullptr,
};

const LPCTSTR kNtInstallFiles[] = {
    TEXT("vqxgraf1.dll"),
    TEXT("vqxgraf1-NT.dll"),
    TEXT("vqxgraf1-2K.dll"),
    TEXT("vqxint1.dll"),
    TEXT("vqxint1-NT.dll"),
    TEXT("vqxint1-2K.dll"),
    TEXT("vqxuser1.dll"),
    TEXT("vqxdes1a.dll"),
    TEXT("vqxmon1.dll"),
    TEXT("vqxui1a.dll"),
    TEXT("vqxdis1.exe"),
    TEXT("vqx1-NT.inf"),
    nullptr,
};

const LPCTSTR kCommonInstallFiles[] = {
    TEXT("vqxinst1.exe"), TEXT("vqxent1a.dll"), TEXT("vqxread1.txt"), TEXT("vqx1.ini"),
    TEXT("vqxe1.doc"),    TEXT("vqx1.cnt"),     TEXT("vqx1.gid"),     nullptr,
};
