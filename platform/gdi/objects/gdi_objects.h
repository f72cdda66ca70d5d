// The objects behind bitmap, pen, brush, region and palette handles.
#pragma once

#include <pixman.h>

#include <memory>
#include <vector>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/bitmaps/surface.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/objects/gdi_object.h"

namespace platform {

class DeviceContext;

// A device-dependent bitmap or a DIB section.
class BitmapObject : public GdiObject {
 public:
  BitmapObject(std::unique_ptr<Surface> pixels, bool isDibSection, bool stock = false)
      : GdiObject(GdiKind::Bitmap, stock), surface(std::move(pixels)), dibSection(isDibSection) {}

  std::unique_ptr<Surface> surface;
  bool dibSection;
  // The memory DC it is selected into (the stock bitmap may be in many).
  DeviceContext* selectedInto = nullptr;
};

// The stock 1 x 1 monochrome bitmap of new memory DCs.
std::shared_ptr<BitmapObject> StockBitmap(HGDIOBJ* handle);

// What a brush paints: a colour, a hatch, or a pattern of colours.
struct BrushPattern {
  LONG width = 0;
  LONG height = 0;
  // COLORREFs, top-down; for a mono pattern the values 0 and 1, which
  // take the DC's text and background colours when drawn.
  std::vector<DWORD> pixels;
  bool mono = false;
};

class BrushObject : public GdiObject {
 public:
  BrushObject(const LOGBRUSH& brush, bool stock = false) : GdiObject(GdiKind::Brush, stock), style(brush) {}

  LOGBRUSH style;        // lbHatch is the hatch for BS_HATCHED, else 0
  BrushPattern pattern;  // BS_PATTERN, BS_DIBPATTERN(PT)
};

class PenObject : public GdiObject {
 public:
  PenObject(bool extended, bool stock = false) : GdiObject(extended ? GdiKind::ExtPen : GdiKind::Pen, stock) {}

  DWORD style = PS_SOLID;  // the whole style word (type, cap, join, style)
  DWORD width = 0;         // logical units; 0 or 1 for cosmetic pens
  COLORREF colour = 0;
  LOGBRUSH brush{BS_SOLID, 0, 0};            // ExtCreatePen's brush
  std::shared_ptr<BrushObject> brushObject;  // pattern brushes of geometric pens
  std::vector<DWORD> userStyle;

  int Kind() const { return static_cast<int>(style & PS_STYLE_MASK); }
  bool Geometric() const { return (style & PS_TYPE_MASK) == PS_GEOMETRIC; }
};

class RegionObject : public GdiObject {
 public:
  RegionObject() : GdiObject(GdiKind::Region, false) { pixman_region32_init(&region); }
  ~RegionObject() override { pixman_region32_fini(&region); }

  pixman_region32_t region;
};

class PaletteObject : public GdiObject {
 public:
  explicit PaletteObject(bool stock = false) : GdiObject(GdiKind::Palette, stock) {}
  std::vector<PALETTEENTRY> entries;
};

// Typed lookups: null with ERROR_INVALID_HANDLE for a handle that is not
// open or of another kind.
std::shared_ptr<BitmapObject> LookupBitmap(HGDIOBJ handle);
std::shared_ptr<BrushObject> LookupBrush(HGDIOBJ handle);
std::shared_ptr<PenObject> LookupPen(HGDIOBJ handle);
std::shared_ptr<RegionObject> LookupRegion(HGDIOBJ handle);
std::shared_ptr<PaletteObject> LookupPalette(HGDIOBJ handle);

// The kind of a region (NULLREGION, SIMPLEREGION, COMPLEXREGION).
int RegionKind(const pixman_region32_t& region);

// Stock pens, brushes and palette, made on first use.
struct StockObjects {
  HGDIOBJ handles[20] = {};
  std::shared_ptr<GdiObject> objects[20];
};
const StockObjects& StockObjectTable();

}  // namespace platform
