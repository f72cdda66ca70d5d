// The entry points of the port monitor modules: the module's start (the
// product's strings and resource library) and the table each spooler asks
// for, by its family.
#include "monitor/PortMonitor.h"
#include "platform/kernel/module.h"
#include "platform/spooler/winsplp.h"
#include "support/startup/ProductStartup.h"
#include "support/startup/ResourceLibrary.h"

#define VQX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The table in the slot order of the build's spooler; the slots left null
// are operations this monitor does not have.
#ifdef UNICODE
constexpr MONITOR kTable = {MonEnumPorts,  MonOpenPort,  nullptr,    MonStartDocPort, MonWritePort,     MonReadPort,
                            MonEndDocPort, MonClosePort, MonAddPort, MonAddPortEx,    MonConfigurePort, MonDeletePort,
                            nullptr,       nullptr,      nullptr,    nullptr,         nullptr};
// Filled anew on every call: the spooler may have written over it.
MONITOREX monitorEx;
#else
constexpr MONITOR kTable = {MonEnumPorts,  MonOpenPort,   nullptr,      MonStartDocPort, MonWritePort,
                            MonReadPort,   MonEndDocPort, MonClosePort, MonAddPort,      MonConfigurePort,
                            MonDeletePort, nullptr,       nullptr};
#endif

}  // namespace

VQX_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) return InitProductInfo(instance) != nullptr ? TRUE : FALSE;
  if (reason == DLL_PROCESS_DETACH) FreeResourceLibrary();
  return TRUE;
}

VQX_EXPORT BOOL InitializeMonitorEx(LPTSTR, LPMONITOR table) {
  *table = kTable;
  return TRUE;
}

VQX_EXPORT LPMONITOREX InitializePrintMonitor(LPWSTR) {
#ifdef UNICODE
  // The size is that of the table that follows it, as a spooler reads it: a
  // size of the whole block would send a spooler one slot past the end.
  monitorEx.dwMonitorSize = sizeof(MONITOR);
  monitorEx.Monitor = kTable;
  return &monitorEx;
#else
  // The Windows 9x spooler asks InitializeMonitorEx.
  return nullptr;
#endif
}
