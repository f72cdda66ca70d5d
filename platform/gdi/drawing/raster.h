// Rasterising for one drawing call: coverage masks of fills and strokes
// (cairo without anti-aliasing, or our own one-pixel lines), the colours
// of pens and brushes on a surface, and the compositor that applies the
// DC's ROP2 to every covered pixel inside the clip.
#pragma once

#include <pixman.h>

#include <vector>

#include "platform/base/types.h"
#include "platform/gdi/dc/device_context.h"

namespace platform {

// What a pen or brush paints at a device pixel, in the surface's values.
struct PaintSource {
  bool none = true;  // paints nothing (null pen or brush)
  bool solid = true;
  DWORD value = 0;
  // A repeating pattern anchored at `origin`: values and, per value,
  // whether it is painted (hatch gaps in TRANSPARENT mode are not).
  LONG width = 0;
  LONG height = 0;
  std::vector<DWORD> values;
  std::vector<BYTE> painted;
  POINT origin{0, 0};

  // False where nothing is painted.
  bool At(LONG x, LONG y, DWORD* out) const {
    if (solid) {
      *out = value;
      return true;
    }
    LONG px = (x - origin.x) % width, py = (y - origin.y) % height;
    if (px < 0) px += width;
    if (py < 0) py += height;
    const size_t i = static_cast<size_t>(py) * width + px;
    *out = values[i];
    return painted[i] != 0;
  }
};

PaintSource SolidSource(const Surface& surface, COLORREF colour);
// The DC's brush (DC_BRUSH takes the DC brush colour).
PaintSource BrushSource(const DeviceContext& dc, const Surface& surface);
PaintSource BrushSourceOf(const DeviceContext& dc, const BrushObject& brush, const Surface& surface);
// The DC's pen: its colour, or its brush for geometric pens.
PaintSource PenSource(const DeviceContext& dc, const Surface& surface);

// A coverage mask over a box of device pixels: 0 not covered, 2 a gap of
// a styled cosmetic line, anything else covered. Rows are 4-byte aligned,
// as cairo's A8 surfaces want.
struct Mask {
  LONG x0 = 0, y0 = 0, width = 0, height = 0, stride = 0;
  std::vector<BYTE> bits;
  bool Empty() const { return width <= 0 || height <= 0; }
  // Sizes the mask to the box and clears it; false when the box is empty.
  bool Reset(LONG left, LONG top, LONG right, LONG bottom);
  BYTE* Row(LONG y) { return bits.data() + static_cast<size_t>(y - y0) * stride; }
  const BYTE* Row(LONG y) const { return bits.data() + static_cast<size_t>(y - y0) * stride; }
};

// The geometry of a stroke in device units.
struct StrokeStyle {
  bool cosmetic = true;
  double width = 1;
  DWORD endCap = 0;  // PS_ENDCAP_*
  DWORD join = 0;    // PS_JOIN_*
  double miterLimit = 10;
  std::vector<double> dashes;  // on, off, ...; empty: solid

  // How far the stroke may paint beyond the path's points, in pixels.
  double Reach() const { return join == PS_JOIN_MITER ? width * miterLimit / 2 : width; }
};
// The stroke of the DC's pen as the pixels show it: the dashes of a
// geometric built-in style with round or square caps take the caps within
// their length, so that the pattern shows at any width.
StrokeStyle StrokeStyleOf(const DeviceContext& dc);
// The same stroke with the pen's dashes as the pen states them, caps
// outside: what a printer's driver is handed to draw with caps of its own.
StrokeStyle NominalStrokeStyleOf(const DeviceContext& dc);

// The style of a cosmetic pen of `kind` (PS_DASH to PS_DASHDOTDOT) in style
// units, dash first: dash 6, 2; dot 1, 1; dash-dot 3, 2, 1, 2; dash-dot-dot
// 3, 1, 1, 1, 1, 1. Empty for other kinds. A device says how long a unit
// is; the display's (and so a memory DC's) is kDisplayStyleUnit pixels.
std::vector<double> CosmeticStyleUnits(DWORD kind);
constexpr double kDisplayStyleUnit = 3;

// The bounds of a path's points, rounded out, in device pixels.
void PathBounds(const PathData& path, LONG* left, LONG* top, LONG* right, LONG* bottom);

// Coverage of a path filled by `fillMode` (ALTERNATE or WINDING).
void FillCoverage(const PathData& path, int fillMode, Mask* mask);
// Coverage of a path stroked: one-pixel lines for a cosmetic style,
// cairo's stroke otherwise.
void StrokeCoverage(const PathData& path, const StrokeStyle& style, Mask* mask);

// Paints the masks within the DC's visible region: where `pen` covers a
// pixel, the pen (a gap value: `gap`, when it paints); elsewhere where
// `fill` covers it, the brush. Each through `rop2`. Either mask may be null.
void PaintMasks(DeviceContext& dc, Surface& surface, const Mask* pen, const PaintSource& penSource,
                const PaintSource& gapSource, const Mask* fill, const PaintSource& brushSource, int rop2);

// Fills and strokes a device-space path with the DC's pen and brush
// (either may be skipped) through its ROP2. FALSE only for a DC without
// a surface.
BOOL DrawDevicePath(DeviceContext& dc, const PathData& path, bool fill, bool stroke);

// Flattens Béziers into lines (about a quarter pixel from the curve).
PathData FlattenPathData(const PathData& path);

}  // namespace platform

namespace platform {

// The covered pixels of a mask as a region.
void MaskToRegion(const Mask& mask, pixman_region32_t* out);
// The pixels a path fills as a region (initialised by the call). False
// with ERROR_NOT_ENOUGH_MEMORY when the path's bounds are too large.
[[nodiscard]] bool PathRegion(const PathData& path, int fillMode, pixman_region32_t* out);
// The pixels the DC's pen paints along a path, as a region.
[[nodiscard]] bool StrokeRegion(const DeviceContext& dc, const PathData& path, pixman_region32_t* out);

}  // namespace platform

namespace platform {

// Applies a ROP3 that uses no source over the pixels of `area` (device
// coordinates) within the DC's visible region, with `brush` (null: the
// DC's brush) as the pattern. FALSE for a DC without a surface.
BOOL PatternFill(DeviceContext& dc, const pixman_region32_t& area, const BrushObject* brush, BYTE rop3);

}  // namespace platform
