// Printers: opening, the PRINTER_INFO levels, enumeration, adding and
// deleting, connections, the default printer.
#include <algorithm>
#include <cstring>

#include "platform/base/error.h"
#include "platform/base/machine.h"
#include "platform/base/tstring.h"
#include "platform/kernel/computer_name.h"
#include "platform/registry/profile.h"
#include "platform/services/service_control.h"
#include "platform/spooler/driver_ui.h"
#include "platform/spooler/internal/config_module.h"
#include "platform/spooler/internal/port_monitors.h"
#include "platform/spooler/internal/registry_key.h"
#include "platform/spooler/internal/spooler_store.h"
#include "platform/spooler/winspool.h"

namespace platform::spooler {

namespace {

// The records of one character width.
template <class Char>
struct Width;
// The store keeps each DEVMODE in wide form, so the ANSI side converts on the way out and on the
// way in.
template <>
struct Width<CHAR> {
  using Defaults = PRINTER_DEFAULTSA;
  using Info1 = PRINTER_INFO_1A;
  using Info2 = PRINTER_INFO_2A;
  using Info4 = PRINTER_INFO_4A;
  using Info5 = PRINTER_INFO_5A;
  using Info8 = PRINTER_INFO_8A;
  using DevMode = DEVMODEA;
  // Empty bytes mean that there is no DEVMODE. They are passed through, as the converter needs a
  // structure to read.
  static Bytes Out(const Bytes& wide) {
    return wide.empty() ? wide : DevModeWToABytes(reinterpret_cast<const DEVMODEW*>(wide.data()));
  }
  // Must hold before In is called, because In trusts the sizes inside the caller's structure. The
  // base size has to match exactly and the driver's extra bytes are capped.
  static bool IsWhole(const DevMode* devMode) {
    return devMode->dmSize == sizeof(DEVMODEA) && devMode->dmDriverExtra <= kMaxDriverExtra;
  }
  static Bytes In(const DevMode* devMode) { return DevModeAToWBytes(devMode); }
};
// The caller's form is the stored form here, so Out returns the bytes unchanged and In only copies
// them.
template <>
struct Width<WCHAR> {
  using Defaults = PRINTER_DEFAULTSW;
  using Info1 = PRINTER_INFO_1W;
  using Info2 = PRINTER_INFO_2W;
  using Info4 = PRINTER_INFO_4W;
  using Info5 = PRINTER_INFO_5W;
  using Info8 = PRINTER_INFO_8W;
  using DevMode = DEVMODEW;
  static Bytes Out(const Bytes& wide) { return wide; }
  static bool IsWhole(const DevMode* devMode) {
    return devMode->dmSize == sizeof(DEVMODEW) && devMode->dmDriverExtra <= kMaxDriverExtra;
  }
  static Bytes In(const DevMode* devMode) {
    const BYTE* bytes = reinterpret_cast<const BYTE*>(devMode);
    // The driver's private bytes follow the structure directly and belong to it: a dmSize of 220
    // with a dmDriverExtra of 100 copies 320 bytes.
    return Bytes(bytes, bytes + devMode->dmSize + devMode->dmDriverExtra);
  }
};

// The DEVMODE of level 2: the user's where he has one (Windows 2000 and
// later keep one per user), else the printer's global one.
Bytes Level2DevMode(const Text& printer) {
  if (Machine().IsNt() && Machine().majorVersion >= 5) {
    // Empty bytes mean that the user has no DEVMODE of his own, and the global one is used.
    Bytes user = ReadUserDevMode(printer);
    if (!user.empty()) return user;
  }
  return ReadGlobalDevMode(printer);
}

// Counts by reading the printer's jobs. A printer on another server reports 0, since no jobs are
// read for it.
DWORD JobCount(const PrinterRecord& record) {
  return record.server.empty() ? static_cast<DWORD>(ReadJobs(record.name).size()) : 0;
}

// Records hold the server without its leading backslashes: "srv" becomes "\\srv", and a local
// printer gives an empty text.
Text ServerText(const PrinterRecord& record) { return record.server.empty() ? Text() : u"\\\\" + record.server; }

// Also serves as the check of a level, as 0 means that it is not supported. The wide records stand
// for both widths, because the ANSI ones differ only in what their pointers point to and have the
// same size.
size_t RecordSize(DWORD level) {
  switch (level) {
    case 1:
      return sizeof(PRINTER_INFO_1W);
    case 2:
      return sizeof(PRINTER_INFO_2W);
    case 4:
      return sizeof(PRINTER_INFO_4W);
    case 5:
      return sizeof(PRINTER_INFO_5W);
    case 8:
    case 9:
      return sizeof(PRINTER_INFO_8W);
    default:
      return 0;
  }
}

// Writes one record of `level` at `slot` (null: only measures its strings).
template <class Char>
void PackPrinter(Packer<Char>& packer, const PrinterRecord& record, DWORD level, BYTE* slot) {
  using W = Width<Char>;
  if (level == 1) {
    // Level 1 describes a printer as name, driver and comment joined by commas, such as
    // "Laser,Generic,Second floor".
    Text description = record.name + u"," + record.driver + u"," + record.comment;
    typename W::Info1 info{PRINTER_ENUM_ICON8, packer.String(description), packer.String(record.name),
                           packer.String(record.comment)};
    if (slot) std::memcpy(slot, &info, sizeof info);
  } else if (level == 2) {
    // Zeroed so that the fields not filled below, among them the security descriptor and the start
    // and end times, read as null or 0.
    typename W::Info2 info{};
    info.pServerName = packer.String(ServerText(record), true);
    info.pPrinterName = packer.String(record.name);
    info.pShareName = packer.String(record.share);
    info.pPortName = packer.String(record.port);
    info.pDriverName = packer.String(record.driver);
    info.pComment = packer.String(record.comment);
    info.pLocation = packer.String(record.location);
    // Converted to the caller's width before it is packed, so the space measured is that of the
    // converted form.
    info.pDevMode = static_cast<typename W::DevMode*>(packer.Block(W::Out(Level2DevMode(record.name))));
    info.pSepFile = packer.String(Text());
    info.pPrintProcessor = packer.String(record.printProcessor);
    info.pDatatype = packer.String(record.datatype);
    info.pParameters = packer.String(record.parameters);
    info.Attributes = record.attributes;
    info.Priority = record.priority;
    info.DefaultPriority = record.defaultPriority;
    info.Status = record.status;
    info.cJobs = JobCount(record);
    if (slot) std::memcpy(slot, &info, sizeof info);
  } else if (level == 4) {
    typename W::Info4 info{packer.String(record.name), packer.String(ServerText(record), true), record.attributes};
    if (slot) std::memcpy(slot, &info, sizeof info);
  } else if (level == 5) {
    // The last two values are the timeouts in milliseconds. They agree with the 15 and 45 seconds
    // that WriteDevicesEntries puts in the profile.
    typename W::Info5 info{packer.String(record.name), packer.String(record.port), record.attributes, 15000, 45000};
    if (slot) std::memcpy(slot, &info, sizeof info);
  } else {
    // Every level not named above ends here, so callers must refuse unknown ones first. Level 8
    // gives the global DEVMODE and level 9 the user's own, without falling back to the global one.
    Bytes devMode = level == 8 ? ReadGlobalDevMode(record.name) : ReadUserDevMode(record.name);
    typename W::Info8 info{static_cast<typename W::DevMode*>(packer.Block(W::Out(devMode)))};
    if (slot) std::memcpy(slot, &info, sizeof info);
  }
}

// Packs the records into the caller's buffer, or says how much it needs.
template <class Char>
BOOL PackPrinters(const std::vector<PrinterRecord>& records, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                  DWORD growth) {
  // Space for all fixed records is reserved at the front; the strings and DEVMODE blocks need room
  // beyond it.
  size_t fixed = records.size() * RecordSize(level);
  Packer<Char> measure(nullptr, 0, fixed);
  for (const PrinterRecord& record : records) PackPrinter(measure, record, level, nullptr);
  // Set on success too, so the caller learns the size either way.
  if (needed) *needed = measure.Needed() + growth;
  if (!buffer || size < measure.Needed() || growth) return Fail(ERROR_INSUFFICIENT_BUFFER);
  Packer<Char> fill(buffer, size, fixed);
  // Record i starts at i * RecordSize(level), which lets the caller index the buffer as an array.
  for (size_t i = 0; i < records.size(); ++i) PackPrinter(fill, records[i], level, buffer + i * RecordSize(level));
  return TRUE;
}

}  // namespace

// --- OpenPrinter ---------------------------------------------------------------

// On NT the printer functions are calls to the spooler service, which fail
// while it is stopped.
bool SpoolerServiceStopped() {
  // The last term is there for its effect: Fail sets the error and yields FALSE, so the comparison
  // is true. The whole is thus true, with the error set, only on NT with the service not running.
  return Machine().IsNt() && !IsServiceRunning(u"Spooler") && Fail(RPC_S_SERVER_UNAVAILABLE) == FALSE;
}

// Creates the handle that the other calls look up. Opening without a name gives a handle with an
// empty printer name, which calls that need a printer must refuse themselves.
template <class Char>
BOOL OpenPrinterT(const Char* name, HANDLE* printer, const typename Width<Char>::Defaults* defaults) {
  if (!printer) return Fail(ERROR_INVALID_PARAMETER);
  *printer = nullptr;
  if (SpoolerServiceStopped()) return FALSE;
  auto handle = std::make_shared<PrinterHandle>();
  // Missing defaults and a zero access mask both ask for plain use.
  ACCESS_MASK access = defaults && defaults->DesiredAccess ? defaults->DesiredAccess : PRINTER_ACCESS_USE;
  handle->printer = ToText(name);
  if (!handle->printer.empty()) {
    PrinterRecord record;
    if (!ReadPrinter(handle->printer, &record)) return Fail(ERROR_INVALID_PRINTER_NAME);
    // The name is taken from the record, so later lookups and registry paths use the store's form
    // and not what the caller typed.
    handle->printer = record.name;
  }
  // Use and reading are every user's; administration and deletion are the
  // administrators'.
  if ((access & ~(PRINTER_ACCESS_USE | READ_CONTROL | SERVER_ACCESS_ENUMERATE)) != 0 && !IsAdministrator()) {
    return Fail(ERROR_ACCESS_DENIED);
  }
  // The granted rights stay with the handle, and CheckAccess tests them again when a call wants to
  // change or delete something.
  handle->access = access;
  HANDLE opened = InsertHandle(handle);
  if (!opened) return FALSE;
  *printer = opened;
  return TRUE;
}

// --- GetPrinter / SetPrinter ----------------------------------------------------

template <class Char>
BOOL GetPrinterT(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed) {
  // Counted before any check, so failed calls are included.
  CountCall(SpoolerCall::GetPrinter);
  auto handle = LookupPrinter(printer);
  if (!handle) return FALSE;
  // A size of 0 marks an unsupported level. Level 1 also needs a handle that names a printer.
  if (RecordSize(level) == 0 || (level == 1 && handle->printer.empty())) return Fail(ERROR_INVALID_LEVEL);
  PrinterRecord record;
  if (!ReadPrinter(handle->printer, &record)) return Fail(ERROR_INVALID_PRINTER_NAME);
  size_t fixed = RecordSize(level);
  Packer<Char> measure(nullptr, 0, fixed);
  PackPrinter(measure, record, level, nullptr);
  // A fault is taken only when the buffer is large enough, so a caller's sizing call does not use
  // one up.
  if (buffer && size >= measure.Needed()) {
    bool grow = false;
    DWORD fault = TakeGetPrinterFault(&grow);
    if (grow) {
      // Acts as if the printer's data had grown since the caller measured it: a record of 400
      // bytes is reported as 416, and the caller has to try again.
      if (needed) *needed = measure.Needed() + 16;
      return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    if (fault) return Fail(fault);
  }
  // PackPrinters measures anew and sets the needed size; the measurement above only decides
  // whether a fault applies.
  return PackPrinters<Char>({record}, level, buffer, size, needed, 0);
}

namespace {

// Sets what level 2 carries; the driver must be installed.
template <class Char>
BOOL SetLevel2(const PrinterHandle& handle, PrinterRecord& record, const typename Width<Char>::Info2& info) {
  using W = Width<Char>;
  // An empty driver name keeps the present driver. Any other must have a registry key for this
  // machine's environment.
  Text driver = ToText(info.pDriverName);
  if (!driver.empty() && !DriverKeyPath(MachineEnvironment(), driver).size()) {
    return Fail(ERROR_UNKNOWN_PRINTER_DRIVER);
  }
  // Checked before the record is touched, so a malformed DEVMODE cannot leave the printer half
  // changed.
  if (info.pDevMode && !W::IsWhole(info.pDevMode)) return Fail(ERROR_INVALID_PARAMETER);
  record.share = ToText(info.pShareName);
  // A null port keeps the present one, whereas share, comment and location are replaced on each
  // call.
  if (info.pPortName) record.port = ToText(info.pPortName);
  if (!driver.empty()) record.driver = driver;
  record.comment = ToText(info.pComment);
  record.location = ToText(info.pLocation);
  // Where a printer lives is not the caller's to change, so these two bits come from the stored
  // record. If that has LOCAL and the caller sends NETWORK and SHARED, the result is LOCAL and
  // SHARED.
  record.attributes = (info.Attributes & ~(PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_NETWORK)) |
                      (record.attributes & (PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_NETWORK));
  // A priority of 0 keeps the present one; the default priority is stored as given.
  record.priority = info.Priority ? info.Priority : record.priority;
  record.defaultPriority = info.DefaultPriority;
  // This is the store's WritePrinter, which takes a record, not the API call that sends data. The
  // false marks an existing printer, where AddPrinterT passes true.
  if (!WritePrinter(record, false)) return Fail(ERROR_CANTWRITE);
  // A null DEVMODE leaves the stored global one as it is.
  if (info.pDevMode && !WriteGlobalDevMode(handle.printer, W::In(info.pDevMode))) return Fail(ERROR_CANTWRITE);
  return TRUE;
}

}  // namespace

// Reads the record, changes what the level covers and writes it back, all under the store's lock,
// so that two callers cannot lose each other's changes.
template <class Char>
BOOL SetPrinterT(HANDLE printer, DWORD level, LPBYTE info, DWORD command) {
  using W = Width<Char>;
  CountCall(SpoolerCall::SetPrinter);
  auto handle = LookupPrinter(printer);
  if (!handle) return FALSE;
  // Printer commands such as pause or purge are not supported; only 0, which sets data, is
  // accepted.
  if (command != 0) return Fail(ERROR_INVALID_PRINTER_COMMAND);
  if (!info || handle->printer.empty()) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard lock(StoreMutex());
  PrinterRecord record;
  if (!ReadPrinter(handle->printer, &record)) return Fail(ERROR_INVALID_PRINTER_NAME);
  // Handled ahead of the access check, because it changes only the user's own DEVMODE. A handle
  // opened for plain use is enough, and it works for connections too.
  if (level == 9) {
    const auto* info9 = reinterpret_cast<const typename W::Info8*>(info);
    if (info9->pDevMode && !W::IsWhole(info9->pDevMode)) return Fail(ERROR_INVALID_PARAMETER);
    // A null DEVMODE stores empty bytes, which Level2DevMode takes as none, so the global one
    // applies again.
    return WriteUserDevMode(record.name, info9->pDevMode ? W::In(info9->pDevMode) : Bytes()) ? TRUE
                                                                                             : Fail(ERROR_CANTWRITE);
  }
  if (!CheckAccess(*handle, PRINTER_ACCESS_ADMINISTER)) return FALSE;
  // From here on the levels change the printer itself, which cannot be done for one that belongs
  // to another server.
  if (!record.server.empty()) return Fail(ERROR_NOT_SUPPORTED);
  switch (level) {
    case 2:
      return SetLevel2<Char>(*handle, record, *reinterpret_cast<const typename W::Info2*>(info));
    case 4:
    case 5: {
      // Both levels replace the attributes. Level 5 can also change the port, but its timeouts are
      // not stored.
      DWORD attributes = level == 4 ? reinterpret_cast<const typename W::Info4*>(info)->Attributes
                                    : reinterpret_cast<const typename W::Info5*>(info)->Attributes;
      if (level == 5 && reinterpret_cast<const typename W::Info5*>(info)->pPortName) {
        record.port = ToText(reinterpret_cast<const typename W::Info5*>(info)->pPortName);
      }
      // As in SetLevel2, the local and network bits keep their stored values.
      record.attributes = (attributes & ~(PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_NETWORK)) |
                          (record.attributes & (PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_NETWORK));
      return WritePrinter(record, false) ? TRUE : Fail(ERROR_CANTWRITE);
    }
    case 8: {
      const auto* info8 = reinterpret_cast<const typename W::Info8*>(info);
      // Unlike level 9, level 8 needs a DEVMODE: the global one can be replaced but not cleared.
      if (!info8->pDevMode || !W::IsWhole(info8->pDevMode)) return Fail(ERROR_INVALID_PARAMETER);
      return WriteGlobalDevMode(record.name, W::In(info8->pDevMode)) ? TRUE : Fail(ERROR_CANTWRITE);
    }
    default:
      return Fail(ERROR_INVALID_LEVEL);
  }
}

// --- EnumPrinters ---------------------------------------------------------------

namespace {

// The comparison ignores case. If the computer's name cannot be read, the server counts as another
// machine.
bool IsLocalServer(const Text& server) {
  WCHAR name[64];
  DWORD size = 64;
  return GetComputerNameW(name, &size) && WideCompareNoCase(server.c_str(), name) == 0;
}

// The printers the LanMan print provider knows on another server.
std::vector<PrinterRecord> ServerPrinters(const Text& server) {
  std::vector<PrinterRecord> records;
  RegistryKey key;
  // The key that holds the servers differs between NT 4 and Windows 2000 with its successors,
  // hence the test for major version 5.
  Text path = (Machine().majorVersion >= 5 ? kLanManServers : kLanManServersNt4) + (u"\\" + server + u"\\Printers");
  // A backslash in the server's name would lead to a different key. That case and an unknown
  // server both give an empty list, not an error.
  if (server.find(u'\\') != Text::npos || !key.Open(HKEY_LOCAL_MACHINE, path)) return records;
  for (const Text& sub : key.SubKeys()) {
    RegistryKey printer;
    if (!printer.Open(key.Handle(), sub)) continue;
    PrinterRecord record;
    // The key gives only the printer's own name, so the full one is built here: "srv" and "Laser"
    // become "\\srv\Laser".
    record.name = u"\\\\" + server + u"\\" + sub;
    record.server = server;
    record.share = printer.String(u"Share Name");
    record.port = printer.String(u"Port");
    record.driver = printer.String(u"Printer Driver");
    record.comment = printer.String(u"Description");
    // The attributes are stored from the server's point of view. Seen from here the printer is a
    // network one, so the local bit is swapped for the network bit.
    record.attributes = (printer.Dword(u"Attributes", 0) & ~PRINTER_ATTRIBUTE_LOCAL) | PRINTER_ATTRIBUTE_NETWORK;
    records.push_back(std::move(record));
  }
  return records;
}

// Lists either one server's printers, when a name is given with its flag, or this machine's
// printers and connections as the flags ask.
std::vector<PrinterRecord> SelectPrinters(DWORD flags, const Text& name) {
  std::vector<PrinterRecord> records;
  bool byName = (flags & PRINTER_ENUM_NAME) && !name.empty();
  if (byName) {
    // "\\srv" and "srv" mean the same server. The length test keeps a bare "\\" from becoming an
    // empty name.
    Text server = name.size() > 2 && name[0] == u'\\' && name[1] == u'\\' ? name.substr(2) : name;
    if (!IsLocalServer(server)) {
      records = ServerPrinters(server);
    } else {
      for (const Text& printer : PrinterNames(true, false)) {
        PrinterRecord record;
        if (ReadPrinter(printer, &record)) records.push_back(std::move(record));
      }
    }
  } else {
    // The name flag without a name asks for this machine's own printers, just like the local flag.
    bool local = (flags & (PRINTER_ENUM_LOCAL | PRINTER_ENUM_NAME)) != 0;
    for (const Text& printer : PrinterNames(local, (flags & PRINTER_ENUM_CONNECTIONS) != 0)) {
      PrinterRecord record;
      // A printer that can no longer be read after being listed is left out, and the rest are
      // still returned.
      if (ReadPrinter(printer, &record)) records.push_back(std::move(record));
    }
  }
  if (flags & PRINTER_ENUM_SHARED) {
    // Applied last, so it narrows the list whichever way it was gathered.
    std::erase_if(records, [](const PrinterRecord& r) { return !(r.attributes & PRINTER_ATTRIBUTE_SHARED); });
  }
  return records;
}

}  // namespace

template <class Char>
BOOL EnumPrintersT(DWORD flags, const Char* name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                   LPDWORD returned) {
  if (!needed || !returned) return Fail(ERROR_INVALID_PARAMETER);
  *needed = 0;
  *returned = 0;
  // Levels 8 and 9 are refused here although RecordSize knows them; they can be read only through
  // GetPrinter.
  if (level != 1 && level != 2 && level != 4 && level != 5) return Fail(ERROR_INVALID_LEVEL);
  if (SpoolerServiceStopped()) return FALSE;
  std::vector<PrinterRecord> records = SelectPrinters(flags, ToText(name));
  // When the buffer is too small, PackPrinters has already set the needed size and the returned
  // count stays 0.
  if (!PackPrinters<Char>(records, level, buffer, size, needed, 0)) return FALSE;
  *returned = static_cast<DWORD>(records.size());
  return TRUE;
}

// --- AddPrinter, DeletePrinter, connections ---------------------------------------

namespace {

// `monitorPort`: whether a loaded port monitor has the port, asked before
// the store's lock is taken (the monitor may call the printer API).
bool IsKnownPort(const Text& port, bool monitorPort) {
  if (monitorPort || IsLocalPort(port)) return true;
  // A share on another machine is accepted by its form alone. In "\\srv\laser" the search from
  // index 3 finds the separator at 5, so at least one character must stand for the server.
  if (port.size() > 4 && port[0] == u'\\' && port[1] == u'\\' && port.find(u'\\', 3) != Text::npos) return true;
  RegistryKey monitors;
  if (monitors.Open(HKEY_LOCAL_MACHINE, Text(kPrintKey) + u"\\Monitors")) {
    for (const Text& monitor : monitors.SubKeys()) {
      RegistryKey ports;
      // Each installed monitor may keep its ports as keys under its own Ports key; finding one
      // with this name is enough.
      if (ports.Open(HKEY_LOCAL_MACHINE, Text(kPrintKey) + u"\\Monitors\\" + monitor + u"\\Ports\\" + port)) {
        return true;
      }
    }
  }
  // As a last resort, a port that a local printer already uses counts as known.
  for (const Text& printer : PrinterNames(true, false)) {
    PrinterRecord record;
    if (ReadPrinter(printer, &record) && WideCompareNoCase(record.port.c_str(), port.c_str()) == 0) return true;
  }
  return false;
}

// At most 220 characters pass. A backslash would split the registry path and look like a
// connection, and a comma would break the profile's device entry, which GetDefaultPrinterT cuts at
// the first comma.
bool IsValidPrinterName(const Text& name) {
  return !name.empty() && name.size() < 221 && name.find_first_of(u"\\,!") == Text::npos;
}

// For port LPT1: this writes "winspool,LPT1:" to Devices and "winspool,LPT1:,15,45" to
// PrinterPorts, where programs that read the profile look for printers. A failure here does not
// fail the caller.
void WriteDevicesEntries(const Text& name, const Text& port) {
  Text devices = u"winspool," + port;
  Text ports = devices + u",15,45";
  (void)WriteProfileStringW(u"Devices", name.c_str(), devices.c_str());
  (void)WriteProfileStringW(u"PrinterPorts", name.c_str(), ports.c_str());
}

}  // namespace

// Checks what needs no lock, then creates the printer under the lock, then tells the driver and
// opens a handle. Callers get that handle, or null with the error set.
template <class Char>
HANDLE AddPrinterT(const Char* server, DWORD level, LPBYTE info) {
  using W = Width<Char>;
  if (server && *server) return Fail(ERROR_INVALID_NAME), nullptr;
  if (level != 2) return Fail(ERROR_INVALID_LEVEL), nullptr;
  if (!info) return Fail(ERROR_INVALID_PARAMETER), nullptr;
  if (!IsAdministrator()) return Fail(ERROR_ACCESS_DENIED), nullptr;
  const auto& in = *reinterpret_cast<const typename W::Info2*>(info);
  PrinterRecord record;
  record.name = ToText(in.pPrinterName);
  record.driver = ToText(in.pDriverName);
  record.port = ToText(in.pPortName);
  DriverModel model;
  if (!IsValidPrinterName(record.name)) return Fail(ERROR_INVALID_PRINTER_NAME), nullptr;
  if (in.pDevMode && !W::IsWhole(in.pDevMode)) return Fail(ERROR_INVALID_PARAMETER), nullptr;
  const bool monitorPort = IsMonitorPort(record.port);
  {
    std::lock_guard lock(StoreMutex());
    PrinterRecord existing;
    // Tested under the same lock as the write below, so two calls with one name cannot both find
    // it free.
    if (ReadPrinter(record.name, &existing)) return Fail(ERROR_PRINTER_ALREADY_EXISTS), nullptr;
    // The model is also needed further down, to build a default DEVMODE when the caller gives
    // none.
    if (!GetDriverModel(record.driver, &model)) return Fail(ERROR_UNKNOWN_PRINTER_DRIVER), nullptr;
    if (!IsKnownPort(record.port, monitorPort)) return Fail(ERROR_UNKNOWN_PORT), nullptr;
    record.share = ToText(in.pShareName);
    record.comment = ToText(in.pComment);
    record.location = ToText(in.pLocation);
    record.printProcessor = in.pPrintProcessor ? ToText(in.pPrintProcessor) : u"WinPrint";
    record.datatype = in.pDatatype ? ToText(in.pDatatype) : u"RAW";
    record.parameters = ToText(in.pParameters);
    // A printer added here is local, whatever the caller's attributes say.
    record.attributes = (in.Attributes & ~PRINTER_ATTRIBUTE_NETWORK) | PRINTER_ATTRIBUTE_LOCAL;
    // A priority of 0 becomes 1, the lowest one a printer can have.
    record.priority = in.Priority ? in.Priority : 1;
    record.defaultPriority = in.DefaultPriority;
    Bytes devMode = in.pDevMode ? W::In(in.pDevMode) : DriverDefaultDevMode(record.name, model);
    // The record and its DEVMODE belong together. If either cannot be written, the printer is
    // removed again so that no half-made one remains.
    if (!WritePrinter(record, true) || !WriteGlobalDevMode(record.name, devMode)) {
      (void)RemovePrinter(record.name);
      return Fail(ERROR_CANTWRITE), nullptr;
    }
    WriteDevicesEntries(record.name, record.port);
  }
  // Sent only when the printer is complete and the lock has been released.
  TellPrinterEvent(record.name, PRINTER_EVENT_INITIALIZE);
  auto handle = std::make_shared<PrinterHandle>();
  handle->printer = record.name;
  // Whoever adds a printer has passed the administrator check above, so the handle gets full
  // access without going through OpenPrinter.
  handle->access = PRINTER_ALL_ACCESS;
  return InsertHandle(handle);
}

template <class Char>
BOOL AddPrinterConnectionT(const Char* name) {
  Text text = ToText(name);
  {
    std::lock_guard lock(StoreMutex());
    if (!AddConnection(text)) return Fail(ERROR_INVALID_PRINTER_NAME);
    PrinterRecord record;
    // The profile entries need the port from the connection's record. If it cannot be read they
    // are skipped, and the connection still stands.
    if (ReadPrinter(text, &record)) WriteDevicesEntries(text, record.port);
  }
  // As with a new printer, the event follows after the lock is released.
  TellPrinterEvent(text, PRINTER_EVENT_ADD_CONNECTION);
  return TRUE;
}

// The size goes in as the buffer's length and comes out as the length needed, both in characters
// and not in bytes.
template <class Char>
BOOL GetDefaultPrinterT(Char* buffer, LPDWORD size) {
  if (!size) return Fail(ERROR_INVALID_PARAMETER);
  WCHAR device[1024];
  (void)GetProfileStringW(u"Windows", u"Device", u"", device, 1024);
  Text name(device);
  // The profile holds the name, driver and port, so "Laser,winspool,LPT1:" gives "Laser". Without
  // a comma the whole text is taken.
  name = name.substr(0, name.find(u','));
  if (name.empty()) return Fail(ERROR_FILE_NOT_FOUND);
  Packer<Char> measure(nullptr, 0, 0);
  (void)measure.String(name);
  // The packer counts bytes, so its result is divided by the character's size. In the ANSI form
  // this is the length after conversion, which can differ from that of the wide name.
  DWORD characters = measure.Needed() / sizeof(Char);
  if (!buffer || *size < characters) {
    *size = characters;
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  Packer<Char> fill(reinterpret_cast<BYTE*>(buffer), *size * sizeof(Char), 0);
  (void)fill.String(name);
  *size = characters;
  return TRUE;
}

// --- Printer data -------------------------------------------------------------

namespace {

Text DataKeyPath(const Text& printer) { return Text(kPrintersKey) + u"\\" + printer + u"\\PrinterDriverData"; }

}  // namespace

// Returns the error code itself, with 0 for success, unlike the calls that return a BOOL.
template <class Char>
DWORD GetPrinterDataT(HANDLE printer, const Char* name, LPDWORD type, LPBYTE data, DWORD size, LPDWORD needed) {
  auto handle = LookupPrinter(printer);
  if (!handle) return ERROR_INVALID_HANDLE;
  if (!needed) return ERROR_INVALID_PARAMETER;
  RegistryKey key;
  // Printer data is kept only for local printers, so a handle without a printer and one on a
  // connection find nothing.
  if (handle->printer.empty() || handle->printer[0] == u'\\' ||
      !key.Open(HKEY_LOCAL_MACHINE, DataKeyPath(handle->printer))) {
    return ERROR_FILE_NOT_FOUND;
  }
  // Below, needed serves the registry call in both directions: it enters as the buffer's size and
  // leaves as the value's size, so a buffer that is too small still tells the caller how much to
  // provide.
  DWORD valueType = 0;
  *needed = size;
  // Both branches are compiled for either width, which is why the name is cast, but only the
  // matching one runs.
  LONG result =
      sizeof(Char) == 1
          ? RegQueryValueExA(key.Handle(), reinterpret_cast<LPCSTR>(name), nullptr, &valueType, data, needed)
          : RegQueryValueExW(key.Handle(), reinterpret_cast<LPCWSTR>(name), nullptr, &valueType, data, needed);
  if (type) *type = valueType;
  return static_cast<DWORD>(result);
}

template <class Char>
DWORD SetPrinterDataT(HANDLE printer, const Char* name, DWORD type, LPBYTE data, DWORD size) {
  auto handle = LookupPrinter(printer);
  if (!handle) return ERROR_INVALID_HANDLE;
  if (!CheckAccess(*handle, PRINTER_ACCESS_ADMINISTER)) return ERROR_ACCESS_DENIED;
  RegistryKey key;
  // Create makes the data key when it is not there yet, so the first value of a printer needs no
  // preparation.
  if (handle->printer.empty() || handle->printer[0] == u'\\' ||
      !key.Create(HKEY_LOCAL_MACHINE, DataKeyPath(handle->printer))) {
    return ERROR_INVALID_PARAMETER;
  }
  LONG result = sizeof(Char) == 1 ? RegSetValueExA(key.Handle(), reinterpret_cast<LPCSTR>(name), 0, type, data, size)
                                  : RegSetValueExW(key.Handle(), reinterpret_cast<LPCWSTR>(name), 0, type, data, size);
  return static_cast<DWORD>(result);
}

template <class Char>
DWORD DeletePrinterDataT(HANDLE printer, const Char* name) {
  auto handle = LookupPrinter(printer);
  if (!handle) return ERROR_INVALID_HANDLE;
  if (!CheckAccess(*handle, PRINTER_ACCESS_ADMINISTER)) return ERROR_ACCESS_DENIED;
  RegistryKey key;
  // The key is opened and not created, so deleting from a printer without data reports that
  // nothing was found.
  if (handle->printer.empty() || handle->printer[0] == u'\\' ||
      !key.OpenForWrite(HKEY_LOCAL_MACHINE, DataKeyPath(handle->printer))) {
    return ERROR_FILE_NOT_FOUND;
  }
  LONG result = sizeof(Char) == 1 ? RegDeleteValueA(key.Handle(), reinterpret_cast<LPCSTR>(name))
                                  : RegDeleteValueW(key.Handle(), reinterpret_cast<LPCWSTR>(name));
  return static_cast<DWORD>(result);
}

}  // namespace platform::spooler

using namespace platform::spooler;
using platform::Fail;

BOOL OpenPrinterA(LPCSTR name, HANDLE* printer, const PRINTER_DEFAULTSA* defaults) {
  return OpenPrinterT<CHAR>(name, printer, defaults);
}
BOOL OpenPrinterW(LPCWSTR name, HANDLE* printer, const PRINTER_DEFAULTSW* defaults) {
  return OpenPrinterT<WCHAR>(name, printer, defaults);
}
BOOL ClosePrinter(HANDLE printer) {
  auto handle = LookupPrinter(printer);
  if (!handle) return FALSE;
  // A document still open is ended first, so its job leaves the spooling state and is handed on
  // for printing. The handle is closed even if that fails.
  if (handle->openJob) (void)EndDocPrinter(printer);
  return CloseHandle(printer);
}
BOOL GetPrinterA(HANDLE p, DWORD l, LPBYTE b, DWORD s, LPDWORD n) { return GetPrinterT<CHAR>(p, l, b, s, n); }
BOOL GetPrinterW(HANDLE p, DWORD l, LPBYTE b, DWORD s, LPDWORD n) { return GetPrinterT<WCHAR>(p, l, b, s, n); }
BOOL SetPrinterA(HANDLE p, DWORD l, LPBYTE i, DWORD c) { return SetPrinterT<CHAR>(p, l, i, c); }
BOOL SetPrinterW(HANDLE p, DWORD l, LPBYTE i, DWORD c) { return SetPrinterT<WCHAR>(p, l, i, c); }
BOOL EnumPrintersA(DWORD f, LPSTR n, DWORD l, LPBYTE b, DWORD s, LPDWORD nd, LPDWORD r) {
  return EnumPrintersT<CHAR>(f, n, l, b, s, nd, r);
}
BOOL EnumPrintersW(DWORD f, LPWSTR n, DWORD l, LPBYTE b, DWORD s, LPDWORD nd, LPDWORD r) {
  return EnumPrintersT<WCHAR>(f, n, l, b, s, nd, r);
}
HANDLE AddPrinterA(LPSTR s, DWORD l, LPBYTE i) { return AddPrinterT<CHAR>(s, l, i); }
HANDLE AddPrinterW(LPWSTR s, DWORD l, LPBYTE i) { return AddPrinterT<WCHAR>(s, l, i); }
BOOL AddPrinterConnectionA(LPSTR n) { return AddPrinterConnectionT<CHAR>(n); }
BOOL AddPrinterConnectionW(LPWSTR n) { return AddPrinterConnectionT<WCHAR>(n); }
BOOL GetDefaultPrinterA(LPSTR b, LPDWORD s) { return GetDefaultPrinterT<CHAR>(b, s); }
BOOL GetDefaultPrinterW(LPWSTR b, LPDWORD s) { return GetDefaultPrinterT<WCHAR>(b, s); }
DWORD GetPrinterDataA(HANDLE p, LPSTR n, LPDWORD t, LPBYTE d, DWORD s, LPDWORD nd) {
  return GetPrinterDataT<CHAR>(p, n, t, d, s, nd);
}
DWORD GetPrinterDataW(HANDLE p, LPWSTR n, LPDWORD t, LPBYTE d, DWORD s, LPDWORD nd) {
  return GetPrinterDataT<WCHAR>(p, n, t, d, s, nd);
}
DWORD SetPrinterDataA(HANDLE p, LPSTR n, DWORD t, LPBYTE d, DWORD s) { return SetPrinterDataT<CHAR>(p, n, t, d, s); }
DWORD SetPrinterDataW(HANDLE p, LPWSTR n, DWORD t, LPBYTE d, DWORD s) { return SetPrinterDataT<WCHAR>(p, n, t, d, s); }
DWORD DeletePrinterDataA(HANDLE p, LPSTR n) { return DeletePrinterDataT<CHAR>(p, n); }
DWORD DeletePrinterDataW(HANDLE p, LPWSTR n) { return DeletePrinterDataT<WCHAR>(p, n); }

// Removes a local printer and its profile entries. The handle itself stays open, and the caller
// still has to close it.
BOOL DeletePrinter(HANDLE printer) {
  auto handle = LookupPrinter(printer);
  if (!handle) return FALSE;
  if (handle->printer.empty() || handle->printer[0] == u'\\') return Fail(ERROR_INVALID_PARAMETER);
  if (!CheckAccess(*handle, DELETE)) return FALSE;
  // Sent while the printer still exists, so the receiver can read its settings, and before the
  // lock is taken.
  TellPrinterEvent(handle->printer, PRINTER_EVENT_DELETE);
  std::lock_guard lock(StoreMutex());
  // The profile entries go only after the printer is removed; writing a null value deletes an
  // entry.
  if (!RemovePrinter(handle->printer)) return Fail(ERROR_CANTWRITE);
  (void)WriteProfileStringW(u"Devices", handle->printer.c_str(), nullptr);
  (void)WriteProfileStringW(u"PrinterPorts", handle->printer.c_str(), nullptr);
  return TRUE;
}
