// CPrinter: the printer object, its DC and geometry, its DEVMODE fields and
// bins. The spooler-record functions are in CPrinterRecords.cpp.
#include "support/gdi/printer/CPrinter.h"

#include <algorithm>
#include <cstring>

#include "platform/base/muldiv.h"
#include "platform/ddi/printer_dc.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/text_metrics.h"
#include "platform/user/messagebox.h"
#include "support/base/MallocPtr.h"
#include "support/base/text/TextUtilities.h"
#include "support/gdi/DeviceQueries.h"
#include "support/gdi/printer/PrinterDetails.h"

// Ties together a printer handle, its DEVMODE, and a DC with the geometry read from it. The
// constructor opens the printer, has the driver fill devMode_ and creates a DC when none is passed
// in; if it fails before that, devMode_ is left empty, and the DEVMODE setters test for this and
// return 0. Those setters mark their field in dmFields and go through ApplyAndRead to
// ApplyDevMode, which brings the DC in line. A DC from outside is used but not owned, so it is not
// deleted here. Bins are queried at first use and then cached.
CPrinter::CPrinter(LPCTSTR name, int access, const DEVMODE* input, HDC dc) : dc_(dc) {
  if (!name || !*name) return;
  name_ = name;
  if (const MallocPtr<TCHAR> port{GetDevicePort(name)}) port_ = port.get();
  if (access == kPrinterAccessAll) {
    PRINTER_DEFAULTS defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinter(name, &printer_, &defaults)) printer_ = nullptr;
  }
  // Runs for ordinary access and as the fallback when PRINTER_ALL_ACCESS was refused.
  if (!printer_ && !OpenPrinter(name, &printer_, nullptr)) printer_ = nullptr;
  if (!printer_) return;
  LPTSTR mutableName = const_cast<LPTSTR>(static_cast<LPCTSTR>(name_));
  // With a mode of 0 the call returns the buffer size, which includes the driver's private data
  // behind the public DEVMODE fields.
  LONG size = DocumentProperties(nullptr, printer_, mutableName, nullptr, nullptr, 0);
  if (size <= 0) return;
  devMode_.assign(static_cast<size_t>(size), 0);
  DWORD mode = input ? DM_IN_BUFFER | DM_OUT_BUFFER : DM_OUT_BUFFER;
  if (DocumentProperties(nullptr, printer_, mutableName, Dm(), const_cast<DEVMODE*>(input), mode) < 0) {
    devMode_.clear();
    return;
  }
  if (!dc_) {
    ownedDc_.reset(CreateDC(nullptr, name, nullptr, Dm()));
    dc_ = ownedDc_.get();
  }
  ReadDeviceCaps();
  supportedFields_ = static_cast<DWORD>(DeviceCapabilities(name, port_, DC_FIELDS, nullptr, nullptr));
  trueTypeCaps_ = static_cast<DWORD>(DeviceCapabilities(name, port_, DC_TRUETYPE, nullptr, nullptr));
}

CPrinter::~CPrinter() {
  if (printer_) ClosePrinter(printer_);
  ReleaseDc();
}

// Deletes only a DC created here; one passed in is just forgotten.
void CPrinter::ReleaseDc() {
  ownedDc_.reset();
  dc_ = nullptr;
}

void CPrinter::SetDC(HDC dc) {
  ReleaseDc();
  dc_ = dc;
  ReadDeviceCaps();
}

// ReadDeviceCaps subtracts the reserve from fresh device values, so setting it twice does not add
// up.
void CPrinter::SetReserved(int width, int height) {
  reservedWidth_ = width;
  reservedHeight_ = height;
  ReadDeviceCaps();
}

void CPrinter::ClearGeometry() {
  logPixelsX_ = logPixelsY_ = physicalWidth_ = physicalHeight_ = 0;
  printableWidth_ = printableHeight_ = physicalOffsetX_ = physicalOffsetY_ = 0;
}

void CPrinter::ReadDeviceCaps() {
  if (!dc_) return;
  logPixelsX_ = GetDeviceCaps(dc_, LOGPIXELSX);
  logPixelsY_ = GetDeviceCaps(dc_, LOGPIXELSY);
  physicalWidth_ = GetDeviceCaps(dc_, PHYSICALWIDTH);
  physicalHeight_ = GetDeviceCaps(dc_, PHYSICALHEIGHT);
  physicalOffsetX_ = GetDeviceCaps(dc_, PHYSICALOFFSETX);
  physicalOffsetY_ = GetDeviceCaps(dc_, PHYSICALOFFSETY);
  printableWidth_ = GetDeviceCaps(dc_, HORZRES) - reservedWidth_;
  printableHeight_ = GetDeviceCaps(dc_, VERTRES) - reservedHeight_;
}

void CPrinter::GetResolution(SIZE* out) const { *out = dc_ ? SIZE{logPixelsX_, logPixelsY_} : SIZE{0, 0}; }
void CPrinter::GetPhysicalSize(SIZE* out) const { *out = dc_ ? SIZE{physicalWidth_, physicalHeight_} : SIZE{0, 0}; }
void CPrinter::GetPhysicalOffset(POINT* out) const {
  *out = dc_ ? POINT{physicalOffsetX_, physicalOffsetY_} : POINT{0, 0};
}
void CPrinter::GetPrintableSize(SIZE* out) const { *out = dc_ ? SIZE{printableWidth_, printableHeight_} : SIZE{0, 0}; }

// Coordinates start at the corner of the printable area, so the paper's own corner is negative: a
// horizontal offset of 80 puts the left edge at -80.
void CPrinter::GetPaperRect(RECT* out) const {
  *out = dc_ ? RECT{-physicalOffsetX_, -physicalOffsetY_, physicalWidth_ - physicalOffsetX_,
                    physicalHeight_ - physicalOffsetY_}
             : RECT{0, 0, 0, 0};
}

void CPrinter::GetPrintableRect(RECT* out) const {
  *out = dc_ ? RECT{0, 0, printableWidth_, printableHeight_} : RECT{0, 0, 0, 0};
}

void CPrinter::GetCenteredPrintableRect(RECT* out) const {
  if (!dc_) {
    *out = RECT{0, 0, 0, 0};
    return;
  }
  // Takes the wider of two opposite margins for both sides. With a physical width of 5100, a
  // printable width of 4900 and an offset of 80, the right margin is 120, so the rectangle runs
  // from 40 to 5100 - 120 - 1 - 80 = 4899.
  int marginX = std::max(physicalOffsetX_, physicalWidth_ - printableWidth_ - physicalOffsetX_);
  int marginY = std::max(physicalOffsetY_, physicalHeight_ - printableHeight_ - physicalOffsetY_);
  *out = RECT{marginX - physicalOffsetX_, marginY - physicalOffsetY_, physicalWidth_ - marginX - 1 - physicalOffsetX_,
              physicalHeight_ - marginY - 1 - physicalOffsetY_};
}

// Works from the stored geometry: 5100 dots at 600 per inch give 5100 * 25400 / 600 = 215900
// micrometres. The result is the DEVMODE's paper number, or 0 without a DEVMODE.
int CPrinter::GetPaperInfo(SIZE* dots, SIZE* micrometres) const {
  *dots = SIZE{0, 0};
  *micrometres = SIZE{0, 0};
  if (devMode_.empty()) return 0;
  *dots = SIZE{physicalWidth_, physicalHeight_};
  // Without a DC there is no resolution to convert by (MulDiv would give -1).
  if (logPixelsX_ > 0 && logPixelsY_ > 0) {
    *micrometres = SIZE{MulDiv(physicalWidth_, 25400, logPixelsX_), MulDiv(physicalHeight_, 25400, logPixelsY_)};
  }
  return Dm()->dmPaperSize;
}

int CPrinter::GetLineHeight() const {
  TEXTMETRIC metrics;
  if (!dc_ || !GetTextMetrics(dc_, &metrics)) return 0;
  return metrics.tmHeight + metrics.tmExternalLeading;
}

bool CPrinter::SupportsPostScriptPassthrough() const { return HasPostScriptPassthrough(dc_); }
bool CPrinter::SupportsClipToPath() const { return dc_ && HasClipToPathEscape(dc_); }

// --- DEVMODE fields -------------------------------------------------------------

int CPrinter::GetCopies() const { return !devMode_.empty() && (Dm()->dmFields & DM_COPIES) ? Dm()->dmCopies : 1; }

int CPrinter::GetMaxCopies() const {
  // DeviceCapabilities gives -1 on failure, which becomes 1 copy.
  return std::max(1, DeviceCapabilities(name_, port_, DC_COPIES, nullptr, nullptr));
}

int CPrinter::GetDuplex() const { return !devMode_.empty() && (Dm()->dmFields & DM_DUPLEX) ? Dm()->dmDuplex : 1; }

bool CPrinter::SupportsDuplex() const { return DeviceCapabilities(name_, port_, DC_DUPLEX, nullptr, nullptr) > 0; }

int CPrinter::GetTrueTypeOption() const {
  return !devMode_.empty() && (Dm()->dmFields & DM_TTOPTION) ? Dm()->dmTTOption : 0;
}

// Setters that can alter the page pass true; for the others the stored geometry is kept as it is.
int CPrinter::ApplyAndRead(bool readGeometry) {
  if (!ApplyDevMode()) return 0;
  if (readGeometry) ReadDeviceCaps();
  return 1;
}

int CPrinter::SetPaperSize(int id) {
  if (devMode_.empty()) return 0;
  DEVMODE* dm = Dm();
  // The paper number must decide alone: a length, width or form name left marked in dmFields would
  // compete with it.
  dm->dmFields = (dm->dmFields | DM_PAPERSIZE) & ~(DM_PAPERLENGTH | DM_PAPERWIDTH | DM_FORMNAME);
  dm->dmPaperSize = static_cast<SHORT>(id);
  dm->dmPaperLength = dm->dmPaperWidth = 0;
  std::memset(dm->dmFormName, 0, sizeof dm->dmFormName);
  return ApplyAndRead(true);
}

int CPrinter::SetOrientation(int value) {
  if (devMode_.empty()) return 0;
  Dm()->dmFields |= DM_ORIENTATION;
  Dm()->dmOrientation = static_cast<SHORT>(value);
  return ApplyAndRead(true);
}

int CPrinter::SetDuplex(int value) {
  if (devMode_.empty()) return 0;
  Dm()->dmFields |= DM_DUPLEX;
  Dm()->dmDuplex = static_cast<SHORT>(value);
  return ApplyAndRead(true);
}

int CPrinter::SetCollate(int value) {
  if (devMode_.empty()) return 0;
  Dm()->dmFields |= DM_COLLATE;
  Dm()->dmCollate = static_cast<SHORT>(value);
  return ApplyAndRead(false);
}

int CPrinter::SetColor(int value) {
  if (devMode_.empty()) return 0;
  Dm()->dmFields |= DM_COLOR;
  Dm()->dmColor = static_cast<SHORT>(value);
  return ApplyAndRead(false);
}

int CPrinter::SetCopies(int count) {
  if (devMode_.empty() || count > GetMaxCopies()) return 0;
  Dm()->dmFields |= DM_COPIES;
  Dm()->dmCopies = static_cast<SHORT>(count);
  return ApplyAndRead(false);
}

int CPrinter::SetDefaultSource(int bin) {
  if (devMode_.empty()) return 0;
  // Spares the DC a reset when this bin is already the chosen one.
  if ((Dm()->dmFields & DM_DEFAULTSOURCE) && Dm()->dmDefaultSource == bin) return 1;
  Dm()->dmFields |= DM_DEFAULTSOURCE;
  Dm()->dmDefaultSource = static_cast<SHORT>(bin);
  return ApplyAndRead(false);
}

int CPrinter::SetTrueTypeOption(int value) {
  if (devMode_.empty()) return 0;
  // 0 leaves the present option as it is and counts as success.
  if (value == 0) return 1;
  Dm()->dmFields |= DM_TTOPTION;
  Dm()->dmTTOption = static_cast<SHORT>(value);
  return ApplyAndRead(false);
}

int CPrinter::ApplyDevMode() {
  if (devMode_.empty() || !dc_) return 0;
  if (ResetDC(dc_, Dm())) return 1;
  // A DC that came from outside cannot be swapped for another, so the refusal is final. An owned
  // one is deleted and created again from the DEVMODE, after which a handle taken earlier is
  // stale.
  if (!ownedDc_) return 0;
  ReleaseDc();
  ownedDc_.reset(CreateDC(nullptr, name_, nullptr, Dm()));
  dc_ = ownedDc_.get();
  // GetPaperInfo reads these numbers without testing dc_, so old ones must not remain.
  if (!dc_) ClearGeometry();
  return dc_ ? 1 : 0;
}

// On OK the answer is the object's own DEVMODE with the user's choices; the DC is not updated
// here. Cancel or failure gives null.
const DEVMODE* CPrinter::ShowProperties(HWND parent, const DEVMODE* input) {
  if (devMode_.empty() || !printer_) return nullptr;
  LPTSTR mutableName = const_cast<LPTSTR>(static_cast<LPCTSTR>(name_));
  const DEVMODE* start = input ? input : Dm();
  // The dialog writes into our DEVMODE while it may read from it: start
  // from a copy.
  std::vector<BYTE> copy(reinterpret_cast<const BYTE*>(start),
                         reinterpret_cast<const BYTE*>(start) + start->dmSize + start->dmDriverExtra);
  LONG answer = DocumentProperties(parent, printer_, mutableName, Dm(), reinterpret_cast<DEVMODE*>(copy.data()),
                                   DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER);
  return answer == IDOK ? Dm() : nullptr;
}

// --- Bins -------------------------------------------------------------------------

bool CPrinter::LoadBins() {
  if (binsLoaded_) return true;
  int count = DeviceCapabilities(name_, port_, DC_BINS, nullptr, nullptr);
  if (count <= 0) return false;
  std::vector<WORD> ids(static_cast<size_t>(count));
  std::vector<TCHAR> names(static_cast<size_t>(count) * kBinNameLength);
  // Both answers must match the count the buffers were sized for. A failure leaves binsLoaded_
  // false, so the next call asks again.
  if (DeviceCapabilities(name_, port_, DC_BINS, reinterpret_cast<LPTSTR>(ids.data()), nullptr) != count ||
      DeviceCapabilities(name_, port_, DC_BINNAMES, names.data(), nullptr) != count) {
    return false;
  }
  bins_.assign(static_cast<size_t>(count), PrinterBin{});
  for (int i = 0; i < count; ++i) {
    // A name of 24 characters has no terminator: read at most that many.
    const TCHAR* name = names.data() + i * kBinNameLength;
    int length = 0;
    while (length < kBinNameLength && name[length]) ++length;
    // Leading spaces are dropped; a name of spaces alone becomes empty, for which GetBin returns
    // 0.
    int skip = 0;
    while (skip < length && name[skip] == ' ') ++skip;
    bins_[i].id = ids[i];
    std::copy(name + skip, name + length, bins_[i].name);
    bins_[i].name[length - skip] = 0;
  }
  binsLoaded_ = true;
  return true;
}

int CPrinter::GetBinCount() { return LoadBins() ? static_cast<int>(bins_.size()) : 0; }

int CPrinter::GetBin(int index, WORD* id, LPTSTR name) {
  if (index < 0 || index >= GetBinCount()) return 0;
  *id = bins_[index].id;
  // Copies the whole fixed array, so `name` needs room for kBinNameLength + 1 characters.
  std::copy(bins_[index].name, bins_[index].name + kBinNameLength + 1, name);
  // The outputs are filled even when 0 is returned for a bin whose id is 0 or whose name is empty.
  return bins_[index].id != 0 && name[0] ? 1 : 0;
}
