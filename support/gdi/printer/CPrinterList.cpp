// CPrinterList: the installed printers, read from the spooler's registry
// keys or from EnumPrinters, and their selection.
#include "support/gdi/printer/CPrinterList.h"

#include <cstring>
#include <vector>

#include "platform/base/error.h"
#include "platform/base/memory.h"
#include "platform/base/tstring.h"
#include "platform/mfc/cstring.h"
#include "platform/registry/profile.h"
#include "platform/registry/registry.h"
#include "platform/spooler/winspool.h"
#include "support/base/text/PathText.h"
#include "support/gdi/printer/PrinterDetails.h"
#include "support/system/SystemInfo.h"
#include "support/system/files/UncNames.h"
#include "support/system/settings/CLanManServersKey.h"
#include "support/system/settings/CRegistryKey.h"

// One printer as a reader found it.
struct CPrinterList::Found {
  // The server stays empty when the printer has none; Build turns that into a null pointer.
  CString name, driver, driverFile, port, server;
};

namespace {

constexpr TCHAR kPrintKey[] = TEXT("SYSTEM\\CurrentControlSet\\Control\\Print");

CString FileTitle(LPCTSTR path) {
  TCHAR title[MAX_PATH];
  GetFileTitlePart(path, title);
  return title;
}

// Gives an empty string when no server can be taken from the name, which ends up as a null server
// in the list.
CString ServerOf(LPCTSTR uncName) {
  TCHAR server[MAX_PATH];
  return GetUncServerName(uncName, server, MAX_PATH, false) ? CString(server) : CString();
}

// The REG_SZ of an open key, false when it is missing.
bool ReadText(CRegistryKey& key, LPCTSTR name, CString* out) {
  LPCTSTR text = key.GetString(name);
  if (!text) return false;
  *out = text;
  return true;
}

// The driver's "Driver" under the first drivers key that has the driver.
bool ReadDriverPath(std::initializer_list<CRegistryKey*> driverKeys, LPCTSTR driver, CString* path) {
  // The order of the keys is their priority, and the first one that has the driver decides: if its
  // Driver value is missing, the later keys are not tried. A key that did not open has no handle
  // and is passed over.
  for (CRegistryKey* drivers : driverKeys) {
    CRegistryKey key;
    if (drivers->GetHandle() && key.Open(drivers->GetHandle(), TEXT("%s"), driver))
      return ReadText(key, TEXT("Driver"), path);
  }
  return false;
}

// A non-zero result makes Fill choose the Windows 9x reader; the level in *nt tells ReadNtPrinters
// whether to open the Version-3 drivers key.
int OsLevels(int* nt) {
  int win9x = 0;
  GetOsVersion(&win9x, nt, nullptr, nullptr);
  return win9x;
}

}  // namespace

CPrinterList::~CPrinterList() = default;

// Returning 1 lets ForEachSelected run to its end when a derived class does not override this.
int CPrinterList::OnPrinter(int, LPCTSTR, LPCTSTR, LPCTSTR) { return 1; }

int CPrinterList::Fill() {
  // A count of 0 stands for "not built", so after a failed or empty enumeration the next operation
  // tries again.
  if (count_ > 0) return 1;
  int nt = 0;
  if (OsLevels(&nt) != 0 ? ReadWin9xPrinters() : ReadNtPrinters()) return 1;
  return EnumPrintersFallback() ? 1 : 0;
}

// Entry and string pointers handed out earlier point into the freed block and must not be used
// afterwards.
void CPrinterList::Reset() {
  buffer_.Free();
  count_ = 0;
  cursor_ = 0;
}

// All or nothing: the entries are collected in a local vector and Build runs only after the last
// one was read, so one unreadable printer returns false with the list untouched.
bool CPrinterList::ReadWin9xPrinters() {
  CRegistryKey print, drivers, printers;
  if (!print.Open(HKEY_LOCAL_MACHINE, TEXT("%s"), kPrintKey) ||
      !drivers.Open(print.GetHandle(), TEXT("Environments\\%s\\Drivers"), TEXT("Windows 4.0")) ||
      !printers.Open(print.GetHandle(), TEXT("Printers"))) {
    return false;
  }
  std::vector<Found> found;
  for (DWORD index = 0; index < printers.GetSubKeyCount(); ++index) {
    LPCTSTR sub = printers.EnumSubKey(static_cast<int>(index));
    CRegistryKey printer;
    Found entry;
    if (!sub) return false;
    entry.name = sub;
    CString driverPath;
    // The printer name goes in as an argument of "%s", never as the format itself, because a name
    // may contain a percent sign.
    if (!printer.Open(printers.GetHandle(), TEXT("%s"), static_cast<LPCTSTR>(entry.name)) ||
        !ReadText(printer, TEXT("Printer Driver"), &entry.driver) ||
        !ReadDriverPath({&drivers}, entry.driver, &driverPath) || !ReadText(printer, TEXT("Port"), &entry.port)) {
      return false;
    }
    entry.driverFile = FileTitle(driverPath);
    // Here the port is what shows a network printer: a port like \\srv\laser gives the server srv,
    // while LPT1: leaves it empty.
    if (IsUncPath(entry.port)) entry.server = ServerOf(entry.port);
    found.push_back(std::move(entry));
  }
  return !found.empty() && Build(found.data(), static_cast<int>(found.size()));
}

bool CPrinterList::ReadNtPrinters() {
  int nt = 0;
  OsLevels(&nt);
  CRegistryKey print, version2, version3, printers;
  if (!print.Open(HKEY_LOCAL_MACHINE, TEXT("%s"), kPrintKey)) return false;
  (void)version2.Open(print.GetHandle(), TEXT("Environments\\%s\\Drivers\\Version-%d"), TEXT("Windows NT x86"), 2);
  // Below this level version3 keeps no handle, and ReadDriverPath then looks in version2 alone.
  // Failed opens of the drivers keys are ignored here because either key may hold a given driver.
  if (nt >= 2) {
    (void)version3.Open(print.GetHandle(), TEXT("Environments\\%s\\Drivers\\Version-%d"), TEXT("Windows NT x86"), 3);
  }
  (void)printers.Open(print.GetHandle(), TEXT("Printers"));
  CLanManServersKey servers(0);
  DWORD needed = 0, returned = 0;
  // The call without a buffer only asks for the size, so failing with ERROR_INSUFFICIENT_BUFFER is
  // the expected way on. Success means there is nothing to list.
  if (EnumPrinters(PRINTER_ENUM_CONNECTIONS | PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &returned) ||
      GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
    return false;
  }
  std::vector<BYTE> buffer(needed);
  // If printers were added since the size was asked, this call fails and Fill goes on to
  // EnumPrintersFallback.
  if (!EnumPrinters(PRINTER_ENUM_CONNECTIONS | PRINTER_ENUM_LOCAL, nullptr, 4, buffer.data(), needed, &needed,
                    &returned) ||
      returned == 0) {
    return false;
  }
  // The name and server pointers of the records point into the buffer, which therefore has to
  // outlive the loop.
  const auto* records = reinterpret_cast<const PRINTER_INFO_4*>(buffer.data());
  std::vector<Found> found;
  for (DWORD i = 0; i < returned; ++i) {
    const PRINTER_INFO_4& record = records[i];
    Found entry;
    entry.name = record.pPrinterName;
    CRegistryKey printer;
    // The settings of a connection are looked up under the servers key, by server and then
    // printer, and those of a local printer under the Print key. A record that is neither network
    // nor local makes the whole reading fail.
    if (record.Attributes & PRINTER_ATTRIBUTE_NETWORK) {
      if (!record.pServerName || !servers.GetHandle()) return false;
      // The key and the list both use the server without its two leading backslashes: \\srv
      // becomes srv.
      entry.server = IsUncPath(record.pServerName) ? record.pServerName + 2 : record.pServerName;
      if (!printer.Open(servers.GetHandle(), TEXT("%s\\Printers\\%s"), static_cast<LPCTSTR>(entry.server),
                        SkipUncServer(record.pPrinterName))) {
        return false;
      }
    } else if (!(record.Attributes & PRINTER_ATTRIBUTE_LOCAL) || !printers.GetHandle() ||
               !printer.Open(printers.GetHandle(), TEXT("%s"), record.pPrinterName)) {
      return false;
    }
    CString driverPath;
    if (!ReadText(printer, TEXT("Printer Driver"), &entry.driver) ||
        !ReadDriverPath({&version3, &version2}, entry.driver, &driverPath) ||
        !ReadText(printer, TEXT("Port"), &entry.port)) {
      return false;
    }
    entry.driverFile = FileTitle(driverPath);
    found.push_back(std::move(entry));
  }
  return Build(found.data(), static_cast<int>(found.size()));
}

// Takes everything but the driver file from level 2 records, so it needs none of the registry keys
// the other two readers depend on.
bool CPrinterList::EnumPrintersFallback() {
  DWORD needed = 0, returned = 0;
  if (EnumPrinters(PRINTER_ENUM_CONNECTIONS | PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned) ||
      needed == 0) {
    return false;
  }
  CGlobalBuffer records;
  if (!records.Alloc(needed, GMEM_MOVEABLE, 0)) return false;
  if (!EnumPrinters(PRINTER_ENUM_CONNECTIONS | PRINTER_ENUM_LOCAL, nullptr, 2, records.GetData(), needed, &needed,
                    &returned)) {
    return false;
  }
  const auto* info = reinterpret_cast<const PRINTER_INFO_2*>(records.GetData());
  // Assigning to the CString members copies the text, so the entries no longer depend on the
  // records when Build runs.
  std::vector<Found> found(returned);
  for (DWORD i = 0; i < returned; ++i) {
    TCHAR file[MAX_PATH];
    found[i].name = info[i].pPrinterName;
    found[i].driver = info[i].pDriverName;
    // An unknown driver file only leaves this field empty, whereas in the registry readers a
    // missing driver path gives up the whole reading.
    found[i].driverFile = GetPrinterDriverFile(info[i].pPrinterName, file) ? file : TEXT("");
    found[i].port = info[i].pPortName;
    // A UNC printer name takes precedence over a UNC port as the source of the server.
    if (IsUncPath(info[i].pPrinterName)) {
      found[i].server = ServerOf(info[i].pPrinterName);
    } else if (IsUncPath(info[i].pPortName)) {
      found[i].server = ServerOf(info[i].pPortName);
    }
  }
  return returned > 0 && Build(found.data(), static_cast<int>(found.size()));
}

// Lays the entries and their strings out in one block, sized from exactly
// the strings it then holds.
bool CPrinterList::Build(const Found* printers, int count) {
  // The size is the entry array plus each string with its terminator. A printer named Laser adds 6
  // characters for its name, and an empty server still adds 1.
  DWORD size = static_cast<DWORD>(count) * sizeof(PrinterListEntry);
  for (int i = 0; i < count; ++i) {
    for (const CString* text :
         {&printers[i].name, &printers[i].driver, &printers[i].driverFile, &printers[i].port, &printers[i].server}) {
      size += static_cast<DWORD>((text->GetLength() + 1) * sizeof(TCHAR));
    }
  }
  Reset();
  if (!buffer_.Alloc(size, GMEM_MOVEABLE | GMEM_ZEROINIT, 0)) return false;
  auto* entries = reinterpret_cast<PrinterListEntry*>(buffer_.GetData());
  // The strings start right behind the last entry. Entries come first because they hold pointers
  // and need the stricter alignment.
  auto* strings = reinterpret_cast<LPTSTR>(buffer_.GetData() + count * sizeof(PrinterListEntry));
  // Copies one string with its terminator and moves on to the next free position. The loop below
  // must place the same five strings that the size loop counted; a string added to only one of
  // them breaks the fit.
  auto place = [&strings](const CString& text) {
    LPTSTR start = strings;
    std::memcpy(start, static_cast<LPCTSTR>(text), (text.GetLength() + 1) * sizeof(TCHAR));
    strings += text.GetLength() + 1;
    return start;
  };
  for (int i = 0; i < count; ++i) {
    entries[i].name = place(printers[i].name);
    entries[i].driver = place(printers[i].driver);
    entries[i].driverFile = place(printers[i].driverFile);
    entries[i].port = place(printers[i].port);
    entries[i].server = place(printers[i].server);
    // Callers test for a null server, not an empty one; the lone terminator stays unused in the
    // block.
    if (!*entries[i].server) entries[i].server = nullptr;
    // New entries start selected, which IsPrinterInstalled relies on to search the whole list.
    entries[i].selected = 1;
  }
  count_ = count;
  return true;
}

PrinterListEntry* CPrinterList::Entries() const { return reinterpret_cast<PrinterListEntry*>(buffer_.GetData()); }

// Does not fill the list: until another operation has done so, count_ is 0 and any index gives
// null.
const PrinterListEntry* CPrinterList::GetAt(int index) const {
  return index >= 0 && index < count_ ? Entries() + index : nullptr;
}

int CPrinterList::SelectAll() {
  if (!Fill()) return 0;
  for (int i = 0; i < count_; ++i) Entries()[i].selected = 1;
  return count_;
}

void CPrinterList::SelectNone() {
  if (!Fill()) return;
  for (int i = 0; i < count_; ++i) Entries()[i].selected = 0;
}

void CPrinterList::SetSelectedAt(int index, bool selected) {
  if (index >= 0 && index < count_) Entries()[index].selected = selected ? 1 : 0;
}

// Changes only the matching entries and leaves the flags of the others, so successive calls add
// up: selecting driver A and then driver B leaves both selected.
int CPrinterList::Select(LPCTSTR text, bool byFile, bool select) {
  if (!Fill() || !text) return 0;
  int matched = 0;
  for (int i = 0; i < count_; ++i) {
    PrinterListEntry& entry = Entries()[i];
    if (_tcsicmp(byFile ? entry.driverFile : entry.driver, text) != 0) continue;
    entry.selected = select ? 1 : 0;
    ++matched;
  }
  // Deselecting returns the size of the whole list, even when nothing matched.
  return select ? matched : count_;
}

int CPrinterList::SelectByDriver(LPCTSTR driver) { return Select(driver, false, true); }
int CPrinterList::DeselectByDriver(LPCTSTR driver) { return Select(driver, false, false); }
int CPrinterList::SelectByDriverFile(LPCTSTR file) { return Select(file, true, true); }
int CPrinterList::DeselectByDriverFile(LPCTSTR file) { return Select(file, true, false); }

int CPrinterList::GetSelectedCount() {
  if (!Fill()) return 0;
  int selected = 0;
  for (int i = 0; i < count_; ++i) selected += Entries()[i].selected ? 1 : 0;
  return selected;
}

int CPrinterList::GetSelected(int index, LPCTSTR* name, LPCTSTR* port, LPCTSTR* server) {
  if (name) *name = nullptr;
  if (port) *port = nullptr;
  if (server) *server = nullptr;
  if (!Fill() || index < 0) return 0;
  for (int i = 0; i < count_; ++i) {
    const PrinterListEntry& entry = Entries()[i];
    // The index is counted down on selected entries only, since the test stops early for the
    // others. With flags 0, 1, 1 and index 1, entry 0 is skipped, entry 1 lowers the index to 0,
    // and entry 2 is returned.
    if (!entry.selected || index-- > 0) continue;
    if (name) *name = entry.name;
    if (port) *port = entry.port;
    if (server) *server = entry.server;
    return 1;
  }
  return 0;
}

const PrinterListEntry* CPrinterList::GetFirstSelected() {
  cursor_ = 0;
  return GetNextSelected();
}

const PrinterListEntry* CPrinterList::GetNextSelected() {
  if (!Fill()) return nullptr;
  while (cursor_ < count_) {
    // The cursor moves past the entry before the test, so the next call continues behind it. At
    // the end it stays at count_ and further calls give null until GetFirstSelected or Reset.
    const PrinterListEntry* entry = Entries() + cursor_++;
    if (entry->selected) return entry;
  }
  return nullptr;
}

// Deselected entries are neither found nor counted. With flags 1, 0, 1 the third printer has
// position 1, the index GetSelected takes for it.
int CPrinterList::FindSelected(LPCTSTR name) {
  if (!Fill() || !name) return -1;
  int position = 0;
  for (int i = 0; i < count_; ++i) {
    const PrinterListEntry& entry = Entries()[i];
    if (!entry.selected) continue;
    if (_tcsicmp(entry.name, name) == 0) return position;
    ++position;
  }
  return -1;
}

int CPrinterList::SelectOnlyDriver(LPCTSTR driver, LPCTSTR* name, LPCTSTR* port) {
  if (name) *name = nullptr;
  if (port) *port = nullptr;
  // The flags have to be cleared first because SelectByDriver only adds to them. If no printer
  // matches, nothing remains selected.
  SelectNone();
  int matched = SelectByDriver(driver);
  if (matched > 0) GetSelected(0, name, port, nullptr);
  return matched;
}

int CPrinterList::ForEachSelected() {
  if (!Fill()) return 0;
  int position = 0;
  // With nothing selected the callback is not called and the result is 1.
  for (int i = 0; i < count_; ++i) {
    const PrinterListEntry& entry = Entries()[i];
    if (!entry.selected) continue;
    if (!OnPrinter(position++, entry.name, entry.driver, entry.port)) return 0;
  }
  return 1;
}

bool IsPrinterInstalled(LPCTSTR name) {
  if (!name || !*name) return false;
  TCHAR entry[8];
  // Only the presence of a value matters, so 8 characters are enough: a longer entry is cut short
  // and still gives a length above 0.
  if (GetProfileString(TEXT("Devices"), name, TEXT(""), entry, 8) > 0) return true;
  CPrinterList list;
  return list.FindSelected(name) >= 0;
}
