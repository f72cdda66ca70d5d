// The device-context object behind an HDC: its surface and its whole
// drawing state, kept in one structure that SaveDC copies and RestoreDC
// puts back, and for a printer DC its printer; later areas (window
// painting) add their parts to it.
#pragma once

#include <pixman.h>

#include <memory>
#include <vector>

#include "platform/gdi/bitmaps/surface.h"
#include "platform/gdi/dc/printer_output.h"
#include "platform/gdi/drawing/path_data.h"
#include "platform/gdi/objects/gdi_object.h"
#include "platform/gdi/objects/gdi_objects.h"
#include "platform/gdi/text/font_object.h"
#include "platform/gdi/transform.h"

namespace platform {

enum class PathState { None, Open, Closed };

// A clip region that the state owns (copied by SaveDC).
struct ClipRegion {
  ClipRegion() { pixman_region32_init(&region); }
  ClipRegion(const ClipRegion& other) {
    pixman_region32_init(&region);
    pixman_region32_copy(&region, const_cast<pixman_region32_t*>(&other.region));
  }
  ClipRegion& operator=(const ClipRegion&) = delete;
  ~ClipRegion() { pixman_region32_fini(&region); }
  pixman_region32_t region;
};

struct DcState {
  MappingState mapping;
  COLORREF textColor = 0x000000;
  COLORREF bkColor = 0xFFFFFF;
  int bkMode = 2;        // OPAQUE
  int rop2 = 13;         // R2_COPYPEN
  int stretchMode = 1;   // BLACKONWHITE
  int polyFillMode = 1;  // ALTERNATE
  int arcDirection = 1;  // AD_COUNTERCLOCKWISE
  UINT textAlign = 0;
  POINT brushOrigin{0, 0};
  POINT current{0, 0};  // logical
  FLOAT miterLimit = 10.0f;
  COLORREF dcBrushColor = 0xFFFFFF;
  COLORREF dcPenColor = 0x000000;

  std::shared_ptr<PenObject> pen;
  HGDIOBJ penHandle = nullptr;
  std::shared_ptr<BrushObject> brush;
  HGDIOBJ brushHandle = nullptr;
  std::shared_ptr<FontObject> font;
  HGDIOBJ fontHandle = nullptr;
  std::shared_ptr<BitmapObject> bitmap;  // memory DCs
  HGDIOBJ bitmapHandle = nullptr;
  std::shared_ptr<PaletteObject> palette;
  HGDIOBJ paletteHandle = nullptr;

  std::shared_ptr<ClipRegion> clip;  // null: no clip; shared until changed
  PathData path;
  PathState pathState = PathState::None;
};

// The deepest SaveDC nesting.
constexpr size_t kMaxSavedStates = 1024;

class DeviceContext : public GdiObject {
 public:
  explicit DeviceContext(bool memory);
  explicit DeviceContext(std::unique_ptr<DcPrinter> printerState);
  ~DeviceContext() override;

  // The surface drawn on: the selected bitmap's, or the screen's; null for
  // a printer DC, whose drawing goes to its driver (platform/ddi), or
  // fails when it has none.
  Surface* Target();
  // The clip region and surface bounds together, in device pixels.
  void VisibleRegion(pixman_region32_t* out);
  // The size of the surface in device pixels: a printer's printable area
  // when it has a driver's device, 0 x 0 without a surface.
  void Extent(LONG* width, LONG* height);

  DcState state;
  std::vector<DcState> saved;
  // The screen a memory DC is compatible with reports its device caps.
  bool memory;
  std::unique_ptr<DcPrinter> printer;  // printer DCs only
  // The driver's device of a printer DC; null for other DCs and printers
  // without a driver module.
  PrinterDriverDevice* Device() const { return printer ? printer->Device() : nullptr; }

 private:
  explicit DeviceContext(GdiKind kind);
};

// The DC of a handle (screen, memory or printer DC); null with
// ERROR_INVALID_HANDLE otherwise.
std::shared_ptr<DeviceContext> LookupDc(HDC hdc);

// The realized face of the font selected into a DC, and that font into
// `font` when it is given. Null with ERROR_INVALID_HANDLE for a bad DC,
// ERROR_FILE_NOT_FOUND when no font file could be read.
std::shared_ptr<FontFace> SelectedFace(HDC hdc, std::shared_ptr<FontObject>* font = nullptr);
// The same for a DC already looked up.
std::shared_ptr<FontFace> SelectedFace(const DeviceContext& dc, std::shared_ptr<FontObject>* font = nullptr);

// The process's screen surface (the profile's size, 32 bits).
Surface* ScreenSurface();

}  // namespace platform
