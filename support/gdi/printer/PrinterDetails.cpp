// Single facts about installed printers by name, the default printer and
// sharing.
#include "support/gdi/printer/PrinterDetails.h"

#include <vector>

#include "platform/base/error.h"
#include "platform/base/format.h"
#include "platform/base/tstring.h"
#include "platform/registry/profile.h"
#include "platform/spooler/winspool.h"
#include "platform/user/messages.h"
#include "support/base/MallocPtr.h"
#include "support/base/text/BoundedText.h"
#include "support/base/text/PathText.h"
#include "support/gdi/printer/CPrinter.h"
#include "support/system/HeapMemory.h"
#include "support/system/SystemInfo.h"
#include "support/system/files/UncNames.h"
#include "support/system/settings/CLanManServersKey.h"

namespace {

// The size of the text read from a [Devices] entry.
constexpr int kDeviceEntrySize = 300;
// The size of a device text of SetDefaultPrinter, terminator included.
constexpr int kDeviceTextSize = 260;

bool IsWindows9x() {
  int win9x = 0, nt = 0;
  GetOsVersion(&win9x, &nt, nullptr, nullptr);
  return win9x != 0;
}

// Gives the outputs their common rules: a null `out` is skipped, a null text becomes an empty one,
// and the copy is bounded by MAX_PATH, so a smaller buffer must not be passed.
void CopyOut(LPTSTR out, LPCTSTR text) {
  if (out) CopyStringBounded(out, MAX_PATH, text ? text : TEXT(""));
}

// The driver's file name without folder and extension.
bool ReadDriverFile(HANDLE printer, LPTSTR out) {
  DWORD needed = 0;
  LPTSTR environment = const_cast<LPTSTR>(GetDriverEnvironment());
  // The size query is expected to fail with ERROR_INSUFFICIENT_BUFFER and to report the size in
  // `needed`. Success without a buffer, or another error, gives nothing to read.
  if (GetPrinterDriver(printer, environment, 3, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
    return false;
  }
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterDriver(printer, environment, 3, buffer.data(), needed, &needed)) return false;
  // pDriverPath points into `buffer`, so the title has to be copied out before the function
  // returns.
  LPCTSTR path = reinterpret_cast<DRIVER_INFO_3*>(buffer.data())->pDriverPath;
  if (!path) return false;
  GetFileTitlePart(path, out);
  return true;
}

}  // namespace

BOOL GetPrinterDetails(LPCTSTR name, LPTSTR driver, LPTSTR port, LPTSTR share, LPTSTR driverFile) {
  // Emptying comes before the checks, so a null name or a printer that cannot be opened still
  // leaves defined outputs.
  for (LPTSTR out : {driver, port, share, driverFile}) CopyOut(out, nullptr);
  HANDLE printer = nullptr;
  if (!name || !OpenPrinter(name, &printer, nullptr)) return FALSE;
  BOOL result = TRUE;
  // Level 2 is read just when one of its parts is wanted; a call for the driver file alone skips
  // it.
  if (driver || port || share) {
    if (const MallocPtr<PRINTER_INFO_2> record{CPrinter::GetPrinterInfo2(printer, false)}) {
      CopyOut(driver, record->pDriverName);
      CopyOut(port, record->pPortName);
      CopyOut(share, record->pShareName);
    } else {
      result = FALSE;
    }
  }
  // A failed level 2 read skips the driver file. If the driver file itself fails, the result is
  // FALSE although driver, port and share may already be filled.
  if (result && driverFile) {
    TCHAR file[MAX_PATH];
    result = ReadDriverFile(printer, file) ? TRUE : FALSE;
    if (result) CopyOut(driverFile, file);
  }
  ClosePrinter(printer);
  return result;
}

BOOL GetPrinterDriverName(LPCTSTR name, LPTSTR out) { return GetPrinterDetails(name, out, nullptr, nullptr, nullptr); }
BOOL GetPrinterPort(LPCTSTR name, LPTSTR out) { return GetPrinterDetails(name, nullptr, out, nullptr, nullptr); }
BOOL GetPrinterDriverFile(LPCTSTR name, LPTSTR out) { return GetPrinterDetails(name, nullptr, nullptr, nullptr, out); }

BOOL GetPrinterShareName(LPCTSTR name, LPTSTR out) {
  // Success of the LanMan lookup is final even when it yields an empty share name; level 2 is
  // asked when the lookup fails.
  if (!IsWindows9x() && IsUncPath(name) && GetLanManShareName(name, out)) return TRUE;
  return GetPrinterDetails(name, nullptr, nullptr, out, nullptr);
}

BOOL GetLanManShareName(LPCTSTR name, LPTSTR out) {
  CopyOut(out, nullptr);
  TCHAR server[MAX_PATH];
  LPCTSTR printer = nullptr;
  if (!SplitUncName(name, server, MAX_PATH, &printer)) return FALSE;
  CLanManServersKey servers(0);
  CRegistryKey key;
  if (!servers.GetHandle() || !key.Open(servers.GetHandle(), TEXT("%s\\Printers\\%s"), server, printer)) {
    return FALSE;
  }
  // A length of 0 covers a missing "Share Name" as well as an empty one. The output is emptied
  // again, and the result stays TRUE because the printer's key was found.
  if (key.GetStringInto(TEXT("Share Name"), out, MAX_PATH, false) == 0) CopyOut(out, nullptr);
  return TRUE;
}

int FindPrinterByShare(LPCTSTR server, LPCTSTR share, LPTSTR out) {
  CopyOut(out, nullptr);
  TCHAR name[MAX_PATH];
  // The 3 stands for the two leading backslashes and the terminator: a server name of 257
  // characters just fits the 260 of `name`.
  if (!server || !share || _tcslen(server) + 3 > MAX_PATH) return 0;
  wsprintf(name, TEXT("\\\\%s"), server);
  DWORD needed = 0, returned = 0;
  // Success without a buffer means there are no printers to list, so it returns 0 like an error
  // does.
  if (EnumPrinters(PRINTER_ENUM_SHARED | PRINTER_ENUM_NAME, name, 2, nullptr, 0, &needed, &returned) ||
      GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
    return 0;
  }
  std::vector<BYTE> buffer(needed);
  if (!EnumPrinters(PRINTER_ENUM_SHARED | PRINTER_ENUM_NAME, name, 2, buffer.data(), needed, &needed, &returned)) {
    return 0;
  }
  const auto* records = reinterpret_cast<const PRINTER_INFO_2*>(buffer.data());
  for (DWORD i = 0; i < returned; ++i) {
    // Either name can be null in a record. A printer name too long for `out` is passed over
    // instead of being cut, and the search goes on.
    if (records[i].pShareName && _tcsicmp(records[i].pShareName, share) == 0 && records[i].pPrinterName &&
        _tcslen(records[i].pPrinterName) < MAX_PATH) {
      CopyOut(out, records[i].pPrinterName);
      return static_cast<int>(_tcslen(out));
    }
  }
  return 0;
}

LPCTSTR GetDriverEnvironment() { return IsWindows9x() ? TEXT("Windows 4.0") : TEXT("Windows NT x86"); }

// An entry "winspool,Ne00:" yields "Ne00:". Whatever follows a second comma stays in the result.
// An unlisted printer gives an empty entry, hence no comma and a null result, as does a failed
// allocation.
LPTSTR GetDevicePort(LPCTSTR name) {
  if (!name || !*name) return nullptr;
  TCHAR entry[kDeviceEntrySize];
  GetProfileString(TEXT("Devices"), name, TEXT(""), entry, kDeviceEntrySize);
  LPTSTR comma = _tcschr(entry, ',');
  if (!comma) return nullptr;
  size_t length = _tcslen(comma + 1);
  auto* port = static_cast<LPTSTR>(AllocMem((length + 1) * sizeof(TCHAR), FALSE));
  if (port) _tcscpy(port, comma + 1);
  return port;
}

bool PrinterSupportsDuplex(LPCTSTR name) {
  const MallocPtr<TCHAR> port(GetDevicePort(name));
  // DeviceCapabilities returns -1 on failure, so comparing with 0 counts a failed query as no
  // duplex.
  return port && DeviceCapabilities(name, port.get(), DC_DUPLEX, nullptr, nullptr) > 0;
}

// The temporary CPrinter is gone at the end of the statement, so nothing stays behind from the
// test.
bool PrinterExists(LPCTSTR name) { return CPrinter(name, kPrinterAccessDefault, nullptr, nullptr).IsValid(); }

BOOL SetDefaultPrinter(LPCTSTR device) {
  if (!device || !*device || _tcslen(device) >= kDeviceTextSize) return FALSE;
  TCHAR text[kDeviceTextSize];
  bool win9x = IsWindows9x();
  if (_tcschr(device, ',')) {
    _tcscpy(text, device);
  } else {
    TCHAR middle[MAX_PATH], port[MAX_PATH];
    // The middle part depends on the system: NT takes the fixed text "WINSPOOL", while Windows 9x
    // needs the driver's file name, and without it there is no device text.
    if (!win9x) {
      _tcscpy(middle, TEXT("WINSPOOL"));
    } else if (!GetPrinterDriverFile(device, middle)) {
      return FALSE;
    }
    if (!GetPrinterPort(device, port)) return FALSE;
    // The 3 covers two commas and the terminator: "Office", "WINSPOOL" and "LPT1:" need 6 + 8 + 5
    // + 3 = 22 characters. Testing first matters because wsprintf does not know the size of
    // `text`.
    if (_tcslen(device) + _tcslen(middle) + _tcslen(port) + 3 > kDeviceTextSize) return FALSE;
    wsprintf(text, TEXT("%s,%s,%s"), device, middle, port);
  }
  // A failed write is a failure, whatever the broadcast says.
  if (!WriteProfileString(TEXT("Windows"), TEXT("Device"), text)) return FALSE;
  DWORD_PTR result = 0;
  LPARAM section = win9x ? reinterpret_cast<LPARAM>(TEXT("Windows")) : 0;
  // The timeout of 1000 ms keeps a hanging window from blocking the call for good. The default
  // printer is already written at this point, so FALSE from here does not mean it is unchanged.
  return SendMessageTimeout(HWND_BROADCAST, WM_WININICHANGE, 0, section, SMTO_NORMAL, 1000, &result) ? TRUE : FALSE;
}

BOOL SetPrinterShare(LPCTSTR name, LPCTSTR share) {
  HANDLE printer = nullptr;
  PRINTER_DEFAULTS defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!name || !OpenPrinter(name, &printer, &defaults)) return FALSE;
  BOOL result = FALSE;
  // SetPrinter at level 2 takes a whole record, so the current one is read, changed in its share
  // name and shared attribute, and handed back with the rest as it was.
  if (const MallocPtr<PRINTER_INFO_2> record{CPrinter::GetPrinterInfo2(printer, true)}) {
    // The record borrows the caller's text, which must stay valid until SetPrinter has returned.
    record->pShareName = const_cast<LPTSTR>(share);
    if (share) {
      record->Attributes |= PRINTER_ATTRIBUTE_SHARED;
    } else {
      record->Attributes &= ~PRINTER_ATTRIBUTE_SHARED;
    }
    result = SetPrinter(printer, 2, reinterpret_cast<LPBYTE>(record.get()), 0);
  }
  ClosePrinter(printer);
  return result;
}
