// Printer drivers: enumeration, a printer's driver, the driver folder and
// adding drivers.
#include <cstring>

#include "platform/base/error.h"
#include "platform/base/machine.h"
#include "platform/spooler/internal/spooler_store.h"
#include "platform/spooler/winspool.h"

namespace platform::spooler {

namespace {

// Answers the driver calls from the driver store, with one template for the A and W form of each.
// The calls that return data share one pattern: they check the arguments, choose an environment,
// measure the result, report the size in *needed, and fill the caller's buffer only if it is large
// enough. Callers can therefore ask with no buffer first and repeat the call with the size they
// got. Adding a driver goes the other way, from the caller's structure to a DriverRecord that is
// checked before it is written under the store's lock.
template <class Char>
using DriverInfo3 = std::conditional_t<sizeof(Char) == 1, DRIVER_INFO_3A, DRIVER_INFO_3W>;

// The names are compared exactly, so a different letter case is an unknown environment.
bool IsKnownEnvironment(const Text& environment) {
  return environment == u"Windows NT x86" || environment == u"Windows 4.0";
}

// The environment a call names; the machine's own for none.
bool ChooseEnvironment(const Text& given, Text* environment) {
  *environment = given.empty() ? MachineEnvironment() : given;
  // The comma expression sets the last error and yields false, so callers just return FALSE. The
  // output is assigned before the check and holds the rejected name on failure.
  return IsKnownEnvironment(*environment) || (Fail(ERROR_INVALID_ENVIRONMENT), false);
}

// Runs once to measure, with a null slot, and once to fill. Both passes must add the same strings,
// or the size reported would not fit what is written. The initializers follow the member order of
// DRIVER_INFO_3.
template <class Char>
void PackDriver(Packer<Char>& packer, const DriverRecord& record, BYTE* slot) {
  DriverInfo3<Char> info{record.version,
                         packer.String(record.name),
                         packer.String(record.environment),
                         packer.String(record.driverPath),
                         packer.String(record.dataFile),
                         packer.String(record.configFile),
                         packer.String(record.helpFile, true),
                         packer.String(record.dependentFiles, true),
                         packer.String(record.monitor, true),
                         packer.String(record.datatype, true)};
  if (slot) std::memcpy(slot, &info, sizeof info);
}

// The structures stand in an array at the start of the buffer, and `fixed` reserves that room for
// the packer. Two drivers reserve two structures before any string is counted.
template <class Char>
BOOL PackDrivers(const std::vector<DriverRecord>& records, LPBYTE buffer, DWORD size, LPDWORD needed) {
  size_t fixed = records.size() * sizeof(DriverInfo3<Char>);
  Packer<Char> measure(nullptr, 0, fixed);
  for (const DriverRecord& record : records) PackDriver(measure, record, nullptr);
  *needed = measure.Needed();
  // By now *needed is set, so a caller that fails here knows what size to come back with.
  if (!buffer || size < measure.Needed()) return Fail(ERROR_INSUFFICIENT_BUFFER);
  Packer<Char> fill(buffer, size, fixed);
  for (size_t i = 0; i < records.size(); ++i) PackDriver(fill, records[i], buffer + i * sizeof(DriverInfo3<Char>));
  return TRUE;
}

}  // namespace

template <class Char>
BOOL EnumPrinterDriversT(const Char* server, const Char* environment, DWORD level, LPBYTE buffer, DWORD size,
                         LPDWORD needed, LPDWORD returned) {
  // Both counters are required and are zeroed before the other checks, so a call rejected for its
  // server, level or environment leaves zeros behind.
  if (!needed || !returned) return Fail(ERROR_INVALID_PARAMETER);
  *needed = 0;
  *returned = 0;
  // Only the local machine is served: the server must be null or an empty string.
  if (server && *server) return Fail(ERROR_INVALID_NAME);
  if (level != 3) return Fail(ERROR_INVALID_LEVEL);
  Text chosen;
  if (!ChooseEnvironment(ToText(environment), &chosen)) return FALSE;
  std::vector<DriverRecord> drivers = ReadDrivers(chosen);
  if (!PackDrivers<Char>(drivers, buffer, size, needed)) return FALSE;
  *returned = static_cast<DWORD>(drivers.size());
  return TRUE;
}

// Goes from handle to printer record to driver name, then looks that name up in the chosen
// environment. A printer whose driver exists for another environment only therefore fails with
// ERROR_UNKNOWN_PRINTER_DRIVER.
template <class Char>
BOOL GetPrinterDriverT(HANDLE printer, const Char* environment, DWORD level, LPBYTE buffer, DWORD size,
                       LPDWORD needed) {
  auto handle = LookupPrinter(printer);
  if (!handle) return FALSE;
  if (!needed) return Fail(ERROR_INVALID_PARAMETER);
  if (level != 3) return Fail(ERROR_INVALID_LEVEL);
  Text chosen;
  if (!ChooseEnvironment(ToText(environment), &chosen)) return FALSE;
  PrinterRecord record;
  DriverRecord driver;
  if (!ReadPrinter(handle->printer, &record)) return Fail(ERROR_INVALID_PRINTER_NAME);
  if (!ReadDriver(chosen, record.driver, &driver)) return Fail(ERROR_UNKNOWN_PRINTER_DRIVER);
  // Packed as a list of one, so the size rules are those of EnumPrinterDrivers.
  return PackDrivers<Char>({driver}, buffer, size, needed);
}

// The folder path is only put together here; nothing checks that it exists or creates it.
template <class Char>
BOOL GetPrinterDriverDirectoryT(const Char* server, const Char* environment, DWORD level, LPBYTE buffer, DWORD size,
                                LPDWORD needed) {
  if (!needed) return Fail(ERROR_INVALID_PARAMETER);
  if (server && *server) return Fail(ERROR_INVALID_NAME);
  if (level != 1) return Fail(ERROR_INVALID_LEVEL);
  Text chosen;
  if (!ChooseEnvironment(ToText(environment), &chosen)) return FALSE;
  std::string system = Machine().windowsDirectory + "\\" + Machine().SystemDirectory();
  // With C:\WINNT and system32 the x86 folder is C:\WINNT\system32\spool\drivers\w32x86.
  Text folder =
      Text(system.begin(), system.end()) + u"\\spool\\drivers\\" + (chosen == u"Windows 4.0" ? u"win40" : u"w32x86");
  // Level 1 returns a bare string with no structure before it, so no fixed room is reserved.
  Packer<Char> measure(nullptr, 0, 0);
  (void)measure.String(folder);
  *needed = measure.Needed();
  if (!buffer || size < measure.Needed()) return Fail(ERROR_INSUFFICIENT_BUFFER);
  Packer<Char> fill(buffer, size, 0);
  (void)fill.String(folder);
  return TRUE;
}

// Refuses a bad server, level or pointer and a caller who is no administrator before it reads
// anything from the structure.
template <class Char>
BOOL AddPrinterDriverT(const Char* server, DWORD level, LPBYTE info) {
  if (server && *server) return Fail(ERROR_INVALID_NAME);
  if (level != 3) return Fail(ERROR_INVALID_LEVEL);
  if (!info) return Fail(ERROR_INVALID_PARAMETER);
  if (!IsAdministrator()) return Fail(ERROR_ACCESS_DENIED);
  const auto& in = *reinterpret_cast<const DriverInfo3<Char>*>(info);
  DriverRecord record;
  if (!ChooseEnvironment(ToText(in.pEnvironment), &record.environment)) return FALSE;
  // A version of 0 lets the machine decide: 3 on NT with major version 5 or above, otherwise 2. NT
  // 4.0 gets 2.
  record.version = in.cVersion ? in.cVersion : (Machine().IsNt() && Machine().majorVersion >= 5 ? 3 : 2);
  record.name = ToText(in.pName);
  record.driverPath = ToText(in.pDriverPath);
  record.dataFile = ToText(in.pDataFile);
  record.configFile = ToText(in.pConfigFile);
  record.helpFile = ToText(in.pHelpFile);
  record.monitor = ToText(in.pMonitorName);
  record.datatype = ToText(in.pDefaultDataType);
  // The dependent files are a list ended by an empty string.
  for (const Char* file = in.pDependentFiles; file && *file;) {
    Text one = ToText(file);
    // Each name keeps its own terminator, so "a.dll" and "b.dll" are stored as a.dll\0b.dll\0
    // before the closing zero is added.
    record.dependentFiles += one + u'\0';
    while (*file) ++file;
    // Steps over the terminator to the next name; if that one is empty the loop ends.
    ++file;
  }
  // Closes the list with the second zero. A driver without dependent files keeps an empty string
  // and not a lone zero.
  if (!record.dependentFiles.empty()) record.dependentFiles += u'\0';
  // Checked after the default version is filled in, so a given 0 is accepted while 4 is refused.
  if (record.name.empty() || record.version > 3 || record.driverPath.empty()) return Fail(ERROR_INVALID_PARAMETER);
  // Covers only the write; the record is complete by then.
  std::lock_guard lock(StoreMutex());
  return WriteDriver(record) ? TRUE : Fail(ERROR_CANTWRITE);
}

}  // namespace platform::spooler

using namespace platform::spooler;
using platform::Fail;

BOOL EnumPrinterDriversA(LPSTR s, LPSTR e, DWORD l, LPBYTE b, DWORD z, LPDWORD n, LPDWORD r) {
  return EnumPrinterDriversT<CHAR>(s, e, l, b, z, n, r);
}
BOOL EnumPrinterDriversW(LPWSTR s, LPWSTR e, DWORD l, LPBYTE b, DWORD z, LPDWORD n, LPDWORD r) {
  return EnumPrinterDriversT<WCHAR>(s, e, l, b, z, n, r);
}
BOOL GetPrinterDriverA(HANDLE p, LPSTR e, DWORD l, LPBYTE b, DWORD s, LPDWORD n) {
  return GetPrinterDriverT<CHAR>(p, e, l, b, s, n);
}
BOOL GetPrinterDriverW(HANDLE p, LPWSTR e, DWORD l, LPBYTE b, DWORD s, LPDWORD n) {
  return GetPrinterDriverT<WCHAR>(p, e, l, b, s, n);
}
BOOL GetPrinterDriverDirectoryA(LPSTR sv, LPSTR e, DWORD l, LPBYTE b, DWORD s, LPDWORD n) {
  return GetPrinterDriverDirectoryT<CHAR>(sv, e, l, b, s, n);
}
BOOL GetPrinterDriverDirectoryW(LPWSTR sv, LPWSTR e, DWORD l, LPBYTE b, DWORD s, LPDWORD n) {
  return GetPrinterDriverDirectoryT<WCHAR>(sv, e, l, b, s, n);
}
// The character type also decides whether the bytes are read as DRIVER_INFO_3A or DRIVER_INFO_3W,
// so it must match the caller's structure.
BOOL AddPrinterDriverA(LPSTR s, DWORD l, LPBYTE i) { return AddPrinterDriverT<CHAR>(s, l, i); }
BOOL AddPrinterDriverW(LPWSTR s, DWORD l, LPBYTE i) { return AddPrinterDriverT<WCHAR>(s, l, i); }
