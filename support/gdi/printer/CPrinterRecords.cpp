// CPrinter's spooler records: the PRINTER_INFO levels and the three stored
// DEVMODEs of a printer.
#include <cstring>

#include "platform/base/error.h"
#include "platform/base/format.h"
#include "support/base/MallocPtr.h"
#include "support/gdi/printer/CPrinter.h"
#include "support/system/ErrorReporter.h"
#include "support/system/HeapMemory.h"
#include "support/system/SystemInfo.h"
#include "support/system/paper/DevModeRecords.h"

namespace {

// Global and per-user DEVMODEs exist from Windows 2000 on.
bool HasGlobalDevModes() {
  int win9x = 0, nt = 0;
  GetOsVersion(&win9x, &nt, nullptr, nullptr);
  return nt >= 2;
}

// A copy of the DEVMODE of a record's block, or none; false when the copy
// cannot be made (reported unless quiet).
BOOL CopyDevMode(const DEVMODE* devMode, DEVMODE** out, bool quiet, LPCTSTR allocText) {
  // A record without a DEVMODE counts as success; *out keeps the null that the public getters put
  // there.
  if (!devMode) return TRUE;
  // The driver's private data follows the public part, so both sizes count: a dmSize of 220 with a
  // dmDriverExtra of 1000 makes a copy of 1220 bytes.
  size_t size = devMode->dmSize + devMode->dmDriverExtra;
  // A failure here is reported below, with the caller's text.
  auto* copy = static_cast<DEVMODE*>(malloc(size));
  if (!copy) {
    if (!quiet) ShowInternalError(allocText);
    return FALSE;
  }
  std::memcpy(copy, devMode, size);
  // The caller frees with FreeMem, which is free.
  *out = copy;
  return TRUE;
}

BOOL GetStoredDevMode(HANDLE printer, DWORD level, DEVMODE** out, bool quiet, LPCTSTR allocText) {
  LPBYTE block = nullptr;
  if (!CPrinter::GetPrinterInfo(printer, level, &block, quiet)) return FALSE;
  // Frees the record on return. Its pDevMode points into that same block, which is why the caller
  // gets a copy.
  const MallocPtr<BYTE> owned(block);
  // PRINTER_INFO_8 and PRINTER_INFO_9 both consist of a single pDevMode, so one cast serves both
  // levels.
  const DEVMODE* devMode = level == 2 ? reinterpret_cast<PRINTER_INFO_2*>(block)->pDevMode
                                      : reinterpret_cast<PRINTER_INFO_8*>(block)->pDevMode;
  return CopyDevMode(devMode, out, quiet, allocText);
}

using DevModeGetter = BOOL (*)(HANDLE, DEVMODE**, bool);

// Writes `devMode` through `level` unless the stored one equals it.
BOOL SetStoredDevMode(HANDLE printer, DWORD level, const DEVMODE* devMode, bool quiet, DevModeGetter get) {
  DEVMODE* stored = nullptr;
  // The getter also brings its checks along: for levels 8 and 9 before Windows 2000 it fails, and
  // nothing is written.
  if (!get(printer, &stored, quiet)) return FALSE;
  const MallocPtr<DEVMODE> current(stored);
  // An equal DEVMODE returns success without calling SetPrinter.
  if (EqualDevModes(current.get(), devMode)) return TRUE;
  BOOL written = FALSE;
  // Level 2 writes the complete printer record, so the current one is read first and only its
  // pDevMode replaced; the other fields go back as they were read. Levels 8 and 9 carry nothing
  // else and need no reading.
  if (level == 2) {
    const MallocPtr<PRINTER_INFO_2> record(CPrinter::GetPrinterInfo2(printer, quiet));
    if (!record) return FALSE;
    // The record only borrows the caller's DEVMODE: freeing the record's block does not free it.
    record->pDevMode = const_cast<DEVMODE*>(devMode);
    written = SetPrinter(printer, 2, reinterpret_cast<LPBYTE>(record.get()), 0);
  } else {
    PRINTER_INFO_8 record{const_cast<DEVMODE*>(devMode)};
    written = SetPrinter(printer, level, reinterpret_cast<LPBYTE>(&record), 0);
  }
  if (!written && !quiet) ShowApiError(TEXT("SetPrinter"));
  return written;
}

}  // namespace

BOOL CPrinter::GetPrinterInfo(HANDLE printer, DWORD level, LPBYTE* out, bool quiet) {
  *out = nullptr;
  // A null handle fails without a report, even when quiet is false.
  if (!printer) return FALSE;
  // Clears an older error code, so that a leftover ERROR_INSUFFICIENT_BUFFER cannot pass for the
  // answer to the size query.
  SetLastError(0);
  DWORD needed = 0;
  if (!GetPrinter(printer, level, nullptr, 0, &needed) && GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
    if (!quiet) ShowApiError(TEXT("GetPrinter"));
    return FALSE;
  }
  // The record can grow between two calls. If 900 bytes were asked for and it now takes 960,
  // GetPrinter fails and sets needed to 960, and the next pass allocates that much.
  for (int attempt = 0; attempt < kPrinterInfoAttempts; ++attempt) {
    // At least 1 byte is requested because malloc(0) may return null, which would look like a
    // failed allocation.
    MallocPtr<BYTE> block(static_cast<LPBYTE>(malloc(needed ? needed : 1)));
    if (!block) {
      if (!quiet) {
        TCHAR text[64];
        wsprintf(text, TEXT("could not allocate PRINTER_INFO_%u"), static_cast<unsigned>(level));
        ShowInternalError(text);
      }
      return FALSE;
    }
    std::memset(block.get(), 0, needed ? needed : 1);
    if (GetPrinter(printer, level, block.get(), needed, &needed)) {
      *out = block.release();
      return TRUE;
    }
    // Any error other than a too small buffer ends the attempts; the code is set again right
    // before the report.
    DWORD error = GetLastError();
    if (error != ERROR_INSUFFICIENT_BUFFER) {
      SetLastError(error);
      if (!quiet) ShowApiError(TEXT("GetPrinter"));
      return FALSE;
    }
  }
  // A record that keeps growing is given up without a word.
  return FALSE;
}

// The strings and structures the record refers to lie in the same block, so they are gone once the
// caller frees it.
PRINTER_INFO_2* CPrinter::GetPrinterInfo2(HANDLE printer, bool quiet) {
  LPBYTE block = nullptr;
  return GetPrinterInfo(printer, 2, &block, quiet) ? reinterpret_cast<PRINTER_INFO_2*>(block) : nullptr;
}

PRINTER_INFO_8* CPrinter::GetPrinterInfo8(HANDLE printer, bool quiet) {
  LPBYTE block = nullptr;
  return GetPrinterInfo(printer, 8, &block, quiet) ? reinterpret_cast<PRINTER_INFO_8*>(block) : nullptr;
}

PRINTER_INFO_9* CPrinter::GetPrinterInfo9(HANDLE printer, bool quiet) {
  LPBYTE block = nullptr;
  return GetPrinterInfo(printer, 9, &block, quiet) ? reinterpret_cast<PRINTER_INFO_9*>(block) : nullptr;
}

BOOL CPrinter::GetDfltDevMode(HANDLE printer, DEVMODE** out, bool quiet) {
  *out = nullptr;
  return GetStoredDevMode(printer, 2, out, quiet, TEXT("CPrinter::GetDfltDevMode could not allocate DEVMODE"));
}

BOOL CPrinter::GetGlobalDevMode(HANDLE printer, DEVMODE** out, bool quiet) {
  *out = nullptr;
  // An older system gives FALSE without a report, whatever quiet says.
  if (!HasGlobalDevModes()) return FALSE;
  return GetStoredDevMode(printer, 8, out, quiet, TEXT("CPrinter::GetGlobalDevMode could not allocate DEVMODE"));
}

BOOL CPrinter::GetUserDevMode(HANDLE printer, DEVMODE** out, bool quiet) {
  *out = nullptr;
  if (!HasGlobalDevModes()) return FALSE;
  return GetStoredDevMode(printer, 9, out, quiet, TEXT("CPrinter::GetUserDevMode could not allocate DEVMODE"));
}

// The level and the getter must belong together, since the getter supplies the stored DEVMODE that
// decides whether this level is written.
BOOL CPrinter::SetDfltDevMode(HANDLE printer, const DEVMODE* devMode, bool quiet) {
  return SetStoredDevMode(printer, 2, devMode, quiet, &CPrinter::GetDfltDevMode);
}

BOOL CPrinter::SetGlobalDevMode(HANDLE printer, const DEVMODE* devMode, bool quiet) {
  return SetStoredDevMode(printer, 8, devMode, quiet, &CPrinter::GetGlobalDevMode);
}

BOOL CPrinter::SetUserDevMode(HANDLE printer, const DEVMODE* devMode, bool quiet) {
  return SetStoredDevMode(printer, 9, devMode, quiet, &CPrinter::GetUserDevMode);
}
