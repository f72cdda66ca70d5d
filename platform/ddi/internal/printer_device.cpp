// The engine's device of a printer DC: enabling the driver's device,
// documents and pages, and the font and brush realizations it keeps.
#include "platform/ddi/internal/printer_device.h"

#include <cmath>

#include "platform/base/error.h"
#include "platform/ddi/internal/engine_clip.h"
#include "platform/ddi/internal/engine_surface.h"
#include "platform/gdi/dc/device_context.h"
#include "platform/spooler/winspool.h"

namespace platform::ddi {

namespace {

// Font realizations kept per device before they are let go.
constexpr size_t kMaxKeptFonts = 64;

// A driver that fails without saying why.
void DriverFailed() {
  // Keeps an error the driver did set. This relies on the last error having been cleared before
  // the driver was called, or a stale code would pass for the driver's.
  if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_BAD_DRIVER);
}

}  // namespace

// Builds the device step by step. An early return destroys the partly built object, and its
// destructor releases just what was acquired, since unset handles and an empty Pdev are skipped.
std::unique_ptr<PrinterDevice> PrinterDevice::Enable(std::shared_ptr<DriverModule> driver,
                                                     const std::u16string& printer, std::vector<BYTE> devMode) {
  std::unique_ptr<PrinterDevice> device(new PrinterDevice());
  // Must be set before the first early return: the destructor looks up the driver's hooks through
  // it.
  device->driver_ = std::move(driver);
  device->printer_ = printer;
  device->devMode_ = std::move(devMode);
  // The spooler handle comes before the PDEV because EnablePdev passes it to the driver.
  if (!OpenPrinterW(printer.c_str(), &device->spooler_, nullptr)) return nullptr;
  if (!device->EnablePdev(device->devMode_, &device->pdev_)) return nullptr;
  device->gdiInfo_ = device->pdev_.gdi;
  device->surface_ = device->pdev_.surface;
  return device;
}

// Runs the driver's three enabling calls in their fixed order and fills `out`. All three hooks are
// required, so a driver lacking one is refused before any of them runs.
bool PrinterDevice::EnablePdev(std::vector<BYTE>& devMode, Pdev* out) {
  auto enable = driver_->Get<PFN_DrvEnablePDEV>(INDEX_DrvEnablePDEV);
  auto complete = driver_->Get<PFN_DrvCompletePDEV>(INDEX_DrvCompletePDEV);
  auto enableSurface = driver_->Get<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface);
  if (!enable || !complete || !enableSurface) {
    SetLastError(ERROR_BAD_DRIVER);
    return false;
  }
  // The engine's handle is made first because DrvEnablePDEV already receives it; each failure
  // below has to forget it again.
  out->hdev = NewDevice();
  // The hook takes writable strings, so it gets copies and printer_ stays untouched. The printer's
  // name serves as both the port address and the device name.
  std::u16string logAddress = printer_, deviceName = printer_;
  HSURF patterns[HS_DDI_MAX] = {};
  SetLastError(ERROR_SUCCESS);
  out->dhpdev = enable(devMode.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(devMode.data()), logAddress.data(),
                       HS_DDI_MAX, patterns, sizeof(GDIINFO), reinterpret_cast<ULONG*>(&out->gdi), sizeof(DEVINFO),
                       &out->dev, out->hdev, deviceName.data(), spooler_);
  if (out->dhpdev == nullptr) {
    DriverFailed();
    ForgetDevice(out->hdev);
    return false;
  }
  // Ties the driver's device to the engine's handle before the next two hooks run, since the
  // driver may call the engine with that handle from inside them.
  BindDevice(out->hdev, out->dhpdev, out->gdi);
  complete(out->dhpdev, out->hdev);
  out->hsurf = enableSurface(out->dhpdev);
  out->surface = out->hsurf ? FindSurface(out->hsurf) : nullptr;
  if (out->surface == nullptr) {
    DriverFailed();
    // Disabling calls the driver again, which may change the last error, so the reason for the
    // failure is saved first and put back afterwards.
    const DWORD error = GetLastError();
    DisablePdev(*out);
    SetLastError(error);
    return false;
  }
  // A surface the driver did not associate is still the device's.
  if (out->surface->dhpdev == nullptr) out->surface->dhpdev = out->dhpdev;
  if (out->surface->hdev == nullptr) out->surface->hdev = out->hdev;
  return true;
}

// Undoes EnablePdev in reverse: surface, PDEV, then the engine's handle. It accepts a partly
// enabled device, and emptying `pdev` at the end makes a second call do nothing.
void PrinterDevice::DisablePdev(Pdev& pdev) {
  if (pdev.dhpdev) {
    if (pdev.surface)
      if (auto disableSurface = driver_->Get<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface))
        disableSurface(pdev.dhpdev);
    if (auto disable = driver_->Get<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)) disable(pdev.dhpdev);
  }
  if (pdev.hdev) ForgetDevice(pdev.hdev);
  pdev = Pdev{};
}

PrinterDevice::~PrinterDevice() {
  // The open document is aborted first, while the surface, the PDEV and the spooler handle it
  // needs still exist.
  if (jobId_ != 0) (void)EndDoc(true);
  // Fonts go before the PDEV because DrvDestroyFont has to run while the driver's device is still
  // enabled.
  DestroyFonts();
  brushes_.clear();
  scratchBrushes_.clear();
  DisablePdev(pdev_);
  // Closed last, since the driver was given this handle and may use it until its PDEV is disabled.
  if (spooler_) ClosePrinter(spooler_);
}

// Enables the new device beside the old one and gives up the old one only when the driver has
// accepted the move. Job id, page state and spooler handle stay as they are, so an open document
// goes on.
bool PrinterDevice::Reset(std::vector<BYTE> devMode) {
  Pdev fresh;
  if (!EnablePdev(devMode, &fresh)) return false;
  auto reset = driver_->Get<PFN_DrvResetPDEV>(INDEX_DrvResetPDEV);
  // The hook is optional; without it the new device simply takes over.
  if (reset && !reset(pdev_.dhpdev, fresh.dhpdev)) {
    DriverFailed();
    const DWORD error = GetLastError();
    DisablePdev(fresh);
    SetLastError(error);
    return false;
  }
  // Realized brushes point at the old surface.
  brushes_.clear();
  DisablePdev(pdev_);
  // A plain copy hands the handles over: pdev_ was just emptied and `fresh` is not disabled, so
  // they have one owner. The cached gdiInfo_ and surface_ must follow, as drawing reads those.
  pdev_ = fresh;
  devMode_ = std::move(devMode);
  gdiInfo_ = pdev_.gdi;
  surface_ = pdev_.surface;
  return true;
}

// Opens the spooler's job first, because the driver's hook is told its id. One document at a time:
// a second StartDoc fails and leaves the first alone.
DWORD PrinterDevice::StartDoc(const std::u16string& name) {
  if (jobId_ != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto start = driver_->Get<PFN_DrvStartDoc>(INDEX_DrvStartDoc);
  std::u16string document = name;
  DOC_INFO_1W info{document.data(), nullptr, nullptr};
  const DWORD job = StartDocPrinterW(spooler_, 1, reinterpret_cast<LPBYTE>(&info));
  if (job == 0) return 0;
  SetLastError(ERROR_SUCCESS);
  if (start && !start(surface_, document.data(), job)) {
    DriverFailed();
    const DWORD error = GetLastError();
    // The spooler already has the job when the driver refuses it, so it is cancelled and closed
    // here; jobId_ is still 0 and no later EndDoc would do it.
    SetJobW(spooler_, job, 0, nullptr, JOB_CONTROL_CANCEL);
    EndDocPrinter(spooler_);
    SetLastError(error);
    return 0;
  }
  // Set only after both spooler and driver accepted, so a nonzero id means an open document.
  jobId_ = job;
  inPage_ = false;
  return job;
}

BOOL PrinterDevice::StartPage() {
  // Pages do not nest and need a document.
  if (jobId_ == 0 || inPage_) return Fail(ERROR_INVALID_PARAMETER);
  auto start = driver_->Get<PFN_DrvStartPage>(INDEX_DrvStartPage);
  if (!StartPagePrinter(spooler_)) return FALSE;
  SetLastError(ERROR_SUCCESS);
  if (start && !start(surface_)) {
    DriverFailed();
    return FALSE;
  }
  inPage_ = true;
  return TRUE;
}

BOOL PrinterDevice::EndPage() {
  if (!inPage_) return Fail(ERROR_INVALID_PARAMETER);
  // Cleared before the driver is asked, so a page that fails to send counts as closed and EndDoc
  // does not send it again.
  inPage_ = false;
  auto send = driver_->Get<PFN_DrvSendPage>(INDEX_DrvSendPage);
  SetLastError(ERROR_SUCCESS);
  if (send && !send(surface_)) {
    DriverFailed();
    return FALSE;
  }
  // The driver sends its page data first; only then is the spooler's page ended.
  return EndPagePrinter(spooler_);
}

// Closes the document even when the driver reports failure: the spooler's job is ended and jobId_
// cleared either way, and only the result tells the difference.
BOOL PrinterDevice::EndDoc(bool abort) {
  if (jobId_ == 0) return Fail(ERROR_INVALID_PARAMETER);
  BOOL result = TRUE;
  // A page left open is part of a finished document, not of an aborted one.
  if (inPage_ && !abort) result = EndPage();
  inPage_ = false;
  auto end = driver_->Get<PFN_DrvEndDoc>(INDEX_DrvEndDoc);
  SetLastError(ERROR_SUCCESS);
  if (end && !end(surface_, abort ? ED_ABORTDOC : 0)) {
    DriverFailed();
    result = FALSE;
  }
  // EndDocPrinter may overwrite the last error, so the driver's is carried across it.
  const DWORD error = GetLastError();
  EndDocPrinter(spooler_);
  SetLastError(error);
  jobId_ = 0;
  return result;
}

bool PrinterDevice::Escape(ULONG escape, ULONG inputSize, PVOID input, ULONG outputSize, PVOID output, int* result) {
  // Without the hook `result` is left unwritten, so a caller may read it only after true.
  auto drvEscape = driver_->Get<PFN_DrvEscape>(INDEX_DrvEscape);
  if (drvEscape == nullptr) return false;
  *result =
      static_cast<int>(drvEscape(surface_, escape, input ? inputSize : 0, input, output ? outputSize : 0, output));
  return true;
}

bool PrinterDevice::Hooked(FLONG hook, ULONG index) const {
  // Both are needed: the surface's flag says the driver wants the call, the table says it has a
  // function for it.
  return (static_cast<EngineSurface*>(surface_)->hooks & hook) && driver_->Function(index) != nullptr;
}

namespace {

// Whether a region (null: none) is one rectangle or nothing.
bool AtMostOneBox(const pixman_region32_t* region) {
  // An empty region passes too; its extents are empty, which ClipFor then finds.
  return region == nullptr || pixman_region32_n_rects(const_cast<pixman_region32_t*>(region)) <= 1;
}

// Rectangles that do not meet leave `r` inverted, so callers must test for that instead of
// expecting zeros.
void IntersectRect(const RECTL& with, RECTL* r) {
  r->left = std::max(r->left, with.left), r->top = std::max(r->top, with.top);
  r->right = std::min(r->right, with.right), r->bottom = std::min(r->bottom, with.bottom);
}

// Uses the region's extents, which equal the region only when it has at most one box; check
// AtMostOneBox first.
void IntersectBox(const pixman_region32_t* region, RECTL* r) {
  if (region == nullptr) return;
  const pixman_box32_t* e = pixman_region32_extents(const_cast<pixman_region32_t*>(region));
  IntersectRect(RECTL{e->x1, e->y1, e->x2, e->y2}, r);
}

}  // namespace

EngineClip* PrinterDevice::ClipFor(const DeviceContext& dc, const RECTL& drawing, const pixman_region32_t* extra,
                                   bool drawingClips) {
  const LONG width = static_cast<LONG>(gdiInfo_.ulHorzRes), height = static_cast<LONG>(gdiInfo_.ulVertRes);
  const RECTL page{0, 0, width, height};
  const pixman_region32_t* dcClip = dc.state.clip ? &dc.state.clip->region : nullptr;
  // True when the page's edge is the only limit, with no DC clip, no extra region and no clipping
  // rectangle.
  const bool pageOnly = dcClip == nullptr && extra == nullptr && !drawingClips;
  // Most calls meet nothing but rectangles (the page, no clip or a
  // rectangle, a rectangular area): their overlap needs no region.
  if (AtMostOneBox(dcClip) && AtMostOneBox(extra)) {
    RECTL visible{0, 0, std::max<LONG>(width, 0), std::max<LONG>(height, 0)};
    IntersectBox(dcClip, &visible);
    IntersectBox(extra, &visible);
    if (drawingClips) IntersectRect(drawing, &visible);
    // With a clip ending at 100 and a drawing from 150 to 200, left is 150 and right 100: no
    // overlap, so the clip gets zero rectangles.
    const bool empty = visible.right <= visible.left || visible.bottom <= visible.top;
    clip_.Assign(&visible, empty ? 0 : 1, pageOnly, page, drawing);
    return &clip_;
  }
  pixman_region32_t region;
  pixman_region32_init_rect(&region, 0, 0, static_cast<unsigned>(std::max<LONG>(width, 0)),
                            static_cast<unsigned>(std::max<LONG>(height, 0)));
  if (dcClip) pixman_region32_intersect(&region, &region, const_cast<pixman_region32_t*>(dcClip));
  if (extra) pixman_region32_intersect(&region, &region, const_cast<pixman_region32_t*>(extra));
  if (drawingClips)
    pixman_region32_intersect_rect(&region, &region, drawing.left, drawing.top,
                                   static_cast<unsigned>(drawing.right - drawing.left),
                                   static_cast<unsigned>(drawing.bottom - drawing.top));
  int count = 0;
  const pixman_box32_t* boxes = pixman_region32_rectangles(&region, &count);
  // The boxes belong to the region and go with it, so they are copied out before
  // pixman_region32_fini. Clearing keeps the vector's capacity for the next call.
  clipRects_.clear();
  for (int i = 0; i < count; ++i) clipRects_.push_back(RECTL{boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2});
  pixman_region32_fini(&region);
  clip_.Assign(clipRects_.data(), clipRects_.size(), pageOnly, page, drawing);
  return &clip_;
}

EngineFont* PrinterDevice::FontFor(const DeviceContext& dc, const TextCall& call) {
  const LOGFONTW& logFont = dc.state.font->LogFont();
  FLONG simulations = 0;
  // Bold is simulated from weight 600 up, and only if the face is not bold itself; italic follows
  // the same rule.
  if (logFont.lfWeight >= 600 && !call.face->Bold()) simulations |= FO_SIM_BOLD;
  if (logFont.lfItalic && !call.face->Italic()) simulations |= FO_SIM_ITALIC;
  // The key joins what the realization is built from. The zero character ends the path
  // unambiguously, since a path cannot contain one.
  std::string key = call.face->HostPath();
  key += '\0' + std::to_string(call.face->Index()) + '/' + std::to_string(call.emPixels) + '/' +
         std::to_string(call.xScale) + '/' + std::to_string(call.angle) + '/' + std::to_string(simulations) + '/' +
         std::to_string(logFont.lfUnderline) + std::to_string(logFont.lfStrikeOut) + '/' +
         std::to_string(logFont.lfCharSet) + '/' + std::to_string(logFont.lfPitchAndFamily);
  auto found = fonts_.find(key);
  if (found != fonts_.end()) return found->second.get();
  // At 64 fonts the whole cache is dropped, not just the oldest, so a returned pointer holds only
  // until the next FontFor.
  if (fonts_.size() >= kMaxKeptFonts) DestroyFonts();
  auto font = std::make_unique<EngineFont>(call.face, logFont, call.emPixels, call.xScale, call.angle, simulations,
                                           static_cast<LONG>(gdiInfo_.ulLogPixelsY));
  EngineFont* result = font.get();
  fonts_[key] = std::move(font);
  return result;
}

void PrinterDevice::DestroyFonts() {
  // The driver hears of each font before it is deleted, so it can release what it keeps for it.
  auto destroy = driver_->Get<PFN_DrvDestroyFont>(INDEX_DrvDestroyFont);
  for (auto& [key, font] : fonts_)
    if (destroy) destroy(font.get());
  fonts_.clear();
}

}  // namespace platform::ddi
