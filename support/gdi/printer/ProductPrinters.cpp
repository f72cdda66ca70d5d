// The product's printers.
#include "support/gdi/printer/ProductPrinters.h"

#include "platform/base/codepage.h"
#include "platform/base/tstring.h"
#include "support/base/ProductInfo.h"
#include "support/gdi/printer/COwnPrinterList.h"
#include "support/gdi/printer/CPrinter.h"
#include "support/gdi/printer/DevModeValues.h"
#include "support/gdi/printer/PrinterDetails.h"
#include "support/system/paper/Xdm.h"

namespace {

// Finds the product's printers by their driver and writes settings records for them. Name and
// count queries each fill a COwnPrinterList of their own, so an index holds only while the set of
// printers stays the same between calls. Both writers fill an XDM record, reset its field masks so
// that just the intended values are marked, and pass it to SaveDevModeValues.
constexpr DWORD kMeasuredFields =
    XDMF_RESOLUTION | XDMF_MARGINLEFT | XDMF_MARGINTOP | XDMF_MARGINRIGHT | XDMF_MARGINBOTTOM;

// Pixels at `dpi` as thousandths of an inch.
SHORT Thousandths(LONG pixels, LONG dpi) { return static_cast<SHORT>(pixels * 1000 / dpi); }

}  // namespace

bool IsProductPrinter(LPCTSTR printer) {
  TCHAR driver[MAX_PATH];
  return GetPrinterDriverName(printer, driver) && _tcscmp(driver, ProductInfo.DriverName) == 0;
}

int GetProductPrinterName(int index, LPTSTR out) {
  out[0] = 0;
  COwnPrinterList list;
  LPCTSTR name = nullptr;
  // Fill has to run before the index is compared, since the selected count depends on it.
  if (!list.Fill() || index < 0 || index >= list.GetSelectedCount() ||
      !list.GetSelected(index, &name, nullptr, nullptr) || !name)
    return 0;
  lstrcpyn(out, name, MAX_PATH);
  return lstrlen(out);
}

int CountProductPrinters() {
  COwnPrinterList list;
  return list.Fill() ? list.GetSelectedCount() : 0;
}

int StorePrinterMargins(LPCTSTR target, LPCTSTR measured, const DEVMODE* devMode) {
  CPrinter printer(measured, kPrinterAccessDefault, devMode, nullptr);
  if (!printer.IsValid()) return 0;
  XDM xdm;
  LoadDevModeValues(nullptr, target, 0, xdm);
  SIZE dpi, physical, printable;
  POINT offset;
  printer.GetResolution(&dpi);
  printer.GetPhysicalSize(&physical);
  printer.GetPhysicalOffset(&offset);
  printer.GetPrintableSize(&printable);
  // Both values are divisors below, so a zero leaves before any division and before the save.
  if (dpi.cx == 0 || dpi.cy == 0) return 1;
  xdm.dm.dmFields = 0;
  xdm.priv.XdmPrivateMask = kMeasuredFields;
  xdm.priv.Resolution = static_cast<WORD>(dpi.cy);
  // A printer may resolve more finely across than down (600 x 300 dpi): each
  // margin is measured in the pixels of its own axis.
  xdm.priv.MarginLeft = Thousandths(offset.x, dpi.cx);
  // What remains of the sheet: 5100 physical - 100 offset - 4900 printable = 100 pixels, and at
  // 600 dpi 100 * 1000 / 600 gives 166, the fraction dropped.
  xdm.priv.MarginRight = Thousandths(physical.cx - offset.x - printable.cx, dpi.cx);
  xdm.priv.MarginTop = Thousandths(offset.y, dpi.cy);
  xdm.priv.MarginBottom = Thousandths(physical.cy - offset.y - printable.cy, dpi.cy);
  SaveDevModeValues(target, xdm);
  return 1;
}

void SetUserPaperSize(LPCTSTR printer, int paper) {
  XDM xdm;
  InitDefaultDevMode(printer, xdm);
  // Assigned, not OR-ed: any field the default record had marked loses its mark.
  xdm.dm.dmFields = DM_PAPERSIZE;
  xdm.dm.dmPaperSize = static_cast<SHORT>(paper);
  xdm.priv.XdmPrivateMask = 0;
  SaveDevModeValues(printer, xdm);
}
