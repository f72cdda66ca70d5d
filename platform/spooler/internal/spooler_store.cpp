// The spooler's records in the registry: printers, connections, drivers,
// stored DEVMODEs and jobs.
#include "platform/spooler/internal/spooler_store.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/base/clock.h"
#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/base/machine.h"
#include "platform/base/tstring.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/process_list.h"
#include "platform/spooler/internal/registry_key.h"

namespace platform::spooler {

// Maps printers, connections, drivers, DEVMODEs and jobs to registry keys and back, and packs such
// records into callers' buffers. Each reader opens its key afresh and fills a plain record, and
// each writer stores one value at a time, so nothing is cached between calls. Names become key
// path elements, so they pass through IsKeyName or SplitConnection before a path is built from
// them. Jobs live below their printer's key while their data lies in a spool file found by job id,
// which is why removing a printer goes through its jobs first. No function here takes StoreMutex;
// callers hold it around sequences that read, change and write back.
const WCHAR kPrintKey[] = u"SYSTEM\\CurrentControlSet\\Control\\Print";
const WCHAR kPrintersKey[] = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers";
const WCHAR kLanManServersNt4[] =
    u"SYSTEM\\CurrentControlSet\\Control\\Print\\Providers\\LanMan Print Services\\Servers";
const WCHAR kLanManServers[] =
    u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Print\\Providers\\LanMan Print Services\\Servers";

namespace {

const WCHAR kSoftwarePrinters[] = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Print\\Printers";
const WCHAR kConnections[] = u"Printers\\Connections";
const WCHAR kDevModePerUser[] = u"Printers\\DevModePerUser";

// Major version 5 and later keep the provider's servers in the SOFTWARE hive, earlier ones in
// SYSTEM. Every reader of a connection must come through here, or it would look in the wrong hive
// on one of them.
Text LanManServers() { return Machine().majorVersion >= 5 ? kLanManServers : kLanManServersNt4; }

// "\\server\printer" into its two parts; false for any other name.
bool SplitConnection(const Text& name, Text* server, Text* printer) {
  // Five characters is the shortest possible form: two backslashes, one for the server, a
  // backslash and one for the printer.
  if (name.size() < 5 || name[0] != u'\\' || name[1] != u'\\') return false;
  // The search starts behind the two leading backslashes. For "\\srv\lp" it finds index 5, so the
  // server is the 3 characters from index 2 and the printer is "lp"; an index of 2 would mean an
  // empty server.
  size_t slash = name.find(u'\\', 2);
  if (slash == Text::npos || slash == 2 || slash + 1 >= name.size()) return false;
  *server = name.substr(2, slash - 2);
  *printer = name.substr(slash + 1);
  // A further backslash would make the printer part name a nested key. The outputs are already set
  // by then, so callers must go by the result alone.
  return printer->find(u'\\') == Text::npos;
}

// A key name cannot hold backslashes, so commas take their place: "\\srv\lp" is stored as
// ",,srv,lp". PrinterNames turns them back and depends on this exact form.
Text ConnectionKeyName(const Text& server, const Text& printer) { return u",," + server + u"," + printer; }

// A key path element must not carry a backslash: it would name another key.
bool IsKeyName(const Text& name) { return !name.empty() && name.find(u'\\') == Text::npos; }

// Fills all but `name` and `server`, which depend on whether the key belongs to a local printer or
// a connection; ReadPrinter sets those afterwards. The numeric defaults apply when a value is
// absent.
void ReadPrinterValues(RegistryKey& key, PrinterRecord* record) {
  record->share = key.String(u"Share Name");
  record->port = key.String(u"Port");
  record->driver = key.String(u"Printer Driver");
  record->comment = key.String(u"Description");
  record->location = key.String(u"Location");
  record->printProcessor = key.String(u"Print Processor");
  record->datatype = key.String(u"Datatype");
  record->parameters = key.String(u"Parameters");
  record->attributes = key.Dword(u"Attributes", PRINTER_ATTRIBUTE_LOCAL);
  record->priority = key.Dword(u"Priority", 1);
  record->defaultPriority = key.Dword(u"Default Priority", 0);
  record->status = key.Dword(u"Status", 0);
}

// The chain stops at the first value that fails, leaving the earlier ones written. A value added
// here needs its counterpart in ReadPrinterValues, or it is lost on the next read-modify-write.
bool WritePrinterValues(RegistryKey& key, const PrinterRecord& record) {
  return key.SetString(u"Name", record.name) && key.SetString(u"Share Name", record.share) &&
         key.SetString(u"Port", record.port) && key.SetString(u"Printer Driver", record.driver) &&
         key.SetString(u"Description", record.comment) && key.SetString(u"Location", record.location) &&
         key.SetString(u"Print Processor", record.printProcessor) && key.SetString(u"Datatype", record.datatype) &&
         key.SetString(u"Parameters", record.parameters) && key.SetDword(u"Attributes", record.attributes) &&
         key.SetDword(u"Priority", record.priority) && key.SetDword(u"Default Priority", record.defaultPriority) &&
         key.SetDword(u"Status", record.status);
}

Text JobsPath(const Text& printer) { return Text(kPrintersKey) + u"\\" + printer + u"\\Jobs"; }

// Decimal digits are ASCII, so widening each char gives correct UTF-16. There is no padding: job
// 42 has the key "42", though its spool file name is padded.
Text DecimalText(DWORD value) {
  std::string digits = std::to_string(value);
  return Text(digits.begin(), digits.end());
}

}  // namespace

std::mutex& StoreMutex() {
  // A function-local static is constructed on first use, so the order in which files initialise
  // their globals does not matter. The mutex is not recursive: a thread that holds it must not
  // lock it again.
  static std::mutex mutex;
  return mutex;
}

Text ToText(LPCSTR text) {
  if (!text || !*text) return Text();
  // With a source length of -1 the count includes the terminating NUL: "abc" measures 4, and the
  // final resize cuts the result back to 3.
  int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (length <= 0) return Text();
  Text out(static_cast<size_t>(length), u'\0');
  if (MultiByteToWideChar(CP_ACP, 0, text, -1, out.data(), length) <= 0) return Text();
  out.resize(static_cast<size_t>(length - 1));
  return out;
}

Text ToText(LPCWSTR text) { return text ? Text(text) : Text(); }

Text MachineEnvironment() { return Machine().IsNt() ? u"Windows NT x86" : u"Windows 4.0"; }

bool IsAdministrator() {
  const MachineProfile& machine = Machine();
  // S-1-5-18 is the well-known SID of the local system account, which needs no privilege listed.
  if (!machine.IsNt() || machine.userSid == "S-1-5-18") return true;
  // Both the list and the name are wrapped in commas, so only a whole entry matches, the first and
  // last included; a longer name that merely contains this one does not.
  return ("," + machine.privileges + ",").find(",SeLoadDriverPrivilege,") != std::string::npos;
}

bool CheckAccess(const PrinterHandle& handle, ACCESS_MASK needed) {
  // Every bit of `needed` must be granted, not just one of them. The last error is set only on
  // refusal.
  if (!Machine().IsNt() || (handle.access & needed) == needed) return true;
  SetLastError(ERROR_ACCESS_DENIED);
  return false;
}

std::shared_ptr<PrinterHandle> LookupPrinter(HANDLE handle) {
  return LookupHandleAs<PrinterHandle>(handle, ObjectKind::Printer);
}

bool ReadPrinter(const Text& name, PrinterRecord* record) {
  Text server, printer;
  RegistryKey key;
  if (SplitConnection(name, &server, &printer)) {
    RegistryKey connection;
    // A connection needs both halves: the user's own key, opened only to prove that it exists, and
    // the provider's record of the printer, which holds the values.
    if (!connection.Open(HKEY_CURRENT_USER, Text(kConnections) + u"\\" + ConnectionKeyName(server, printer)) ||
        !key.Open(HKEY_LOCAL_MACHINE, LanManServers() + u"\\" + server + u"\\Printers\\" + printer)) {
      return false;
    }
    ReadPrinterValues(key, record);
    record->name = name;
    record->server = server;
    // Seen from this machine the printer is remote, whatever the stored attributes or the default
    // for a missing value say, so the local bit gives way to the network bit.
    record->attributes = (record->attributes & ~PRINTER_ATTRIBUTE_LOCAL) | PRINTER_ATTRIBUTE_NETWORK;
    return true;
  }
  if (!IsKeyName(name) || !key.Open(HKEY_LOCAL_MACHINE, Text(kPrintersKey) + u"\\" + name)) return false;
  ReadPrinterValues(key, record);
  record->name = key.String(u"Name");
  // The stored name wins over the caller's spelling, so the letter case is the one the printer was
  // created with; the key name serves only when the value is missing.
  if (record->name.empty()) record->name = name;
  record->server.clear();
  return true;
}

bool WritePrinter(const PrinterRecord& record, bool create) {
  // This also turns away connections, whose names begin with backslashes: only local printers are
  // written here.
  if (!IsKeyName(record.name)) return false;
  RegistryKey key;
  Text path = Text(kPrintersKey) + u"\\" + record.name;
  // An update opens the existing key and fails when there is none, so saving a record cannot bring
  // back a printer that was removed meanwhile.
  if (!(create ? key.Create(HKEY_LOCAL_MACHINE, path) : key.OpenForWrite(HKEY_LOCAL_MACHINE, path))) return false;
  if (!WritePrinterValues(key, record)) return false;
  if (create) {
    RegistryKey software, data;
    if (!software.Create(HKEY_LOCAL_MACHINE, Text(kSoftwarePrinters) + u"\\" + record.name) ||
        !data.Create(HKEY_LOCAL_MACHINE, path + u"\\PrinterDriverData")) {
      return false;
    }
  }
  return true;
}

bool RemovePrinter(const Text& name) {
  if (!IsKeyName(name)) return false;
  // This must precede the deletion of the printer's key: the job ids are read from below that key,
  // and without them the spool files could no longer be found.
  for (const JobRecord& job : ReadJobs(name)) (void)RemoveJob(name, job.id);  // with their spool files
  (void)DeleteKeyTree(HKEY_LOCAL_MACHINE, Text(kSoftwarePrinters) + u"\\" + name);
  // Only the calling user's stored DEVMODE is dropped. Neither this step nor the software key
  // affects the result, which is that of deleting the printer's main key.
  RegistryKey perUser;
  if (perUser.OpenForWrite(HKEY_CURRENT_USER, kDevModePerUser)) perUser.Delete(name.c_str());
  return DeleteKeyTree(HKEY_LOCAL_MACHINE, Text(kPrintersKey) + u"\\" + name);
}

std::vector<Text> PrinterNames(bool local, bool connections) {
  std::vector<Text> names;
  RegistryKey key;
  if (local && key.Open(HKEY_LOCAL_MACHINE, kPrintersKey)) {
    for (const Text& sub : key.SubKeys()) {
      PrinterRecord record;
      // Reading each record serves as a filter: a key that cannot be read as a printer is left
      // out, so the names returned were readable at this moment.
      if (ReadPrinter(sub, &record)) names.push_back(record.name);
    }
  }
  if (connections && key.Open(HKEY_CURRENT_USER, kConnections)) {
    for (Text sub : key.SubKeys()) {
      if (sub.size() < 3 || sub.compare(0, 2, u",,") != 0) continue;
      // ",,srv,lp" becomes "\\srv\lp", the form ReadPrinter splits again. It then checks that the
      // provider still knows the printer, so a connection to a forgotten one is not listed.
      std::replace(sub.begin(), sub.end(), u',', u'\\');
      PrinterRecord record;
      if (ReadPrinter(sub, &record)) names.push_back(sub);
    }
  }
  return names;
}

bool AddConnection(const Text& name) {
  Text server, printer;
  RegistryKey known, connection;
  // The provider's key is opened only to prove that the printer is known; nothing is copied from
  // it, since ReadPrinter takes the values from there each time.
  if (!SplitConnection(name, &server, &printer) ||
      !known.Open(HKEY_LOCAL_MACHINE, LanManServers() + u"\\" + server + u"\\Printers\\" + printer)) {
    return false;
  }
  return connection.Create(HKEY_CURRENT_USER, Text(kConnections) + u"\\" + ConnectionKeyName(server, printer)) &&
         connection.SetString(u"Server", u"\\\\" + server);
}

// --- Drivers --------------------------------------------------------------

namespace {

// Windows 9x keeps its drivers directly under "Drivers"; NT one key per
// driver version below it.
Text DriversPath(const Text& environment, int version) {
  Text path = Text(kPrintKey) + u"\\Environments\\" + environment + u"\\Drivers";
  // On 9x `version` has no effect, so callers that loop over versions must stop after one turn
  // there or they would meet the same key again.
  return Machine().IsNt() ? path + u"\\Version-" + DecimalText(static_cast<DWORD>(version)) : path;
}

}  // namespace

Text DriverKeyPath(const Text& environment, const Text& name) {
  if (!IsKeyName(environment) || !IsKeyName(name)) return Text();
  // Counting down makes the first hit the highest version: with keys under Version-2 and
  // Version-3, the path under Version-3 is returned.
  for (int version = 3; version >= 0; --version) {
    Text path = DriversPath(environment, version) + u"\\" + name;
    RegistryKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, path)) return path;
    if (!Machine().IsNt()) break;
  }
  return Text();
}

namespace {

// `version` is only the fallback for a key without a "Version" value; a stored value takes
// precedence.
DriverRecord ReadDriverKey(RegistryKey& key, const Text& environment, const Text& name, DWORD version) {
  DriverRecord record;
  record.name = name;
  record.environment = environment;
  record.version = key.Dword(u"Version", version);
  record.driverPath = key.String(u"Driver");
  record.dataFile = key.String(u"Data File");
  record.configFile = key.String(u"Configuration File");
  record.helpFile = key.String(u"Help File");
  record.monitor = key.String(u"Monitor");
  record.datatype = key.String(u"Datatype");
  record.dependentFiles = key.MultiString(u"Dependent Files");
  return record;
}

}  // namespace

bool ReadDriver(const Text& environment, const Text& name, DriverRecord* record) {
  Text path = DriverKeyPath(environment, name);
  RegistryKey key;
  if (path.empty() || !key.Open(HKEY_LOCAL_MACHINE, path)) return false;
  *record = ReadDriverKey(key, environment, name, 3);
  return true;
}

std::vector<DriverRecord> ReadDrivers(const Text& environment) {
  std::vector<DriverRecord> drivers;
  if (!IsKeyName(environment)) return drivers;
  // Unlike ReadDriver this returns a driver once for each version it is installed in, lowest
  // version first, so one name can occur several times on NT.
  for (int version = 0; version <= (Machine().IsNt() ? 3 : 0); ++version) {
    RegistryKey key;
    if (!key.Open(HKEY_LOCAL_MACHINE, DriversPath(environment, version))) continue;
    for (const Text& sub : key.SubKeys()) {
      RegistryKey driver;
      if (driver.Open(key.Handle(), sub)) {
        drivers.push_back(ReadDriverKey(driver, environment, sub, static_cast<DWORD>(version)));
      }
    }
  }
  return drivers;
}

bool WriteDriver(const DriverRecord& record) {
  if (!IsKeyName(record.environment) || !IsKeyName(record.name)) return false;
  RegistryKey key;
  // On NT the record's version chooses the key, so writing the same name with another version adds
  // a second driver beside the first. The readers here look at versions 0 to 3 only.
  Text path = DriversPath(record.environment, static_cast<int>(record.version)) + u"\\" + record.name;
  return key.Create(HKEY_LOCAL_MACHINE, path) && key.SetDword(u"Version", record.version) &&
         key.SetString(u"Driver", record.driverPath) && key.SetString(u"Data File", record.dataFile) &&
         key.SetString(u"Configuration File", record.configFile) && key.SetString(u"Help File", record.helpFile) &&
         key.SetString(u"Monitor", record.monitor) && key.SetString(u"Datatype", record.datatype) &&
         key.SetMultiString(u"Dependent Files", record.dependentFiles);
}

// --- DEVMODEs ---------------------------------------------------------------

bool IsWholeDevModeW(const BYTE* data, size_t size) {
  // The minimum size is checked first because both fields read below lie within the fixed part.
  // They are copied out with memcpy since `data` need not be aligned.
  if (!data || size < sizeof(DEVMODEW)) return false;
  WORD dmSize, extra;
  std::memcpy(&dmSize, data + offsetof(DEVMODEW, dmSize), sizeof dmSize);
  std::memcpy(&extra, data + offsetof(DEVMODEW, dmDriverExtra), sizeof extra);
  // The subtraction cannot wrap, as `size` is at least sizeof(DEVMODEW) and dmSize equals it. With
  // the 220-byte structure and 100 private bytes, 320 bytes pass and 319 do not.
  return dmSize == sizeof(DEVMODEW) && size - dmSize >= extra;
}

// The same test for the ANSI layout, whose two 32-character names take one byte per character,
// giving 156 bytes instead of 220.
bool IsWholeDevModeA(const BYTE* data, size_t size) {
  if (!data || size < sizeof(DEVMODEA)) return false;
  WORD dmSize, extra;
  std::memcpy(&dmSize, data + offsetof(DEVMODEA, dmSize), sizeof dmSize);
  std::memcpy(&extra, data + offsetof(DEVMODEA, dmDriverExtra), sizeof extra);
  return dmSize == sizeof(DEVMODEA) && size - dmSize >= extra;
}

namespace {

// Drops bytes stored behind the record, so the result is exactly dmSize + dmDriverExtra long and
// callers can rely on its size. The check comes first, as it guarantees that the range lies within
// `bytes`.
Bytes WholeOrNone(const Bytes& bytes) {
  if (!IsWholeDevModeW(bytes.data(), bytes.size())) return Bytes();
  DEVMODEW head;
  std::memcpy(&head, bytes.data(), sizeof head);
  return Bytes(bytes.begin(), bytes.begin() + head.dmSize + head.dmDriverExtra);
}

}  // namespace

Bytes ReadGlobalDevMode(const Text& printer) {
  Text server, name;
  RegistryKey key;
  // A connection's DEVMODE is read from the provider's record of the server, a local printer's
  // from its own key. WriteGlobalDevMode accepts only the local form.
  bool open = SplitConnection(printer, &server, &name)
                  ? key.Open(HKEY_LOCAL_MACHINE, LanManServers() + u"\\" + server + u"\\Printers\\" + name)
                  : IsKeyName(printer) && key.Open(HKEY_LOCAL_MACHINE, Text(kPrintersKey) + u"\\" + printer);
  return open ? WholeOrNone(key.Binary(u"Default DevMode")) : Bytes();
}

bool WriteGlobalDevMode(const Text& printer, const Bytes& devMode) {
  RegistryKey key;
  return IsKeyName(printer) && key.OpenForWrite(HKEY_LOCAL_MACHINE, Text(kPrintersKey) + u"\\" + printer) &&
         key.SetBinary(u"Default DevMode", devMode);
}

Bytes ReadUserDevMode(const Text& printer) {
  RegistryKey key;
  // Here the printer's name is a value name, not a key, so backslashes are allowed and connections
  // work without conversion.
  return key.Open(HKEY_CURRENT_USER, kDevModePerUser) ? WholeOrNone(key.Binary(printer.c_str())) : Bytes();
}

bool WriteUserDevMode(const Text& printer, const Bytes& devMode) {
  RegistryKey key;
  // Removal succeeds even when nothing was stored, since the wanted state is reached either way.
  if (devMode.empty()) {
    if (key.OpenForWrite(HKEY_CURRENT_USER, kDevModePerUser)) key.Delete(printer.c_str());
    return true;
  }
  return key.Create(HKEY_CURRENT_USER, kDevModePerUser) && key.SetBinary(printer.c_str(), devMode);
}

namespace {

// The 38 bytes from dmSpecVersion to dmCollate and the 54 bytes from
// dmLogPixels to the end lie alike in both widths; only the names differ.
template <class From, class To>
void CopyDevModeBody(const From& from, To* to) {
  // This block includes dmSize and dmDriverExtra. The first then holds the source's size, so the
  // caller must set dmSize after this call; the second is right as it stands, because the private
  // bytes keep their length.
  std::memcpy(&to->dmSpecVersion, &from.dmSpecVersion, offsetof(From, dmFormName) - offsetof(From, dmSpecVersion));
  std::memcpy(&to->dmLogPixels, &from.dmLogPixels, sizeof(From) - offsetof(From, dmLogPixels));
}

}  // namespace

// `devMode` must be a whole record: its private bytes are read from behind dmSize without a check
// here. IsWholeDevModeA tests for this.
Bytes DevModeAToWBytes(const DEVMODEA* devMode) {
  Bytes out(sizeof(DEVMODEW) + devMode->dmDriverExtra, 0);
  // Zeroing matters for the names: each conversion may fill at most 31 of the 32 characters, so
  // the last stays NUL. The source lengths are bounded too, since a name may fill its field
  // without a terminator.
  DEVMODEW wide{};
  CopyDevModeBody(*devMode, &wide);
  (void)MultiByteToWideChar(
      CP_ACP, 0, reinterpret_cast<LPCSTR>(devMode->dmDeviceName),
      static_cast<int>(strnlen(reinterpret_cast<const char*>(devMode->dmDeviceName), CCHDEVICENAME)), wide.dmDeviceName,
      CCHDEVICENAME - 1);
  (void)MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<LPCSTR>(devMode->dmFormName),
                            static_cast<int>(strnlen(reinterpret_cast<const char*>(devMode->dmFormName), CCHFORMNAME)),
                            wide.dmFormName, CCHFORMNAME - 1);
  // Replaces the ANSI size that the body copy brought along, 156 by 220. Left as it was,
  // IsWholeDevModeW would reject the result.
  wide.dmSize = sizeof(DEVMODEW);
  std::memcpy(out.data(), &wide, sizeof wide);
  // The private part begins at the source's own dmSize and is copied byte for byte; its layout
  // belongs to the driver, so no text in it is converted.
  std::memcpy(out.data() + sizeof wide, reinterpret_cast<const BYTE*>(devMode) + devMode->dmSize,
              devMode->dmDriverExtra);
  return out;
}

// The mirror of DevModeAToWBytes, with the same need for a whole record. Characters the ANSI code
// page lacks do not survive the way there and back.
Bytes DevModeWToABytes(const DEVMODEW* devMode) {
  Bytes out(sizeof(DEVMODEA) + devMode->dmDriverExtra, 0);
  DEVMODEA narrow{};
  CopyDevModeBody(*devMode, &narrow);
  // Counts up to the first NUL but never past the field, for names that fill it completely.
  auto nameLength = [](const WCHAR* name, int limit) {
    int length = 0;
    while (length < limit && name[length]) ++length;
    return length;
  };
  (void)WideCharToMultiByte(CP_ACP, 0, devMode->dmDeviceName, nameLength(devMode->dmDeviceName, CCHDEVICENAME),
                            reinterpret_cast<LPSTR>(narrow.dmDeviceName), CCHDEVICENAME - 1, nullptr, nullptr);
  (void)WideCharToMultiByte(CP_ACP, 0, devMode->dmFormName, nameLength(devMode->dmFormName, CCHFORMNAME),
                            reinterpret_cast<LPSTR>(narrow.dmFormName), CCHFORMNAME - 1, nullptr, nullptr);
  narrow.dmSize = sizeof(DEVMODEA);
  std::memcpy(out.data(), &narrow, sizeof narrow);
  std::memcpy(out.data() + sizeof narrow, reinterpret_cast<const BYTE*>(devMode) + devMode->dmSize,
              devMode->dmDriverExtra);
  return out;
}

// --- Jobs -------------------------------------------------------------------

namespace {

// Leaves `position` alone: it is not stored and depends on the other jobs, so ReadJobs works it
// out.
bool ReadJobKey(RegistryKey& key, const Text& printer, DWORD id, JobRecord* job) {
  job->id = id;
  job->printer = printer;
  job->document = key.String(u"Document");
  job->user = key.String(u"User");
  job->machine = key.String(u"Machine");
  job->datatype = key.String(u"Datatype");
  job->status = key.Dword(u"Status", 0);
  job->priority = key.Dword(u"Priority", 1);
  job->totalPages = key.Dword(u"Pages", 0);
  job->pagesPrinted = key.Dword(u"Pages Printed", 0);
  job->size = key.Dword(u"Size", 0);
  Bytes submitted = key.Binary(u"Submitted");
  // A value of any other length is ignored and the time stays zero, rather than being filled in
  // part.
  if (submitted.size() == sizeof(SYSTEMTIME)) std::memcpy(&job->submitted, submitted.data(), sizeof(SYSTEMTIME));
  job->spooler = key.Dword(u"Spooling Process", 0);
  Bytes start = key.Binary(u"Spooling Process Start");
  if (start.size() == sizeof job->spoolerStart) std::memcpy(&job->spoolerStart, start.data(), sizeof job->spoolerStart);
  return true;
}

// Whether the job is spooled by a process that has ended.
bool SpoolerGone(const JobRecord& job) {
  // Once spooling is over the job no longer depends on its process, and with no process recorded
  // nothing can be concluded; both kinds are kept.
  if (!(job.status & JOB_STATUS_SPOOLING) || job.spooler == 0) return false;
  ULONGLONG start = 0;
  // The start time guards against reused process ids: if process 400 ended and a new one got the
  // same id, the id is found but the times differ, and the job counts as abandoned.
  return !ProcessStartTime(job.spooler, &start) || start != job.spoolerStart;
}

}  // namespace

std::vector<JobRecord> ReadJobs(const Text& printer) {
  std::vector<JobRecord> jobs;
  RegistryKey key;
  if (!IsKeyName(printer) || !key.Open(HKEY_LOCAL_MACHINE, JobsPath(printer))) return jobs;
  for (const Text& sub : key.SubKeys()) {
    std::string digits(sub.begin(), sub.end());
    char* end = nullptr;
    unsigned long id = std::strtoul(digits.c_str(), &end, 10);
    RegistryKey job;
    // Takes only keys that read as a nonzero number within 32 bits: "12" passes, while "12x" stops
    // at the x and is skipped. Zero is not a job id, as NextJobId returns it for failure.
    if (digits.empty() || *end || id == 0 || id > 0xFFFFFFFFul || !job.Open(key.Handle(), sub)) continue;
    JobRecord record;
    if (!ReadJobKey(job, printer, static_cast<DWORD>(id), &record)) continue;
    if (SpoolerGone(record)) {
      // Closes our own handle first, so that it is not open on the key about to be deleted.
      job.Close();
      (void)RemoveJob(printer, record.id);
      continue;
    }
    jobs.push_back(std::move(record));
  }
  // Sorts by number, since as text "10" would come before "9".
  std::sort(jobs.begin(), jobs.end(), [](const JobRecord& a, const JobRecord& b) { return a.id < b.id; });
  // Positions start at 1 and are worked out on every read, so they close up when a job goes: jobs
  // 3, 7 and 12 get 1, 2 and 3, and without 3 the others become 1 and 2.
  for (size_t i = 0; i < jobs.size(); ++i) jobs[i].position = static_cast<DWORD>(i + 1);
  return jobs;
}

bool ReadJob(const Text& printer, DWORD id, JobRecord* job) {
  // Goes through the whole list because the position depends on the other jobs. It also means that
  // a lookup can delete abandoned jobs, the requested one included.
  for (JobRecord& record : ReadJobs(printer)) {
    if (record.id == id) {
      *job = std::move(record);
      return true;
    }
  }
  return false;
}

bool WriteJob(const JobRecord& job) {
  RegistryKey key;
  Bytes submitted(sizeof(SYSTEMTIME));
  std::memcpy(submitted.data(), &job.submitted, sizeof(SYSTEMTIME));
  // Serves new and existing jobs alike, as the key is created when needed. The position is not
  // written.
  return IsKeyName(job.printer) &&
         key.Create(HKEY_LOCAL_MACHINE, JobsPath(job.printer) + u"\\" + DecimalText(job.id)) &&
         key.SetString(u"Document", job.document) && key.SetString(u"User", job.user) &&
         key.SetString(u"Machine", job.machine) && key.SetString(u"Datatype", job.datatype) &&
         key.SetDword(u"Status", job.status) && key.SetDword(u"Priority", job.priority) &&
         key.SetDword(u"Pages", job.totalPages) && key.SetDword(u"Pages Printed", job.pagesPrinted) &&
         key.SetDword(u"Size", job.size) && key.SetBinary(u"Submitted", submitted) &&
         key.SetDword(u"Spooling Process", job.spooler) &&
         key.SetBinary(u"Spooling Process Start",
                       Bytes(reinterpret_cast<const BYTE*>(&job.spoolerStart),
                             reinterpret_cast<const BYTE*>(&job.spoolerStart) + sizeof job.spoolerStart));
}

bool RemoveJob(const Text& printer, DWORD id) {
  // The record goes first; if it cannot be deleted, the spool file is kept, so a job that is still
  // listed does not lose its data here.
  if (!IsKeyName(printer) || !DeleteKeyTree(HKEY_LOCAL_MACHINE, JobsPath(printer) + u"\\" + DecimalText(id))) {
    return false;
  }
  const std::string spool = SpoolFileHostPath(id);
  // The result is ignored because a job need not have a file.
  if (!spool.empty()) (void)::unlink(spool.c_str());
  return true;
}

std::string SpoolFileHostPath(DWORD id) {
  const std::string folder = Machine().IsNt()
                                 ? Machine().windowsDirectory + "\\" + Machine().SystemDirectory() + "\\spool\\PRINTERS"
                                 : Machine().windowsDirectory + "\\Spool\\Printers";
  char name[16];
  // Pads to at least five digits: job 42 gives "\00042.SPL". The longest id has ten digits, which
  // with the backslash, the extension and the NUL fills the 16 bytes exactly.
  std::snprintf(name, sizeof name, "\\%05u.SPL", static_cast<unsigned>(id));
  std::string host;
  const std::string path = folder + name;
  if (!HostPathFromWindows(std::u16string(path.begin(), path.end()), &host)) return std::string();
  return host;
}

DWORD NextJobId() {
  // Creating the id's key under "Job Ids" is the one atomic step: the
  // process that creates it owns the id, whatever others do meanwhile.
  RegistryKey counter;
  if (!counter.Create(HKEY_LOCAL_MACHINE, Text(kPrintKey) + u"\\Job Ids")) return 0;
  // "Next" is only a hint where to start, so a stale value costs attempts but cannot hand out an
  // id twice. The lower bound keeps 0 free to mean failure.
  DWORD id = std::max<DWORD>(counter.Dword(u"Next", 1), 1);
  // If "Next" is 7 and other processes hold 7 and 8, the third attempt creates 9 and stores 10.
  // RemoveJob leaves these keys in place, so a finished job's id is not given out again.
  for (int attempt = 0; attempt < 1000; ++attempt, ++id) {
    if (counter.CreateNewSubKey(DecimalText(id))) {
      (void)counter.SetDword(u"Next", id + 1);
      return id;
    }
  }
  return 0;
}

// --- Packing ------------------------------------------------------------------

template <class Char>
void* Packer<Char>::Place(const void* data, size_t bytes, size_t alignment) {
  // Rounds up to the next multiple of the alignment: at 13 used bytes, an alignment of 8 starts at
  // 16 and one of 2 at 14. Offsets count from the buffer's start, so the buffer itself must be
  // suitably aligned.
  size_t start = (used_ + alignment - 1) / alignment * alignment;
  // Counted before the check and even without a buffer, so that Needed gives the full size after a
  // measuring run or a failed fill. Both runs must therefore place the same items in the same
  // order.
  used_ = start + bytes;
  if (!buffer_ || used_ > size_) return nullptr;
  std::memcpy(buffer_ + start, data, bytes);
  return buffer_ + start;
}

// The length is passed explicitly, so the conversion keeps inner NULs and adds none at the end;
// the terminator comes from c_str() in the final Place. An empty string still takes one byte
// unless `nullWhenEmpty` is set.
template <>
CHAR* Packer<CHAR>::String(const Text& text, bool nullWhenEmpty) {
  if (text.empty() && nullWhenEmpty) return nullptr;
  std::string narrow;
  if (!text.empty()) {
    int length =
        WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    narrow.resize(static_cast<size_t>(std::max(length, 0)));
    if (length > 0) {
      (void)WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length, nullptr,
                                nullptr);
    }
  }
  return static_cast<CHAR*>(Place(narrow.c_str(), narrow.size() + 1, 1));
}

template <>
WCHAR* Packer<WCHAR>::String(const Text& text, bool nullWhenEmpty) {
  if (text.empty() && nullWhenEmpty) return nullptr;
  // Place counts bytes, so the length with its NUL is scaled: "abc" takes 8 bytes.
  return static_cast<WCHAR*>(Place(text.c_str(), (text.size() + 1) * sizeof(WCHAR), alignof(WCHAR)));
}

template <class Char>
void* Packer<Char>::Block(const Bytes& bytes) {
  // Aligned to 8 because the block's type is not known here; this covers the fields of a DEVMODE.
  return bytes.empty() ? nullptr : Place(bytes.data(), bytes.size(), 8);
}

// The member templates are defined only in this file, so other files can link just these two
// widths. The instantiations must stay below the String specialisations, which have to be declared
// before they are first used.
template class Packer<CHAR>;
template class Packer<WCHAR>;

}  // namespace platform::spooler
