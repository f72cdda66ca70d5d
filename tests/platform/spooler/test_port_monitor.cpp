// The spooler tests' port monitor (test_port_monitor.h).
#include "tests/platform/spooler/test_port_monitor.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>

#include "platform/base/error.h"
#include "platform/spooler/winsplp.h"

// Fills a print monitor's function table with functions that share one control block. A test sets
// switches in the block, a caller of the table drives the functions, and the counters in the same
// block show the test what arrived. The table size is read when InitializePrintMonitor runs, so
// tableSize must be set before that; the other switches are read at each call. Nothing here resets
// the counters, so they add up across jobs.
#define VQX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

TestMonitorControl control;
const char16_t kPort[] = u"TEST1:";

BOOL EnumPorts(LPWSTR, DWORD level, LPBYTE ports, DWORD size, LPDWORD needed, LPDWORD returned) {
  if (level != 2) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  *needed = sizeof(PORT_INFO_2W) + sizeof kPort;
  *returned = 0;
  // The needed size is already stored, so a caller can ask with no buffer, allocate and call
  // again.
  if (!ports || size < *needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  auto* name = reinterpret_cast<WCHAR*>(ports + sizeof(PORT_INFO_2W));
  std::memcpy(name, kPort, sizeof kPort);
  // The offset counts WCHARs, not bytes, so name + size lands well beyond the buffer's end.
  PORT_INFO_2W info{control.portOutsideBuffer ? name + size : name, nullptr, nullptr, PORT_TYPE_WRITE, 0};
  std::memcpy(ports, &info, sizeof info);
  *returned = 1;
  return TRUE;
}

BOOL OpenPort(LPWSTR, LPHANDLE port) {
  ++control.opens;
  *port = &control;
  return TRUE;
}

BOOL StartDocPort(HANDLE, LPWSTR printer, DWORD job, DWORD, LPBYTE) {
  control.lastJob = job;
  std::u16string_view name(printer);
  std::memcpy(control.lastPrinter, name.data(), std::min(name.size(), std::size(control.lastPrinter) - 1) * 2);
  if (!control.failStartDoc) return TRUE;
  SetLastError(ERROR_NOT_READY);
  return FALSE;
}

BOOL WritePort(HANDLE, LPBYTE, DWORD size, LPDWORD written) {
  *written = 0;
  // The count is compared before it goes up: with failWriteAfter 2 the third call fails and the
  // fourth succeeds again. A failed call is counted too.
  if (control.failWriteAfter == control.writes++) {
    SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
  }
  if (!control.takeNothing) *written = control.writeLimit && size > control.writeLimit ? control.writeLimit : size;
  control.bytes += *written;
  return TRUE;
}

BOOL EndDocPort(HANDLE) { return TRUE; }

BOOL ClosePort(HANDLE) {
  ++control.closes;
  return TRUE;
}

MONITOREX block;

}  // namespace

VQX_EXPORT TestMonitorControl* VqxTestMonitorControl() { return &control; }

VQX_EXPORT LPMONITOREX InitializePrintMonitor(LPWSTR) {
  block = {};
  block.dwMonitorSize = control.tableSize ? control.tableSize : sizeof(MONITORW);
  block.Monitor.pfnEnumPorts = EnumPorts;
  block.Monitor.pfnOpenPort = OpenPort;
  block.Monitor.pfnStartDocPort = StartDocPort;
  block.Monitor.pfnWritePort = WritePort;
  block.Monitor.pfnEndDocPort = EndDocPort;
  block.Monitor.pfnClosePort = ClosePort;
  return &block;
}
