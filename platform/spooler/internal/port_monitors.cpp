// Port monitors: loading them, reading their ports, and printing a job
// through them.
#include "platform/spooler/internal/port_monitors.h"

#include <cstddef>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/base/machine.h"
#include "platform/base/tstring.h"
#include "platform/kernel/module.h"
#include "platform/spooler/internal/registry_key.h"
#include "platform/spooler/internal/spooler_store.h"
#include "platform/spooler/winsplp.h"

namespace platform::spooler {

namespace {

// A monitor's table in one character width, with the records it fills.
template <class Char>
struct Table;
template <>
struct Table<CHAR> {
  using Monitor = MONITORA;
  using PortInfo2 = PORT_INFO_2A;
  using DocInfo1 = DOC_INFO_1A;
  static std::string Out(const Text& text) { return AnsiFromUtf16(text); }
};
template <>
struct Table<WCHAR> {
  using Monitor = MONITORW;
  using PortInfo2 = PORT_INFO_2W;
  using DocInfo1 = DOC_INFO_1W;
  static Text Out(const Text& text) { return text; }
};

// A loaded monitor; the module stays loaded while anyone holds it.
struct LoadedMonitor {
  Text name;
  HMODULE module = nullptr;
  bool ansi = false;  // the 9x table
  MONITORA a{};
  MONITORW w{};
  ~LoadedMonitor() {
    if (module) (void)FreeLibrary(module);
  }
};
using MonitorPtr = std::shared_ptr<const LoadedMonitor>;

struct MonitorSet {
  std::mutex mutex;
  // By registry name; null for a monitor that did not load, which is not
  // tried again until the machine changes.
  std::vector<std::pair<Text, MonitorPtr>> loaded;
};

MonitorSet& Monitors() {
  static MonitorSet* set = [] {
    auto* created = new MonitorSet;  // never destroyed: used until exit
    OnMachineChanged([created] {
      std::vector<std::pair<Text, MonitorPtr>> old;
      {
        std::lock_guard lock(created->mutex);
        old.swap(created->loaded);
      }
      // Freed here, outside the lock: a module's detach may call the printer API.
    });
    return created;
  }();
  return *set;
}

const char16_t* const kLocalPorts[] = {u"LPT1:", u"LPT2:", u"LPT3:", u"COM1:", u"COM2:",
                                       u"COM3:", u"COM4:", u"FILE:", u"NUL:"};

Text MonitorsKey() { return Text(kPrintKey) + u"\\Monitors"; }

// Every port operation the spooler calls on a job, and enumeration.
template <class Monitor>
bool HasPortOperations(const Monitor& m) {
  return m.pfnEnumPorts && m.pfnOpenPort && m.pfnStartDocPort && m.pfnWritePort && m.pfnEndDocPort && m.pfnClosePort;
}

bool StartNt(HMODULE module, const Text& root, LoadedMonitor* monitor) {
  auto init = reinterpret_cast<PFN_InitializePrintMonitor>(GetProcAddress(module, "InitializePrintMonitor"));
  if (!init) return false;
  Text mutableRoot = root;
  const MONITOREX* table = init(mutableRoot.data());
  if (!table) return false;
  // The size is the monitor's word: take no more of the table than it says,
  // and no more than the spooler knows.
  const size_t size = std::min<size_t>(table->dwMonitorSize, sizeof(MONITORW));
  std::memcpy(&monitor->w, &table->Monitor, size);
  return size >= offsetof(MONITORW, pfnAddPort) && HasPortOperations(monitor->w);
}

bool Start9x(HMODULE module, const Text& root, LoadedMonitor* monitor) {
  auto init = reinterpret_cast<PFN_InitializeMonitorEx>(GetProcAddress(module, "InitializeMonitorEx"));
  if (!init) return false;
  std::string mutableRoot = AnsiFromUtf16(root);
  // Room for the longest table there is: a module built for the NT family
  // fills 17 slots, which must not run past the 13 of this one.
  union {
    MONITORA a;
    MONITORW w;
  } table{};
  if (!init(mutableRoot.data(), &table.a)) return false;
  monitor->a = table.a;
  return HasPortOperations(monitor->a);
}

MonitorPtr Load(const Text& name, const Text& file) {
  HMODULE module = LoadLibraryW(file.c_str());
  if (!module) return nullptr;
  auto monitor = std::make_shared<LoadedMonitor>();
  monitor->name = name;
  monitor->module = module;
  monitor->ansi = !Machine().IsNt();
  const Text root = MonitorsKey() + u"\\" + name;
  if (!(monitor->ansi ? Start9x(module, root, monitor.get()) : StartNt(module, root, monitor.get()))) {
    monitor.reset();  // frees the module, whose detach may set an error of its own
    SetLastError(ERROR_INVALID_PRINT_MONITOR);
    return nullptr;
  }
  return monitor;
}

// The installed monitors that load, by name.
std::vector<MonitorPtr> InstalledMonitors() {
  std::vector<Text> names;
  {
    RegistryKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, MonitorsKey())) names = key.SubKeys();
  }
  MonitorSet& set = Monitors();
  std::lock_guard lock(set.mutex);
  std::vector<MonitorPtr> monitors;
  for (const Text& name : names) {
    MonitorPtr found;
    bool known = false;
    for (const auto& [loadedName, monitor] : set.loaded) {
      if (WideCompareNoCase(loadedName.c_str(), name.c_str()) == 0) {
        known = true;
        found = monitor;
        break;
      }
    }
    if (!known) {
      RegistryKey key;
      Text file = key.Open(HKEY_LOCAL_MACHINE, MonitorsKey() + u"\\" + name) ? key.String(u"Driver") : Text();
      if (!file.empty()) found = Load(name, file);
      set.loaded.emplace_back(name, found);
    }
    if (found) monitors.push_back(found);
  }
  return monitors;
}

// The string at `text` when it ends inside [begin, end); null otherwise.
template <class Char>
const Char* Contained(const Char* text, const BYTE* begin, const BYTE* end) {
  const BYTE* at = reinterpret_cast<const BYTE*>(text);
  if (at < begin || at >= end || (at - begin) % alignof(Char) != 0) return nullptr;
  for (const Char* c = text; reinterpret_cast<const BYTE*>(c + 1) <= end; ++c) {
    if (*c == 0) return text;
  }
  return nullptr;
}

template <class Char>
Text Decode(const Char* text) {
  if constexpr (sizeof(Char) == 1) {
    return Utf16FromAnsi(text);
  } else {
    return Text(text);
  }
}

// The monitor's level-2 records, checked; false when it breaks the
// contract (a record or string outside its buffer, too many ports).
template <class Char>
bool ReadPorts(const typename Table<Char>::Monitor& m, const Text& monitorName, std::vector<PortEntry>* ports) {
  using Info = typename Table<Char>::PortInfo2;
  DWORD needed = 0, returned = 0;
  std::vector<BYTE> buffer;
  bool enumerated = false;
  // A monitor whose ports grow between the calls is asked again with its
  // new size, a few times at most.
  for (int attempt = 0; attempt < 3 && !enumerated; ++attempt) {
    returned = 0;
    enumerated = m.pfnEnumPorts(nullptr, 2, buffer.empty() ? nullptr : buffer.data(), static_cast<DWORD>(buffer.size()),
                                &needed, &returned);
    if (enumerated) break;
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= buffer.size() || needed > kMaxPortBufferBytes) {
      return false;
    }
    buffer.assign(needed, 0);
  }
  if (!enumerated || returned > kMaxMonitorPorts || returned > buffer.size() / sizeof(Info)) return false;
  const BYTE* begin = buffer.data();
  const BYTE* end = begin + buffer.size();
  for (DWORD i = 0; i < returned; ++i) {
    Info info;
    std::memcpy(&info, begin + i * sizeof(Info), sizeof(Info));
    const Char* port = Contained<Char>(info.pPortName, begin, end);
    if (!port || !*port) return false;
    const Char* description = info.pDescription ? Contained<Char>(info.pDescription, begin, end) : nullptr;
    if (info.pDescription && !description) return false;
    ports->push_back({Decode(port), monitorName, description ? Decode(description) : Text(), info.fPortType});
  }
  return true;
}

std::vector<PortEntry> MonitorPorts(const LoadedMonitor& monitor) {
  std::vector<PortEntry> ports;
  bool sound = monitor.ansi ? ReadPorts<CHAR>(monitor.a, monitor.name, &ports)
                            : ReadPorts<WCHAR>(monitor.w, monitor.name, &ports);
  if (!sound) ports.clear();
  return ports;
}

// The monitor that has `port`; null when none does.
MonitorPtr MonitorOfPort(const Text& port) {
  for (const MonitorPtr& monitor : InstalledMonitors()) {
    for (const PortEntry& entry : MonitorPorts(*monitor)) {
      if (WideCompareNoCase(entry.port.c_str(), port.c_str()) == 0) return monitor;
    }
  }
  return nullptr;
}

// Hands the spool file to the port; false when the port fails or stops
// taking bytes.
template <class Char>
bool PrintThrough(const typename Table<Char>::Monitor& m, const PrinterRecord& printer, const JobRecord& job) {
  std::ifstream spool(SpoolFileHostPath(job.id), std::ios::binary);
  auto portName = Table<Char>::Out(printer.port);
  HANDLE port = nullptr;
  if (!m.pfnOpenPort(portName.data(), &port)) return false;
  auto printerName = Table<Char>::Out(printer.name);
  auto document = Table<Char>::Out(job.document);
  auto datatype = Table<Char>::Out(job.datatype);
  typename Table<Char>::DocInfo1 doc{document.data(), nullptr, datatype.data()};
  CountCall(SpoolerCall::StartDocPort);
  bool printed = m.pfnStartDocPort(port, printerName.data(), job.id, 1, reinterpret_cast<LPBYTE>(&doc));
  if (printed) {
    std::vector<BYTE> chunk(kPortWriteChunk);
    while (printed && spool.read(reinterpret_cast<char*>(chunk.data()), kPortWriteChunk).gcount() > 0) {
      DWORD left = static_cast<DWORD>(spool.gcount());
      const BYTE* at = chunk.data();
      while (printed && left > 0) {
        DWORD written = 0;
        CountCall(SpoolerCall::WritePort);
        // A port that takes nothing, or claims more than it was given, has failed.
        printed = m.pfnWritePort(port, const_cast<BYTE*>(at), left, &written) && written > 0 && written <= left;
        if (printed) {
          at += written;
          left -= written;
        }
      }
    }
    printed = m.pfnEndDocPort(port) && printed;
  }
  (void)m.pfnClosePort(port);
  return printed;
}

}  // namespace

bool IsLocalPort(const Text& port) {
  for (const char16_t* local : kLocalPorts) {
    if (WideCompareNoCase(port.c_str(), local) == 0) return true;
  }
  return false;
}

bool LoadMonitor(const Text& monitor, const Text& file) {
  MonitorPtr loaded = Load(monitor, file);
  if (!loaded) return false;
  MonitorSet& set = Monitors();
  std::lock_guard lock(set.mutex);
  for (auto& [name, kept] : set.loaded) {
    if (WideCompareNoCase(name.c_str(), monitor.c_str()) == 0) {
      kept = loaded;
      return true;
    }
  }
  set.loaded.emplace_back(monitor, loaded);
  return true;
}

std::vector<PortEntry> EnumerateAllPorts() {
  std::vector<PortEntry> ports;
  for (const char16_t* local : kLocalPorts) {
    ports.push_back({local, u"Local Port", u"Local Port", PORT_TYPE_WRITE});
  }
  for (const MonitorPtr& monitor : InstalledMonitors()) {
    for (PortEntry& entry : MonitorPorts(*monitor)) ports.push_back(std::move(entry));
  }
  return ports;
}

bool IsMonitorPort(const Text& port) { return MonitorOfPort(port) != nullptr; }

void DespoolJob(const Text& printerName, DWORD jobId) {
  PrinterRecord printer;
  JobRecord job;
  {
    std::lock_guard lock(StoreMutex());
    if (!ReadPrinter(printerName, &printer) || !ReadJob(printerName, jobId, &job)) return;
    if (job.status & (JOB_STATUS_SPOOLING | JOB_STATUS_PAUSED | JOB_STATUS_PRINTING)) return;
  }
  MonitorPtr monitor = MonitorOfPort(printer.port);
  if (!monitor) return;
  {
    std::lock_guard lock(StoreMutex());
    // Cancelled, paused or taken by another thread meanwhile.
    if (!ReadJob(printerName, jobId, &job) || (job.status & (JOB_STATUS_PAUSED | JOB_STATUS_PRINTING))) return;
    job.status = (job.status & ~JOB_STATUS_ERROR) | JOB_STATUS_PRINTING;
    if (!WriteJob(job)) return;
  }
  const bool printed =
      monitor->ansi ? PrintThrough<CHAR>(monitor->a, printer, job) : PrintThrough<WCHAR>(monitor->w, printer, job);
  std::lock_guard lock(StoreMutex());
  if (!ReadJob(printerName, jobId, &job)) return;  // deleted while it printed
  if (printed) {
    (void)RemoveJob(printerName, jobId);
    return;
  }
  job.status = (job.status & ~JOB_STATUS_PRINTING) | JOB_STATUS_ERROR;
  (void)WriteJob(job);
}

}  // namespace platform::spooler
