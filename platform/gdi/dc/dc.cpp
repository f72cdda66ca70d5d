// Device contexts: creation, lookup, the surface, device caps, SaveDC,
// escapes.
#include "platform/gdi/dc.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/base/error.h"
#include "platform/base/machine.h"
#include "platform/base/muldiv.h"
#include "platform/gdi/dc/device_context.h"
#include "platform/gdi/dc/window_dcs.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/objects.h"

namespace platform {

// Keeps device contexts as objects in the GDI handle table and serves the calls that make, query,
// save and drop them. Calls on an existing DC look up its handle first and then work through a
// shared_ptr, which keeps the object alive even if the handle is removed meanwhile. Memory DCs
// draw on their selected bitmap's surface, screen DCs share one process-wide surface, and printer
// DCs defer to their DcPrinter. Window DCs and the desktop's size come from hooks set by the layer
// above; the machine profile supplies the size when no hook answers.
DeviceContext::DeviceContext(bool isMemory) : DeviceContext(isMemory ? GdiKind::MemoryDc : GdiKind::ScreenDc) {}

DeviceContext::DeviceContext(std::unique_ptr<DcPrinter> printerState) : DeviceContext(GdiKind::PrinterDc) {
  printer = std::move(printerState);
}

// Both public constructors delegate here, so a new DC starts with stock objects selected. Each
// object is stored beside its handle, and the two must change together or a query would name a
// different object from the one drawn with.
DeviceContext::DeviceContext(GdiKind kind) : GdiObject(kind, false), memory(kind == GdiKind::MemoryDc) {
  state.font = StockSystemFont(&state.fontHandle);
  const StockObjects& stock = StockObjectTable();
  state.pen = std::static_pointer_cast<PenObject>(stock.objects[BLACK_PEN]);
  state.penHandle = stock.handles[BLACK_PEN];
  state.brush = std::static_pointer_cast<BrushObject>(stock.objects[WHITE_BRUSH]);
  state.brushHandle = stock.handles[WHITE_BRUSH];
  state.palette = std::static_pointer_cast<PaletteObject>(stock.objects[DEFAULT_PALETTE]);
  state.paletteHandle = stock.handles[DEFAULT_PALETTE];
  // Without a bitmap, Target would return null for a memory DC and Extent would report 0 x 0.
  if (memory) state.bitmap = StockBitmap(&state.bitmapHandle);
}

DeviceContext::~DeviceContext() {
  // The bitmap is held by shared_ptr and can outlive the DC, so its back pointer must not be left
  // on a destroyed object. The comparison leaves the mark alone when it names another DC.
  if (state.bitmap && state.bitmap->selectedInto == this) state.bitmap->selectedInto = nullptr;
}

// The pointer is borrowed from the bitmap or from ScreenSurface, so it must not be kept past a
// change of either.
Surface* DeviceContext::Target() {
  if (memory) return state.bitmap ? state.bitmap->surface.get() : nullptr;
  // A page of a printer at its resolution would be hundreds of megabytes
  // that nothing reads: a printer DC has no surface.
  if (printer) return nullptr;
  return ScreenSurface();
}

void DeviceContext::VisibleRegion(pixman_region32_t* out) {
  LONG width = 0, height = 0;
  Extent(&width, &height);
  // Initialises `out` itself: the caller passes an uninitialised region and frees it with
  // pixman_region32_fini. A DC of 800 x 600 whose clip spans x 700 to 900 yields x 700 to 800; a 0
  // x 0 extent yields an empty region.
  pixman_region32_init_rect(out, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
  if (state.clip) pixman_region32_intersect(out, out, &state.clip->region);
}

void DeviceContext::Extent(LONG* width, LONG* height) {
  if (Surface* surface = Target()) {
    *width = surface->Width(), *height = surface->Height();
  } else if (Device()) {
    printer->PrintableSize(width, height);
  } else {
    *width = 0, *height = 0;
  }
}

std::shared_ptr<DeviceContext> LookupDc(HDC hdc) {
  auto found = LookupGdiObject(hdc);
  // The kind check is what makes the static cast below valid, since the handle table also holds
  // pens, bitmaps and other objects.
  if (!found || (found->Kind() != GdiKind::ScreenDc && found->Kind() != GdiKind::MemoryDc &&
                 found->Kind() != GdiKind::PrinterDc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return std::static_pointer_cast<DeviceContext>(std::move(found));
}

std::shared_ptr<FontFace> SelectedFace(HDC hdc, std::shared_ptr<FontObject>* font) {
  auto dc = LookupDc(hdc);
  if (!dc) return nullptr;
  return SelectedFace(*dc, font);
}

std::shared_ptr<FontFace> SelectedFace(const DeviceContext& dc, std::shared_ptr<FontObject>* font) {
  if (!dc.state.font) return nullptr;
  // Filled before the face is realized, so the caller gets the font even when null is returned for
  // the face.
  if (font) *font = dc.state.font;
  auto face = dc.state.font->Realize();
  if (!face) SetLastError(ERROR_FILE_NOT_FOUND);
  return face;
}

BOOL ShareSurface(HDC hdc, HBITMAP surface) {
  auto dc = LookupDc(hdc);
  auto found = LookupGdiObject(surface);
  if (!dc || !dc->memory || !found || found->Kind() != GdiKind::Bitmap) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  DcState& state = dc->state;
  // The old bitmap is released only if this DC holds the mark, so that it can be selected
  // elsewhere.
  if (state.bitmap && state.bitmap->selectedInto == dc.get()) state.bitmap->selectedInto = nullptr;
  // Not marked as selected: the surface belongs to no one DC.
  state.bitmap = std::static_pointer_cast<BitmapObject>(std::move(found));
  state.bitmapHandle = surface;
  return TRUE;
}

Surface* ScreenSurface() {
  static std::mutex lock;
  static std::unique_ptr<Surface> screen;
  // Guards both the check and the replacement. Screen runs under this lock and may call the
  // installed source, so a source must not call ScreenSurface itself.
  std::lock_guard<std::mutex> guard(lock);
  const ScreenFacts facts = Screen();
  // A changed screen size replaces the surface and destroys the old one with its pixels, so
  // callers should ask again instead of storing the pointer.
  if (!screen || screen->Width() != facts.width || screen->Height() != facts.height) {
    screen = Surface::Create(facts.width, facts.height, 32, 4);
  }
  return screen.get();
}

}  // namespace platform

using platform::DeviceContext;
using platform::LookupDc;

namespace {

std::atomic<platform::WindowDcSource> windowDcSource{nullptr};
std::atomic<platform::WindowDcRelease> windowDcRelease{nullptr};
std::atomic<platform::ScreenSource> screenSource{nullptr};

// The fallback when no driver took the escape: it answers the support query and gives 0 for other
// escapes.
int QueryEscapeSupport(const DeviceContext& dc, int escape, int inputSize, LPCSTR input) {
  if (escape != QUERYESCSUPPORT || input == nullptr || inputSize < static_cast<int>(sizeof(int))) return 0;
  int asked;
  // Copied bytewise because a char buffer need not be aligned for an int.
  std::memcpy(&asked, input, sizeof asked);
  // The query itself is supported on every DC, with or without a printer.
  if (asked == QUERYESCSUPPORT) return 1;
  return dc.printer && dc.printer->EscapeListed(asked) ? 1 : 0;
}

}  // namespace

void platform::SetWindowDcSource(WindowDcSource source) { windowDcSource.store(source); }

void platform::SetScreenSource(ScreenSource source) { screenSource.store(source); }

platform::ScreenFacts platform::Screen() {
  ScreenFacts facts;
  const ScreenSource source = screenSource.load();
  // The hook is loaded once into a local, so the pointer tested is the one called even if another
  // thread replaces it.
  if (source && source(&facts)) {
    facts.desktop = true;
    return facts;
  }
  const MachineProfile& p = Machine();
  facts.width = p.screenWidth;
  facts.height = p.screenHeight;
  facts.dpiX = p.dpiX;
  facts.dpiY = p.dpiY;
  return facts;
}
void platform::SetWindowDcRelease(WindowDcRelease release) { windowDcRelease.store(release); }

HDC CreateCompatibleDC(HDC hdc) {
  // The given DC is only checked for validity; nothing is copied from it, and the new DC starts
  // from the stock state.
  if (hdc != nullptr && !LookupDc(hdc)) return nullptr;
  return static_cast<HDC>(platform::InsertGdiObject(std::make_shared<DeviceContext>(true)));
}

// A null window yields a new screen DC on each call. It goes back through ReleaseDC, because
// DeleteDC refuses screen DCs.
HDC GetDC(HWND window) {
  if (window != nullptr) {
    const platform::WindowDcSource source = windowDcSource.load();
    const HDC client = source ? source(window) : nullptr;
    if (!client) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return client;
  }
  return static_cast<HDC>(platform::InsertGdiObject(std::make_shared<DeviceContext>(false)));
}

int ReleaseDC(HWND window, HDC hdc) {
  auto found = platform::LookupGdiObject(hdc);
  if (!found) return 0;
  // A window's DC is a memory DC on its top-level window's surface.
  const bool ours = found->Kind() == platform::GdiKind::ScreenDc ||
                    (window != nullptr && found->Kind() == platform::GdiKind::MemoryDc);
  if (!ours) return 0;
  if (window) {
    // Told before the handle is removed, so the window layer hears of the finished drawing while
    // the DC is still in the table.
    if (const platform::WindowDcRelease release = windowDcRelease.load()) release(window);
  }
  return platform::RemoveGdiObject(hdc) ? 1 : 0;
}

BOOL DeleteDC(HDC hdc) {
  auto found = platform::LookupGdiObject(hdc);
  // The window release hook is not called here, so a DC got for a window belongs to ReleaseDC.
  if (!found || (found->Kind() != platform::GdiKind::MemoryDc && found->Kind() != platform::GdiKind::PrinterDc)) {
    return platform::Fail(ERROR_INVALID_HANDLE);
  }
  return platform::RemoveGdiObject(hdc) ? TRUE : FALSE;
}

int GetDeviceCaps(HDC hdc, int index) {
  auto dc = LookupDc(hdc);
  if (!dc) return 0;
  if (dc->printer) return dc->printer->DeviceCaps(index);
  const platform::ScreenFacts p = platform::Screen();
  // An unknown resolution falls back to 96, which also keeps the divisions below from dividing by
  // zero.
  const int dpiX = p.dpiX > 0 ? p.dpiX : 96;
  const int dpiY = p.dpiY > 0 ? p.dpiY : 96;
  switch (index) {
    case DRIVERVERSION:
      return 0x4000;
    case TECHNOLOGY:
      return DT_RASDISPLAY;
    case HORZSIZE:
      // Pixels to millimetres: 254 / (dpi * 10) is 25.4 / dpi in whole numbers. A width of 1920 at
      // 96 dpi gives 1920 * 254 / 960 = 508.
      return MulDiv(p.width, 254, dpiX * 10);
    case VERTSIZE:
      return MulDiv(p.height, 254, dpiY * 10);
    case HORZRES:
    case PHYSICALWIDTH:
      return p.width;
    case VERTRES:
    case PHYSICALHEIGHT:
      return p.height;
    case BITSPIXEL:
      return 32;
    case PLANES:
    case ASPECTX:
    case ASPECTY:
      return index == PLANES ? 1 : 36;
    case ASPECTXY:
      // The diagonal of a 36 x 36 pixel aspect: 36 times the square root of 2 is about 50.9.
      return 51;
    case NUMBRUSHES:
    case NUMPENS:
    case NUMCOLORS:
      return -1;
    case LOGPIXELSX:
      return dpiX;
    case LOGPIXELSY:
      return dpiY;
    case COLORRES:
      return 24;
    case CURVECAPS:
    case LINECAPS:
    case POLYGONALCAPS:
      return 0xFF;
    case CLIPCAPS:
      return 1;
    case RASTERCAPS:
      return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
    default:
      return 0;
  }
}

int SaveDC(HDC hdc) {
  auto dc = LookupDc(hdc);
  if (!dc) return 0;
  if (dc->saved.size() >= platform::kMaxSavedStates) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  // The copy shares the selected objects and the clip through their shared_ptrs, so a clip must be
  // replaced, not edited in place, while a saved state may hold it. The returned depth is the
  // level RestoreDC accepts.
  dc->saved.push_back(dc->state);
  return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int level) {
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  const int depth = static_cast<int>(dc->saved.size());
  // Negative levels count back from the newest: with three states saved, -1 gives 3 + -1 + 1 = 3
  // and -3 gives 1. Zero is rejected by the range check.
  const int target = level < 0 ? depth + level + 1 : level;
  if (target < 1 || target > depth) return platform::Fail(ERROR_INVALID_PARAMETER);
  // Copied out first, because the resize drops the restored state along with all newer ones.
  // Restoring level 2 of 3 leaves one saved.
  platform::DcState restored = dc->saved[target - 1];
  dc->saved.resize(target - 1);
  // The saved bitmap may meanwhile be selected elsewhere; it then stays out.
  if (restored.bitmap != dc->state.bitmap) {
    if (restored.bitmap && restored.bitmap->selectedInto && restored.bitmap->selectedInto != dc.get() &&
        !restored.bitmap->Stock()) {
      restored.bitmap = dc->state.bitmap;
      restored.bitmapHandle = dc->state.bitmapHandle;
    } else {
      // The mark moves with the selection: the outgoing bitmap is freed for other DCs and the
      // incoming one claimed. Stock bitmaps are never marked here, so many DCs can hold one.
      if (dc->state.bitmap && dc->state.bitmap->selectedInto == dc.get()) dc->state.bitmap->selectedInto = nullptr;
      if (restored.bitmap && !restored.bitmap->Stock()) restored.bitmap->selectedInto = dc.get();
    }
  }
  dc->state = restored;
  return TRUE;
}

namespace {

// The escape through a printer's driver; false when the DC has no driver
// or the driver takes no escapes.
bool DriverEscape(const DeviceContext& dc, int escape, int inputSize, LPCSTR input, int outputSize, LPVOID output,
                  int* result) {
  platform::PrinterDriverDevice* device = dc.Device();
  // Negative sizes become 0 before the cast, since -1 as a ULONG would announce a buffer of about
  // 4 GB. `result` is meaningful only when this returns true.
  return device &&
         device->Escape(static_cast<ULONG>(escape), static_cast<ULONG>(std::max(inputSize, 0)),
                        const_cast<char*>(input), static_cast<ULONG>(std::max(outputSize, 0)), output, result);
}

}  // namespace

// The old form knows no output size: the driver is told of none.
int Escape(HDC hdc, int escape, int inputSize, LPCSTR input, LPVOID output) {
  auto dc = LookupDc(hdc);
  // A bad DC gives -1, which keeps it apart from the 0 of an unsupported escape.
  if (!dc) return -1;
  int result = 0;
  if (DriverEscape(*dc, escape, inputSize, input, 0, output, &result)) return result;
  return QueryEscapeSupport(*dc, escape, inputSize, input);
}

int ExtEscape(HDC hdc, int escape, int inputSize, LPCSTR input, int outputSize, LPSTR output) {
  auto dc = LookupDc(hdc);
  if (!dc) return -1;
  int result = 0;
  if (DriverEscape(*dc, escape, inputSize, input, outputSize, output, &result)) return result;
  return QueryEscapeSupport(*dc, escape, inputSize, input);
}
