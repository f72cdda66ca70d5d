// Ports and port monitors: installing a monitor, enumerating the ports.
#include <cstring>

#include "platform/base/error.h"
#include "platform/base/tstring.h"
#include "platform/spooler/internal/port_monitors.h"
#include "platform/spooler/internal/registry_key.h"
#include "platform/spooler/internal/spooler_store.h"
#include "platform/spooler/winspool.h"

namespace platform::spooler {

namespace {

template <class Char>
using MonitorInfo2 = std::conditional_t<sizeof(Char) == 1, MONITOR_INFO_2A, MONITOR_INFO_2W>;
template <class Char>
using PortInfo1 = std::conditional_t<sizeof(Char) == 1, PORT_INFO_1A, PORT_INFO_1W>;
template <class Char>
using PortInfo2 = std::conditional_t<sizeof(Char) == 1, PORT_INFO_2A, PORT_INFO_2W>;

// The longest monitor name the registry's key may carry.
constexpr size_t kMaxMonitorName = 255;

// A module name the loader looks for beside the platform and the program
// only: no folder, no drive, nothing that would reach another file.
bool IsBareModuleName(const Text& file) {
  // "mon.dll" passes, while "sub\mon.dll" and "c:mon.dll" fail on their separators. "." and ".."
  // contain none of these, so they are tested by name.
  return !file.empty() && file.size() <= MAX_PATH && file.find_first_of(u"\\/:") == Text::npos && file != u"." &&
         file != u"..";
}

// Runs once with a null slot to measure and once to fill, so both passes must request the same
// strings.
template <class Char>
void PackPort(Packer<Char>& packer, const PortEntry& entry, DWORD level, BYTE* slot) {
  if (level == 1) {
    PortInfo1<Char> info{packer.String(entry.port)};
    if (slot) std::memcpy(slot, &info, sizeof info);
    return;
  }
  // The initialisers follow the field order of PORT_INFO_2; the closing 0 is its reserved field.
  PortInfo2<Char> info{packer.String(entry.port), packer.String(entry.monitor), packer.String(entry.description),
                       entry.type, 0};
  if (slot) std::memcpy(slot, &info, sizeof info);
}

}  // namespace

// Checks the request, loads the monitor, and only then records it in the registry. A failure
// before the last step leaves no registry entry behind.
template <class Char>
BOOL AddMonitorT(const Char* server, DWORD level, LPBYTE info) {
  // Only the local machine is served: the server must be null or an empty string.
  if (server && *server) return Fail(ERROR_INVALID_NAME);
  if (level != 2) return Fail(ERROR_INVALID_LEVEL);
  if (!info) return Fail(ERROR_INVALID_PARAMETER);
  if (!IsAdministrator()) return Fail(ERROR_ACCESS_DENIED);
  const auto& in = *reinterpret_cast<const MonitorInfo2<Char>*>(info);
  const Text name = ToText(in.pName), environment = ToText(in.pEnvironment), file = ToText(in.pDLLName);
  // The name becomes a single registry key below Monitors, and a backslash in it would reach a
  // deeper key instead.
  if (name.empty() || name.size() > kMaxMonitorName || name.find(u'\\') != Text::npos) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  // An empty environment stands for this machine's own; any other must match it, ignoring case.
  if (!environment.empty() && WideCompareNoCase(environment.c_str(), MachineEnvironment().c_str()) != 0) {
    return Fail(ERROR_INVALID_ENVIRONMENT);
  }
  if (!IsBareModuleName(file)) return Fail(ERROR_INVALID_PARAMETER);
  const Text path = Text(kPrintKey) + u"\\Monitors\\" + name;
  {
    RegistryKey existing;
    if (existing.Open(HKEY_LOCAL_MACHINE, path)) return Fail(ERROR_PRINT_MONITOR_ALREADY_INSTALLED);
  }
  // Windows starts the monitor before it records it: one that cannot start
  // is not installed.
  if (!LoadMonitor(name, file)) return FALSE;
  RegistryKey key;
  // The bare module name is stored, not a path, just as it was given to LoadMonitor.
  if (!key.Create(HKEY_LOCAL_MACHINE, path) || !key.SetString(u"Driver", file)) return Fail(ERROR_CANTWRITE);
  return TRUE;
}

// Both counts are zeroed before the other checks, so a failing call never leaves old values in
// them. The returned count is set only once the records are packed.
template <class Char>
BOOL EnumPortsT(const Char* server, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned) {
  if (!needed || !returned) return Fail(ERROR_INVALID_PARAMETER);
  *needed = 0;
  *returned = 0;
  if (server && *server) return Fail(ERROR_INVALID_NAME);
  if (level != 1 && level != 2) return Fail(ERROR_INVALID_LEVEL);
  // The list is taken once and used for both passes, so a port that appears in between cannot
  // upset the measured size.
  const std::vector<PortEntry> ports = EnumerateAllPorts();
  const size_t record = level == 1 ? sizeof(PortInfo1<Char>) : sizeof(PortInfo2<Char>);
  // The fixed records form an array at the front of the buffer: three ports reserve three records,
  // at offsets 0, record and 2 * record, and the rest of the needed size is for strings.
  Packer<Char> measure(nullptr, 0, record * ports.size());
  for (const PortEntry& port : ports) PackPort(measure, port, level, nullptr);
  *needed = measure.Needed();
  if (!buffer || size < measure.Needed()) return Fail(ERROR_INSUFFICIENT_BUFFER);
  Packer<Char> fill(buffer, size, record * ports.size());
  for (size_t i = 0; i < ports.size(); ++i) PackPort(fill, ports[i], level, buffer + i * record);
  *returned = static_cast<DWORD>(ports.size());
  return TRUE;
}

}  // namespace platform::spooler

using namespace platform::spooler;

BOOL AddMonitorA(LPSTR s, DWORD l, LPBYTE i) { return AddMonitorT<CHAR>(s, l, i); }
BOOL AddMonitorW(LPWSTR s, DWORD l, LPBYTE i) { return AddMonitorT<WCHAR>(s, l, i); }
BOOL EnumPortsA(LPSTR sv, DWORD l, LPBYTE b, DWORD s, LPDWORD n, LPDWORD r) {
  return EnumPortsT<CHAR>(sv, l, b, s, n, r);
}
BOOL EnumPortsW(LPWSTR sv, DWORD l, LPBYTE b, DWORD s, LPDWORD n, LPDWORD r) {
  return EnumPortsT<WCHAR>(sv, l, b, s, n, r);
}
