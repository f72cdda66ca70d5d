// The virtual printer for benchmarks that print as an application prints:
// the printer "Vellum PDF" on a driver whose file is the driver module
// vqxgraf1 (found beside the program), and the machine's product record
// set up so that the driver finds the dispatcher pipe of an in-process
// dispatcher (testing/FakeDispatcher.h).
#pragma once

#include <string>

#include "platform/base/codepage.h"
#include "platform/spooler/spooler_model.h"
#include "platform/spooler/winspool.h"
#include "support/base/ProductInfo.h"

namespace bench {

constexpr char16_t kVirtualPrinter[] = u"Vellum PDF";

// False when the spooler refused the driver or the printer.
inline bool InstallVirtualPrinter() {
  ProductInfoRecord& info = MutableProductInfo();
  lstrcpy(info.PipeName, TEXT("\\\\.\\pipe\\VQX1_Dispatcher"));
  SelectInstalledFileNames(info);
  info.DefaultPaperSize = 1;
  info.Silent = 1;
  constexpr char16_t kDriverName[] = u"Vellum PDF Driver";
  DRIVER_INFO_3W driver{};
  driver.cVersion = 3;
  driver.pName = const_cast<LPWSTR>(kDriverName);
  driver.pDriverPath = const_cast<LPWSTR>(u"vqxgraf1.dll");
  if (!AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&driver))) return false;
  if (!platform::SetDriverModel(kDriverName, platform::DriverModel{})) return false;
  PRINTER_INFO_2W printer{};
  printer.pPrinterName = const_cast<LPWSTR>(kVirtualPrinter);
  printer.pDriverName = const_cast<LPWSTR>(kDriverName);
  printer.pPortName = const_cast<LPWSTR>(u"LPT1:");
  HANDLE handle = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&printer));
  if (handle == nullptr) return false;
  ClosePrinter(handle);
  return true;
}

}  // namespace bench
