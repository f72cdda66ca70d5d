// CPrinter: the library's handle on one installed printer. It opens the
// printer, gets the driver's DEVMODE for it, makes (or adopts) a printer DC
// and keeps the page geometry that DC reports, changes single DEVMODE fields
// and applies them to the DC, and reads the driver's paper bins. Its static
// functions read and write the spooler's three stored DEVMODEs of a printer
// (default: level 2, global: level 8, per user: level 9).
//
// Units: every size is in device pixels of the printer DC.
//
// Ownership: the object owns its printer handle, its DEVMODE, its bins and
// the DC it made itself (not one it was given: SetDC and the constructor's
// DC stay the caller's). Blocks the static functions return are AllocMem
// blocks that the caller frees with FreeMem.
//
// Failure: the constructor never reports; a printer that does not open or
// gives no DEVMODE leaves an object that is not valid, whose getters give
// neutral values (1 copy, simplex, zero geometry). The static functions
// report through the error reporter unless `quiet` ("GetPrinter" and
// "SetPrinter" as system calls, allocation failures as internal errors).
//
// One thread at a time per object; the static functions are re-entrant.
#pragma once

#include <vector>

#include "platform/base/types.h"
#include "platform/gdi/devmode.h"
#include "platform/mfc/cstring.h"
#include "platform/spooler/winspool.h"
#include "support/gdi/OwnedGdi.h"

// The size of a bin's name, in characters, without a terminator.
constexpr int kBinNameLength = 24;
// How many times GetPrinterInfo asks again when the record keeps growing.
constexpr int kPrinterInfoAttempts = 5;

// Open access of the constructor: kPrinterAccessAll tries PRINTER_ALL_ACCESS
// first and falls back on default access.
constexpr int kPrinterAccessDefault = 0;
constexpr int kPrinterAccessAll = 2;

struct PrinterBin {
  WORD id;
  TCHAR name[kBinNameLength + 1];
};

class CPrinter {
 public:
  CPrinter(LPCTSTR name, int access, const DEVMODE* input, HDC dc);
  ~CPrinter();
  CPrinter(const CPrinter&) = delete;
  CPrinter& operator=(const CPrinter&) = delete;

  // A printer handle and a DEVMODE.
  [[nodiscard]] bool IsValid() const { return printer_ != nullptr && !devMode_.empty(); }

  // --- Device context and geometry ---------------------------------------
  // Deletes an owned DC, adopts `dc` (not owned) and re-reads the geometry.
  void SetDC(HDC dc);
  void SetReserved(int width, int height);
  // Re-reads the geometry from the DC; nothing without one.
  void ReadDeviceCaps();
  HDC GetHdc() const { return dc_; }
  LPCTSTR GetName() const { return name_; }
  // Each pair is {0, 0} without a DC.
  void GetResolution(SIZE* out) const;
  void GetPhysicalSize(SIZE* out) const;
  void GetPhysicalOffset(POINT* out) const;
  void GetPrintableSize(SIZE* out) const;
  // The sheet in printable-area coordinates; empty without a DC.
  void GetPaperRect(RECT* out) const;
  void GetPrintableRect(RECT* out) const;
  // The printable area made symmetric: the larger margin of each axis on
  // both sides; empty without a DC.
  void GetCenteredPrintableRect(RECT* out) const;
  // dmPaperSize, the physical size in dots and in micrometres; 0 and zero
  // pairs without a DEVMODE, zero micrometres without a resolution (no DC).
  int GetPaperInfo(SIZE* dots, SIZE* micrometres) const;
  // tmHeight + tmExternalLeading of the DC's font; 0 without a DC.
  int GetLineHeight() const;
  [[nodiscard]] bool SupportsPostScriptPassthrough() const;
  [[nodiscard]] bool SupportsClipToPath() const;

  // --- DEVMODE fields ------------------------------------------------------
  int GetCopies() const;
  int GetMaxCopies() const;
  int GetDuplex() const;
  [[nodiscard]] bool SupportsDuplex() const;
  [[nodiscard]] bool SupportsCollate() const { return (supportedFields_ & DM_COLLATE) != 0; }
  int GetTrueTypeOption() const;
  const DEVMODE* GetDevMode() const { return devMode_.empty() ? nullptr : Dm(); }
  // The setters return 0 without a DEVMODE or when applying fails, else 1.
  int SetPaperSize(int id);
  int SetOrientation(int value);
  int SetPortrait(bool portrait) { return SetOrientation(portrait ? DMORIENT_PORTRAIT : DMORIENT_LANDSCAPE); }
  int SetDuplex(int value);
  int SetCollate(int value);
  int SetColor(int value);
  // Fails, leaving the DEVMODE as it was, above GetMaxCopies.
  int SetCopies(int count);
  int SetDefaultSource(int bin);
  int SetTrueTypeOption(int value);
  // ResetDC with the DEVMODE; an owned DC that refuses is made anew.
  int ApplyDevMode();
  // The driver's dialog (DM_IN_PROMPT) from `input` or the own DEVMODE,
  // into the own DEVMODE: that DEVMODE after OK, else null. The DC is not
  // updated.
  const DEVMODE* ShowProperties(HWND parent, const DEVMODE* input);

  // --- Bins --------------------------------------------------------------
  // Reads the bins once; false when the driver has none.
  [[nodiscard]] bool LoadBins();
  int GetBinCount();
  // 1 when the index is valid, the id not 0 and the name not empty; the
  // outputs (`name` holds kBinNameLength + 1 characters) are filled for
  // any valid index.
  int GetBin(int index, WORD* id, LPTSTR name);

  // --- Spooler records -----------------------------------------------------
  // The record of `level` in a new block (*out; null on failure).
  [[nodiscard]] static BOOL GetPrinterInfo(HANDLE printer, DWORD level, LPBYTE* out, bool quiet);
  static PRINTER_INFO_2* GetPrinterInfo2(HANDLE printer, bool quiet);
  static PRINTER_INFO_8* GetPrinterInfo8(HANDLE printer, bool quiet);
  static PRINTER_INFO_9* GetPrinterInfo9(HANDLE printer, bool quiet);
  // A copy of the stored DEVMODE (*out, null when the record has none: still
  // 1). Global and per-user DEVMODEs exist from Windows 2000 on: 0 before,
  // without asking the spooler.
  [[nodiscard]] static BOOL GetDfltDevMode(HANDLE printer, DEVMODE** out, bool quiet);
  [[nodiscard]] static BOOL GetGlobalDevMode(HANDLE printer, DEVMODE** out, bool quiet);
  [[nodiscard]] static BOOL GetUserDevMode(HANDLE printer, DEVMODE** out, bool quiet);
  // Writes the DEVMODE unless the stored one is equal (EqualDevModes).
  [[nodiscard]] static BOOL SetDfltDevMode(HANDLE printer, const DEVMODE* devMode, bool quiet);
  [[nodiscard]] static BOOL SetGlobalDevMode(HANDLE printer, const DEVMODE* devMode, bool quiet);
  [[nodiscard]] static BOOL SetUserDevMode(HANDLE printer, const DEVMODE* devMode, bool quiet);

 private:
  DEVMODE* Dm() const { return reinterpret_cast<DEVMODE*>(const_cast<BYTE*>(devMode_.data())); }
  void ClearGeometry();
  void ReleaseDc();
  int ApplyAndRead(bool readGeometry);

  DWORD supportedFields_ = 0;
  HDC dc_ = nullptr;
  // dc_ when the object made it.
  OwnedDC ownedDc_;
  HANDLE printer_ = nullptr;
  CString name_;
  CString port_;
  int reservedWidth_ = 0, reservedHeight_ = 0;
  std::vector<BYTE> devMode_;  // dmSize + dmDriverExtra bytes, or empty
  int logPixelsX_ = 0, logPixelsY_ = 0;
  int physicalWidth_ = 0, physicalHeight_ = 0;
  int printableWidth_ = 0, printableHeight_ = 0;
  int physicalOffsetX_ = 0, physicalOffsetY_ = 0;
  bool binsLoaded_ = false;
  std::vector<PrinterBin> bins_;
  DWORD trueTypeCaps_ = 0;
};
