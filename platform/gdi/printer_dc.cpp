// Printer DCs, their device capabilities and escape queries.
#include "platform/gdi/printer_dc.h"

#include <algorithm>

#include "platform/base/error.h"
#include "platform/base/muldiv.h"
#include "platform/gdi/device_context.h"
#include "platform/spooler/spooler_store.h"

namespace platform {

namespace {

using spooler::Bytes;

// The DEVMODE of a call as a UTF-16 record; false when it is not whole.
bool WideDevMode(const DEVMODEA* devMode, Bytes* out) {
  // dmSize has to equal the size of this form's structure, so a record of the other character
  // width is refused here. The driver's extra bytes are bounded before anything reads past the
  // fixed part.
  if (devMode->dmSize != sizeof(DEVMODEA) || devMode->dmDriverExtra > kMaxDriverExtra) return false;
  *out = spooler::DevModeAToWBytes(devMode);
  return true;
}

// The wide record is copied as it lies in memory, fixed part and extra bytes together, so the
// caller must own dmSize + dmDriverExtra readable bytes.
bool WideDevMode(const DEVMODEW* devMode, Bytes* out) {
  if (devMode->dmSize != sizeof(DEVMODEW) || devMode->dmDriverExtra > kMaxDriverExtra) return false;
  const BYTE* bytes = reinterpret_cast<const BYTE*>(devMode);
  out->assign(bytes, bytes + devMode->dmSize + devMode->dmDriverExtra);
  return true;
}

// The type of devMode picks the WideDevMode overload; from there on both forms work on the same
// UTF-16 record. The handle is inserted last, so a failed call leaves no object behind.
template <class DevMode>
HDC CreatePrinterDc(const spooler::Text& device, const DevMode* devMode) {
  spooler::CountCall(SpoolerCall::CreateDc);
  auto state = std::make_unique<PrinterDcState>();
  state->printer = device;
  if (device.empty() || !GetPrinterModel(device, &state->model)) return Fail(ERROR_INVALID_PRINTER_NAME), nullptr;
  Bytes wide;
  if (devMode && !WideDevMode(devMode, &wide)) return Fail(ERROR_INVALID_PARAMETER), nullptr;
  if (!devMode) wide = spooler::CurrentDevMode(device);
  // The spooler may have no current DEVMODE for the printer; the page is then computed with a null
  // record instead of a pointer into an empty buffer.
  state->page =
      ComputePageGeometry(state->model, wide.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(wide.data()));
  return static_cast<HDC>(InsertGdiObject(std::make_shared<DeviceContext>(std::move(state))));
}

// Unlike creation, a null devMode is an error here. The page is replaced only after every check
// has passed, which is what leaves the DC as it was on failure.
template <class DevMode>
HDC ResetPrinterDc(HDC hdc, const DevMode* devMode) {
  spooler::CountCall(SpoolerCall::ResetDc);
  auto dc = LookupDc(hdc);
  if (!dc) return nullptr;
  Bytes wide;
  if (!dc->printer || !devMode || !WideDevMode(devMode, &wide)) return Fail(ERROR_INVALID_PARAMETER), nullptr;
  // Asked last, so that a call already refused for its arguments does not use up a pending
  // failure.
  if (spooler::TakeResetDcFailure()) return Fail(ERROR_INVALID_PARAMETER), nullptr;
  dc->printer->page = ComputePageGeometry(dc->printer->model, reinterpret_cast<const DEVMODEW*>(wide.data()));
  return hdc;
}

int PrinterCaps(const PrinterDcState& state, int index) {
  const PageGeometry& page = state.page;
  switch (index) {
    case DRIVERVERSION:
      return 0x0100;
    case TECHNOLOGY:
      return DT_RASPRINTER;
    case HORZSIZE:
      // Millimetres are pixels * 25.4 / dpi, scaled by ten to stay in integers: 4800 pixels at 600
      // dpi give 4800 * 254 / 6000 = 203.2, so 203.
      return MulDiv(page.printableWidth, 254, page.dpiX * 10);
    case VERTSIZE:
      return MulDiv(page.printableHeight, 254, page.dpiY * 10);
    case HORZRES:
      return page.printableWidth;
    case VERTRES:
      return page.printableHeight;
    case BITSPIXEL:
      return 24;
    case PLANES:
      return 1;
    case NUMCOLORS:
      return -1;
    case LOGPIXELSX:
      return page.dpiX;
    case LOGPIXELSY:
      return page.dpiY;
    case PHYSICALWIDTH:
      return page.physicalWidth;
    case PHYSICALHEIGHT:
      return page.physicalHeight;
    case PHYSICALOFFSETX:
      return page.offsetX;
    case PHYSICALOFFSETY:
      return page.offsetY;
    default:
      return 0;
  }
}

}  // namespace

bool PrinterDeviceCaps(HDC hdc, int index, int* value) {
  auto found = LookupGdiObject(hdc);
  // The kind is checked before the downcast below, which is valid only for a DC object.
  if (!found || found->Kind() != GdiKind::PrinterDc) return false;
  *value = PrinterCaps(*std::static_pointer_cast<DeviceContext>(found)->printer, index);
  return true;
}

bool PrinterEscapeSupported(HDC hdc, int escape, bool* supported) {
  auto found = LookupGdiObject(hdc);
  if (!found || found->Kind() != GdiKind::PrinterDc) return false;
  // A reference into the DC's own model; `found` keeps the DC alive while the list is searched.
  const std::vector<DWORD>& escapes = std::static_pointer_cast<DeviceContext>(found)->printer->model.escapes;
  *supported = std::find(escapes.begin(), escapes.end(), static_cast<DWORD>(escape)) != escapes.end();
  return true;
}

}  // namespace platform

HDC CreateDCA(LPCSTR, LPCSTR device, LPCSTR, const DEVMODEA* devMode) {
  return platform::CreatePrinterDc(platform::spooler::ToText(device), devMode);
}

HDC CreateDCW(LPCWSTR, LPCWSTR device, LPCWSTR, const DEVMODEW* devMode) {
  return platform::CreatePrinterDc(platform::spooler::ToText(device), devMode);
}

HDC ResetDCA(HDC hdc, const DEVMODEA* devMode) { return platform::ResetPrinterDc(hdc, devMode); }
HDC ResetDCW(HDC hdc, const DEVMODEW* devMode) { return platform::ResetPrinterDc(hdc, devMode); }
