/*
 * Implements a port that accepts print data and throws it away, while presenting itself to the
 * spooler as a working port. Opening creates a PortInfo that serves as the handle; starting a
 * document attaches a printer handle and job id to it, and ending the document or closing the port
 * releases the printer. Writes and reads never touch that state. Enumeration is independent of any
 * open port and builds its answer from the product strings.
 */
#include "monitor/PortMonitor.h"

#include <cstring>
#include <new>

#include "platform/base/error.h"
#include "platform/base/tstring.h"
#include "platform/spooler/winspool.h"
#include "support/base/ProductInfo.h"
#include "support/system/ErrorReporter.h"

namespace {

// Copies `text` (with its terminator) so that it ends at `end`; returns
// where it starts.
LPTSTR PlaceBefore(LPBYTE end, LPCTSTR text, size_t bytes) {
  LPBYTE start = end - bytes;
  std::memcpy(start, text, bytes);
  return reinterpret_cast<LPTSTR>(start);
}

// Clearing the handle lets this run repeatedly: ending a document and then closing the port closes
// the printer once.
void ReleasePrinter(PortInfo* info) {
  if (info->printer) (void)ClosePrinter(info->printer);
  info->printer = nullptr;
}

}  // namespace

BOOL MonEnumPorts(LPTSTR, DWORD level, LPBYTE ports, DWORD size, LPDWORD needed, LPDWORD returned) {
  const size_t portBytes = (_tcslen(ProductInfo.PortName) + 1) * sizeof(TCHAR);
  const size_t titleBytes = (_tcslen(ProductInfo.AppTitle) + 1) * sizeof(TCHAR);
  size_t required;
  if (level == 1) {
    required = sizeof(PORT_INFO_1) + portBytes;
  } else if (level == 2) {
    // The title counts twice because the monitor name and the description each get their own copy.
    required = sizeof(PORT_INFO_2) + portBytes + 2 * titleBytes;
  } else {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  *needed = static_cast<DWORD>(required);
  *returned = 0;
  // The strings end at the buffer's last whole character, so that UTF-16
  // text stays aligned in a buffer of an odd size.
  const DWORD usable = size - size % static_cast<DWORD>(sizeof(TCHAR));
  // The needed size is already stored here, so a caller can ask with a null buffer and retry with
  // one large enough.
  if (!ports || usable < required) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  // Strings are placed backwards from the end. With 200 usable bytes, a port name of 10 and a
  // title of 20, they start at 190, 170 and 150.
  LPBYTE end = ports + usable;
  LPTSTR port = PlaceBefore(end, ProductInfo.PortName, portBytes);
  if (level == 1) {
    PORT_INFO_1 info{port};
    std::memcpy(ports, &info, sizeof info);
  } else {
    LPTSTR monitor = PlaceBefore(end - portBytes, ProductInfo.AppTitle, titleBytes);
    LPTSTR description = PlaceBefore(end - portBytes - titleBytes, ProductInfo.AppTitle, titleBytes);
    PORT_INFO_2 info{port, monitor, description, PORT_TYPE_WRITE, 0};
    std::memcpy(ports, &info, sizeof info);
  }
  *returned = 1;
  return TRUE;
}

BOOL MonOpenPort(LPTSTR, LPHANDLE port) {
  // The braces zero the record, so the first MonStartDocPort finds no printer to close.
  auto* info = new (std::nothrow) PortInfo{};
  if (!info) {
    ShowInternalError(TEXT("new PortInfo failed"));
    return FALSE;
  }
  *port = info;
  return TRUE;
}

BOOL MonStartDocPort(HANDLE port, LPTSTR printerName, DWORD jobId, DWORD, LPBYTE) {
  auto* info = static_cast<PortInfo*>(port);
  // This must come before the record is reset, or a printer handle still held would be lost
  // unclosed.
  ReleasePrinter(info);
  *info = PortInfo{};
  HANDLE printer = nullptr;
  // On failure the record stays zeroed, and a later MonEndDocPort has nothing to close.
  if (!OpenPrinter(printerName, &printer, nullptr)) return FALSE;
  info->printer = printer;
  info->jobId = jobId;
  return TRUE;
}

BOOL MonWritePort(HANDLE, LPBYTE, DWORD size, LPDWORD written) {
  *written = size;
  return TRUE;
}

BOOL MonReadPort(HANDLE, LPBYTE, DWORD, LPDWORD read) {
  *read = 0;
  return FALSE;
}

BOOL MonEndDocPort(HANDLE port) {
  ReleasePrinter(static_cast<PortInfo*>(port));
  return TRUE;
}

BOOL MonClosePort(HANDLE port) {
  auto* info = static_cast<PortInfo*>(port);
  // The printer goes first, since its handle is kept only in the record being deleted.
  ReleasePrinter(info);
  delete info;
  return TRUE;
}

BOOL MonAddPort(LPTSTR, HWND, LPTSTR) { return TRUE; }
BOOL MonConfigurePort(LPTSTR, HWND, LPTSTR) { return TRUE; }
BOOL MonDeletePort(LPTSTR, HWND, LPTSTR) { return TRUE; }
#ifdef UNICODE
BOOL MonAddPortEx(LPWSTR, DWORD, LPBYTE, LPWSTR) { return TRUE; }
#endif
