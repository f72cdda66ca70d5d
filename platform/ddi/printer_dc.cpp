// Printer DCs, their device capabilities and escape queries.
#include "platform/ddi/printer_dc.h"

#include <algorithm>

#include "platform/base/error.h"
#include "platform/base/muldiv.h"
#include "platform/ddi/internal/printer_device.h"
#include "platform/gdi/dc/device_context.h"
#include "platform/spooler/driver_ui.h"
#include "platform/spooler/internal/config_module.h"
#include "platform/spooler/internal/spooler_store.h"
#include "platform/spooler/spooler_model.h"
#include "platform/spooler/winspool.h"

namespace platform {

namespace {

using spooler::Bytes;

// Makes and resets printer DCs and carries documents and pages from a DC handle to the printer's
// driver. Creation gathers the printer's model, page, driver device and event channel into one
// PrinterDcState, which the DeviceContext then owns; every later call finds it again through the
// handle. Capability queries read only the stored page, so that page has to be refreshed whenever
// the driver's device is enabled or reset. The document calls go through DeviceOf, which tells the
// configuration module first and then hands out the device; TellAfter reports the events that
// follow a success.
int PrinterCaps(const PageGeometry& page, int index);

// What a printer DC knows of its printer: the driver's description and the
// page its DEVMODE gives, and the driver's device when the printer's driver
// module could be loaded (its page is then the driver's).
struct PrinterDcState final : DcPrinter {
  std::u16string printer;
  DriverModel model;
  PageGeometry page;
  // Null when the printer has no driver module; DeviceOf then answers ERROR_NOT_SUPPORTED and
  // ResetPrinterDc computes the page from the model instead.
  std::unique_ptr<ddi::PrinterDevice> device;
  spooler::DocumentEvents events;

  PrinterDriverDevice* Device() const override { return device.get(); }
  int DeviceCaps(int index) const override { return PrinterCaps(page, index); }
  bool EscapeListed(int escape) const override {
    return std::find(model.escapes.begin(), model.escapes.end(), static_cast<DWORD>(escape)) != model.escapes.end();
  }
  void PrintableSize(LONG* width, LONG* height) const override {
    *width = page.printableWidth, *height = page.printableHeight;
  }
};

// The DEVMODE of a call as a UTF-16 record; false when it is not whole.
bool WideDevMode(const DEVMODEA* devMode, Bytes* out) {
  // The size must match exactly and the driver's extra bytes stay within kMaxDriverExtra; both are
  // checked before anything behind the fixed part is read.
  if (devMode->dmSize != sizeof(DEVMODEA) || devMode->dmDriverExtra > kMaxDriverExtra) return false;
  *out = spooler::DevModeAToWBytes(devMode);
  return true;
}

bool WideDevMode(const DEVMODEW* devMode, Bytes* out) {
  if (devMode->dmSize != sizeof(DEVMODEW) || devMode->dmDriverExtra > kMaxDriverExtra) return false;
  const BYTE* bytes = reinterpret_cast<const BYTE*>(devMode);
  // The driver's private data follows the public record directly, so a DEVMODEW with a
  // dmDriverExtra of 100 is copied as sizeof(DEVMODEW) + 100 bytes.
  out->assign(bytes, bytes + devMode->dmSize + devMode->dmDriverExtra);
  return true;
}

// The path of a printer's driver module, as the spooler has it; empty when
// it cannot say.
std::u16string DriverModulePath(const spooler::Text& printer) {
  HANDLE handle = nullptr;
  if (!OpenPrinterW(printer.c_str(), &handle, nullptr)) return {};
  DWORD needed = 0;
  // The driver record is fetched in two calls: the first has no buffer and serves only to learn
  // the size, so its result is ignored.
  std::vector<BYTE> buffer;
  (void)GetPrinterDriverW(handle, nullptr, 3, nullptr, 0, &needed);
  buffer.resize(needed);
  std::u16string path;
  if (needed > 0 && GetPrinterDriverW(handle, nullptr, 3, buffer.data(), needed, &needed)) {
    const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(buffer.data());
    // pDriverPath points to text inside the buffer, so the path is copied out before the buffer
    // goes away.
    if (info->pDriverPath) path = info->pDriverPath;
  }
  ClosePrinter(handle);
  return path;
}

// The page of the driver's device, which the DC reports from then on.
void TakeDriverPage(PrinterDcState& state) {
  // Needs state.device to be set. The values are a copy: after a Reset of the device this must run
  // again, or DeviceCaps keeps answering with the old page.
  const GDIINFO& info = state.device->Info();
  PageGeometry& page = state.page;
  page.dpiX = static_cast<int>(info.ulLogPixelsX), page.dpiY = static_cast<int>(info.ulLogPixelsY);
  page.physicalWidth = info.szlPhysSize.cx, page.physicalHeight = info.szlPhysSize.cy;
  page.offsetX = info.ptlPhysOffset.x, page.offsetY = info.ptlPhysOffset.y;
  page.printableWidth = static_cast<int>(info.ulHorzRes), page.printableHeight = static_cast<int>(info.ulVertRes);
}

// Enables the printer's driver for the DC when its module can be loaded: a
// printer whose module is not there keeps a DC without a device; a module
// that is there but refuses fails the DC.
bool EnableDriver(PrinterDcState& state, const Bytes& devMode) {
  const std::u16string path = DriverModulePath(state.printer);
  if (path.empty()) return true;
  std::shared_ptr<ddi::DriverModule> driver = ddi::DriverModule::Load(path);
  // Only ERROR_MOD_NOT_FOUND counts as a printer without a module, and the page computed from the
  // model then stands. The error is read right after Load, before another call can replace it.
  if (!driver) return GetLastError() == ERROR_MOD_NOT_FOUND;
  std::unique_ptr<ddi::PrinterDevice> device = ddi::PrinterDevice::Enable(std::move(driver), state.printer, devMode);
  if (!device) return false;
  // The device is stored before its page is taken, since TakeDriverPage reads it from the state.
  state.device = std::move(device);
  TakeDriverPage(state);
  return true;
}

// Serves both character widths: the overload of WideDevMode is the one step that depends on
// DevMode, and everything after it works on the UTF-16 record.
template <class DevMode>
HDC CreatePrinterDc(const spooler::Text& device, const DevMode* devMode) {
  spooler::CountCall(SpoolerCall::CreateDc);
  auto state = std::make_unique<PrinterDcState>();
  state->printer = device;
  if (device.empty() || !GetPrinterModel(device, &state->model)) return Fail(ERROR_INVALID_PRINTER_NAME), nullptr;
  Bytes wide;
  if (devMode && !WideDevMode(devMode, &wide)) return Fail(ERROR_INVALID_PARAMETER), nullptr;
  // Without a DEVMODE from the caller the printer's current one is used; it may come back empty,
  // which is why the page computation below can be given null.
  if (!devMode) wide = spooler::CurrentDevMode(device);
  state->page =
      ComputePageGeometry(state->model, wide.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(wide.data()));
  // The events must exist before the driver is enabled, as CREATEDCPRE comes first. It is told
  // with a null handle because there is no DC yet.
  state->events = spooler::DocumentEvents(device);
  // The module may not put a DEVMODE of its own in the caller's place here.
  DEVMODEW* substitute = nullptr;
  (void)state->events.Tell(nullptr, DOCUMENTEVENT_CREATEDCPRE, 0, nullptr, sizeof substitute, &substitute);
  // No handle has been made so far, so a refusal simply frees the state; CREATEDCPOST is then not
  // told.
  if (!EnableDriver(*state, wide)) return nullptr;
  // The move below empties the unique_ptr but leaves the state at its address, now owned by the
  // DC, so this reference stays usable for the POST event.
  const spooler::DocumentEvents& events = state->events;
  auto hdc = static_cast<HDC>(InsertGdiObject(std::make_shared<DeviceContext>(std::move(state))));
  (void)events.Tell(hdc, DOCUMENTEVENT_CREATEDCPOST, sizeof substitute, &substitute, 0, nullptr);
  return hdc;
}

template <class DevMode>
HDC ResetPrinterDc(HDC hdc, const DevMode* devMode) {
  spooler::CountCall(SpoolerCall::ResetDc);
  auto dc = LookupDc(hdc);
  if (!dc) return nullptr;
  Bytes wide;
  // All arguments are checked before an event is told or the page touched, so a bad call leaves
  // the DC as it was.
  if (!dc->printer || !devMode || !WideDevMode(devMode, &wide)) return Fail(ERROR_INVALID_PARAMETER), nullptr;
  if (spooler::TakeResetDcFailure()) return Fail(ERROR_INVALID_PARAMETER), nullptr;
  // Only this file makes printer DCs.
  auto& state = static_cast<PrinterDcState&>(*dc->printer);
  DEVMODEW* substitute = nullptr;
  (void)state.events.Tell(hdc, DOCUMENTEVENT_RESETDCPRE, 0, nullptr, sizeof substitute, &substitute);
  if (ddi::PrinterDevice* device = state.device.get()) {
    // On failure the stored page is kept and RESETDCPOST is not told.
    if (!device->Reset(wide)) return nullptr;
    TakeDriverPage(state);
  } else {
    // Here a DEVMODE is required, so the record was filled above and needs no test for empty.
    state.page = ComputePageGeometry(state.model, reinterpret_cast<const DEVMODEW*>(wide.data()));
  }
  (void)state.events.Tell(hdc, DOCUMENTEVENT_RESETDCPOST, 0, nullptr, 0, nullptr);
  return hdc;
}

int PrinterCaps(const PageGeometry& page, int index) {
  switch (index) {
    case DRIVERVERSION:
      return 0x0100;
    case TECHNOLOGY:
      return DT_RASPRINTER;
    case HORZSIZE:
      // Pixels to millimetres at 25.4 mm an inch, scaled by ten to stay in integers: 4800 pixels
      // at 600 dpi give 4800 * 254 / 6000 = 203.2, so 203.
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
      // -1 is the usual answer for a device of more than 8 bits per pixel.
      return -1;
    case LOGPIXELSX:
      return page.dpiX;
    case LOGPIXELSY:
      return page.dpiY;
    case PHYSICALWIDTH:
      // The whole sheet, unprintable margins included; HORZRES and VERTRES give the printable area
      // alone.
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

// The driver's device of a printer DC, after telling the printer's
// configuration module the document event (0: none); null with
// ERROR_INVALID_HANDLE for anything else, ERROR_NOT_SUPPORTED for a printer
// without a driver module.
ddi::PrinterDevice* DeviceOf(HDC hdc, INT event = 0, ULONG inSize = 0, void* in = nullptr) {
  auto found = LookupGdiObject(hdc);
  // The kind test is what makes the two casts below valid.
  if (!found || found->Kind() != GdiKind::PrinterDc) return Fail(ERROR_INVALID_HANDLE), nullptr;
  auto& state = static_cast<PrinterDcState&>(*std::static_pointer_cast<DeviceContext>(found)->printer);
  // Told before the device is checked, so the configuration module hears of the event even when
  // the call then fails for want of a driver.
  if (event) (void)state.events.Tell(hdc, event, inSize, in, 0, nullptr);
  if (state.device == nullptr) return Fail(ERROR_NOT_SUPPORTED), nullptr;
  return state.device.get();
}

// Tells the printer's configuration module an event that follows a call.
void TellAfter(HDC hdc, INT event, ULONG inSize = 0, void* in = nullptr) {
  auto found = LookupGdiObject(hdc);
  // Sets no error: the call it reports on has already succeeded.
  if (!found || found->Kind() != GdiKind::PrinterDc) return;
  auto& state = static_cast<PrinterDcState&>(*std::static_pointer_cast<DeviceContext>(found)->printer);
  (void)state.events.Tell(hdc, event, inSize, in, 0, nullptr);
}

int StartDocOf(HDC hdc, const std::u16string& name) {
  std::u16string docName = name;
  DOCINFOW info{sizeof(DOCINFOW), docName.c_str(), nullptr, nullptr, 0};
  // The event's data is the address of a pointer to the DOCINFOW, so the size passed is that of
  // the pointer, not of the structure.
  const DOCINFOW* infoPointer = &info;
  ddi::PrinterDevice* device =
      DeviceOf(hdc, DOCUMENTEVENT_STARTDOCPRE, sizeof infoPointer, const_cast<DOCINFOW**>(&infoPointer));
  if (device == nullptr) return SP_ERROR;
  DWORD job = device->StartDoc(name);
  // Job id 0 means failure; the POST event carries the id and is told only for a job that started.
  if (job != 0) TellAfter(hdc, DOCUMENTEVENT_STARTDOCPOST, sizeof job, &job);
  return job == 0 ? SP_ERROR : static_cast<int>(job);
}

}  // namespace platform

int StartDocW(HDC hdc, const DOCINFOW* info) {
  // The size is compared as int because cbSize is signed: against an unsigned sizeof, a cbSize of
  // -1 would become huge and pass. Larger structures are accepted.
  if (info == nullptr || info->cbSize < static_cast<int>(sizeof(DOCINFOW))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  return platform::StartDocOf(hdc, info->lpszDocName ? std::u16string(info->lpszDocName) : std::u16string());
}

int StartDocA(HDC hdc, const DOCINFOA* info) {
  if (info == nullptr || info->cbSize < static_cast<int>(sizeof(DOCINFOA))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  return platform::StartDocOf(hdc, info->lpszDocName ? platform::spooler::ToText(info->lpszDocName) : std::u16string());
}

int StartPage(HDC hdc) {
  platform::ddi::PrinterDevice* device = platform::DeviceOf(hdc, DOCUMENTEVENT_STARTPAGE);
  return device && device->StartPage() ? 1 : SP_ERROR;
}

int EndPage(HDC hdc) {
  platform::ddi::PrinterDevice* device = platform::DeviceOf(hdc, DOCUMENTEVENT_ENDPAGE);
  return device && device->EndPage() ? 1 : SP_ERROR;
}

int EndDoc(HDC hdc) {
  platform::ddi::PrinterDevice* device = platform::DeviceOf(hdc, DOCUMENTEVENT_ENDDOCPRE);
  // False ends the document normally, where AbortDoc passes true; ENDDOCPOST follows only when the
  // driver succeeded.
  const bool ended = device && device->EndDoc(false);
  if (ended) platform::TellAfter(hdc, DOCUMENTEVENT_ENDDOCPOST);
  return ended ? 1 : SP_ERROR;
}

int AbortDoc(HDC hdc) {
  platform::ddi::PrinterDevice* device = platform::DeviceOf(hdc, DOCUMENTEVENT_ABORTDOC);
  return device && device->EndDoc(true) ? 1 : SP_ERROR;
}

HDC CreateDCA(LPCSTR, LPCSTR device, LPCSTR, const DEVMODEA* devMode) {
  return platform::CreatePrinterDc(platform::spooler::ToText(device), devMode);
}

HDC CreateDCW(LPCWSTR, LPCWSTR device, LPCWSTR, const DEVMODEW* devMode) {
  return platform::CreatePrinterDc(platform::spooler::ToText(device), devMode);
}

HDC ResetDCA(HDC hdc, const DEVMODEA* devMode) { return platform::ResetPrinterDc(hdc, devMode); }
HDC ResetDCW(HDC hdc, const DEVMODEW* devMode) { return platform::ResetPrinterDc(hdc, devMode); }
