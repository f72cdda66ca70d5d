// CPrinterList: the installed printers with their driver, driver file, port
// and server, built once from the spooler's registry keys (or, when those do
// not read whole, from EnumPrinters), with a selected flag per printer for
// filtering and a callback for each selected one.
//
// The list is one global-memory block (CGlobalBuffer): the entries, then
// their strings. It is filled on first use; every public operation fills it
// first and gives its empty result (0, null or -1) when that fails. Reset
// empties it so that the next use enumerates again.
//
// The registry is outside input: a printer whose key or values are missing
// makes the registry reading fail as a whole (the list then comes from
// EnumPrinters). The printers are read once and the block sized from what
// was read, so a change of the registry meanwhile cannot overrun it.
//
// Strings the operations hand out point into the block and stay valid
// until Reset or destruction. One thread at a time.
#pragma once

#include "platform/base/types.h"
#include "support/system/CGlobalBuffer.h"

struct PrinterListEntry {
  LPTSTR name;
  LPTSTR driver;
  LPTSTR driverFile;  // the driver's main file without folder and extension
  LPTSTR port;
  LPTSTR server;  // without the two leading backslashes; null for none
  DWORD selected;
};

class CPrinterList {
 public:
  CPrinterList() = default;
  virtual ~CPrinterList();
  CPrinterList(const CPrinterList&) = delete;
  CPrinterList& operator=(const CPrinterList&) = delete;

  // The per-printer callback of ForEachSelected: index among the selected
  // entries; 0 stops.
  virtual int OnPrinter(int index, LPCTSTR name, LPCTSTR driver, LPCTSTR port);
  // Builds the list when it is empty; 1 on success.
  virtual int Fill();

  void Reset();
  int SelectAll();
  void SelectNone();
  // Driver (file) names compare without case. Select... return how many
  // matched; Deselect... the entry count.
  int SelectByDriver(LPCTSTR driver);
  int DeselectByDriver(LPCTSTR driver);
  int SelectByDriverFile(LPCTSTR file);
  int DeselectByDriverFile(LPCTSTR file);
  int GetSelectedCount();
  // The index-th selected entry: 1, or 0 with the outputs null.
  int GetSelected(int index, LPCTSTR* name, LPCTSTR* port, LPCTSTR* server);
  const PrinterListEntry* GetFirstSelected();
  const PrinterListEntry* GetNextSelected();
  // Position among the selected entries, -1 when absent.
  int FindSelected(LPCTSTR name);
  // Selects exactly the printers of the driver; their number, and the first
  // one's name and port (null when none).
  int SelectOnlyDriver(LPCTSTR driver, LPCTSTR* name, LPCTSTR* port);
  // OnPrinter for each selected entry in list order; 0 as soon as it
  // returns 0, else 1.
  int ForEachSelected();

  int GetCount() const { return count_; }
  const PrinterListEntry* GetAt(int index) const;

 protected:
  // Selects or deselects the entry at `index` of the list; nothing for an
  // index outside it.
  void SetSelectedAt(int index, bool selected);
  // The three ways of building the list (Fill chooses): the registry of
  // Windows 9x, the registry of NT, and EnumPrinters. Each replaces the
  // list when it succeeds and leaves it as it was otherwise.
  [[nodiscard]] bool ReadWin9xPrinters();
  [[nodiscard]] bool ReadNtPrinters();
  [[nodiscard]] bool EnumPrintersFallback();

 private:
  struct Found;
  [[nodiscard]] bool Build(const Found* printers, int count);
  PrinterListEntry* Entries() const;
  int Select(LPCTSTR text, bool byFile, bool select);

  int count_ = 0;
  CGlobalBuffer buffer_;
  int cursor_ = 0;
};

// Whether win.ini's [Devices] has the printer, or the printer list has it
// (compared without case).
[[nodiscard]] bool IsPrinterInstalled(LPCTSTR name);
