// Resampling, colour conversion and the ROP3 compositor of blits.
#include "platform/gdi/blit_engine.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/gdi/bitmaps.h"
#include "platform/gdi/raster_ops.h"

namespace platform {
namespace {

// One axis of a transfer: for each destination index, the source range.
struct AxisMap {
  std::vector<LONG> first;
  std::vector<LONG> end;
  std::vector<LONG> centre;
};

// Only the destination indexes [from, to) are mapped, stored from 0: a
// huge destination rectangle costs only its visible part.
AxisMap MapAxis(LONG length, double source, double sourceLength, bool mirror, LONG from, LONG to) {
  AxisMap map;
  map.first.resize(to - from);
  map.end.resize(to - from);
  map.centre.resize(to - from);
  const double scale = sourceLength / length;
  for (LONG i = from; i < to; ++i) {
    const LONG j = mirror ? length - 1 - i : i;
    LONG a = static_cast<LONG>(std::floor(source + j * scale + 1e-9));
    LONG b = static_cast<LONG>(std::floor(source + (j + 1) * scale + 1e-9));
    const LONG c = static_cast<LONG>(std::floor(source + (j + 0.5) * scale));
    if (b <= a) a = c, b = c + 1;
    map.first[i - from] = a;
    map.end[i - from] = b;
    map.centre[i - from] = c;
  }
  return map;
}

// Converts source pixels to destination values by the colour rules.
struct Converter {
  const BlitSource& source;
  const Surface& dest;
  DWORD text = 0, back = 0;  // destination values of the DC's colours
  DWORD backPixel = 0;       // the background colour as a 32-bit pixel

  bool Defined(LONG x, LONG y) const {
    if (x < 0 || y < 0 || x >= source.Width() || y >= source.Height()) return false;
    if (source.dib && !source.dib->defined.empty())
      return source.dib->defined[static_cast<size_t>(y) * source.dib->width + x] != 0;
    return true;
  }
  // The source pixel's colour as 0x00RRGGBB (for averaging).
  DWORD Colour(LONG x, LONG y) const {
    if (source.dib) return source.dib->pixels[static_cast<size_t>(y) * source.dib->width + x];
    const DWORD v = source.surface->Get(x, y);
    if (source.surface->BitsPerPixel() == 32) return v;
    return PixelOfColor(source.surface->palette[v & 1]);
  }
  DWORD Value(LONG x, LONG y) const {
    if (source.dib) return SurfaceValueOfColor(dest, ColorOfPixel(Colour(x, y)));
    const DWORD v = source.surface->Get(x, y);
    const bool monoSource = source.surface->BitsPerPixel() == 1;
    const bool monoDest = dest.BitsPerPixel() == 1;
    if (monoSource && monoDest) return v;
    if (monoSource) return (v & 1) ? back : text;
    if (monoDest) return v == backPixel ? 0xFFFFFFFF : 0;
    return v;
  }
};

bool SourceValue(const Converter& c, int mode, LONG x0, LONG x1, LONG xc, LONG y0, LONG y1, LONG yc, DWORD* out) {
  const bool shrinking = x1 - x0 > 1 || y1 - y0 > 1;
  if (!shrinking || mode == COLORONCOLOR) {
    if (!c.Defined(xc, yc)) return false;
    *out = c.Value(xc, yc);
    return true;
  }
  if (mode == HALFTONE) {
    DWORD r = 0, g = 0, b = 0, n = 0;
    for (LONG y = y0; y < y1; ++y)
      for (LONG x = x0; x < x1; ++x) {
        if (!c.Defined(x, y)) continue;
        const DWORD p = c.Colour(x, y);
        r += (p >> 16) & 0xFF, g += (p >> 8) & 0xFF, b += p & 0xFF, ++n;
      }
    if (n == 0) return false;
    *out = SurfaceValueOfColor(c.dest, RGB((r + n / 2) / n, (g + n / 2) / n, (b + n / 2) / n));
    return true;
  }
  // Black on white keeps black (AND), white on black keeps white (OR).
  const bool keepBlack = mode == BLACKONWHITE;
  DWORD value = keepBlack ? 0xFFFFFFFF : 0;
  bool any = false;
  for (LONG y = y0; y < y1; ++y)
    for (LONG x = x0; x < x1; ++x) {
      if (!c.Defined(x, y)) continue;
      const DWORD v = c.Value(x, y);
      value = keepBlack ? value & v : value | v;
      any = true;
    }
  *out = value;
  return any;
}

}  // namespace

void DeviceRectangle(const DeviceContext& dc, int x, int y, int width, int height, LONG* dx, LONG* dy, LONG* dw,
                     LONG* dh) {
  const Matrix m = DeviceMatrix(dc.state.mapping);
  double x0, y0, x1, y1;
  m.Apply(x, y, &x0, &y0);
  m.Apply(static_cast<double>(x) + width, static_cast<double>(y) + height, &x1, &y1);
  // Far-off rectangles are cut to a range whose sizes cannot overflow.
  constexpr double kLimit = 1 << 29;
  const auto device = [&](double v) { return static_cast<LONG>(std::lround(std::clamp(v, -kLimit, kLimit))); };
  *dx = device(x0);
  *dy = device(y0);
  *dw = device(x1) - *dx;
  *dh = device(y1) - *dy;
}

BOOL RunBlit(const BlitRequest& r) {
  DeviceContext& dc = *r.dest;
  Surface* surface = dc.Target();
  if (surface == nullptr) return FALSE;
  LONG x = r.x, y = r.y, w = r.width, h = r.height;
  double sx = r.xSource, sy = r.ySource, sw = r.widthSource, sh = r.heightSource;
  bool mirrorX = false, mirrorY = false;
  if (w < 0) x += w, w = -w, mirrorX = !mirrorX;
  if (h < 0) y += h, h = -h, mirrorY = !mirrorY;
  if (sw < 0) sx += sw, sw = -sw, mirrorX = !mirrorX;
  if (sh < 0) sy += sh, sh = -sh, mirrorY = !mirrorY;
  if (w == 0 || h == 0 || (r.source && (sw == 0 || sh == 0))) return TRUE;

  pixman_region32_t visible;
  dc.VisibleRegion(&visible);
  pixman_region32_intersect_rect(&visible, &visible, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h));
  int count = 0;
  const pixman_box32_t* rects = pixman_region32_rectangles(&visible, &count);
  if (count == 0) {
    pixman_region32_fini(&visible);
    return TRUE;
  }
  const bool usesSource = Rop3UsesSource(r.rop) || (r.mask && Rop3UsesSource(r.backgroundRop));
  const bool usesPattern = Rop3UsesPattern(r.rop) || (r.mask && Rop3UsesPattern(r.backgroundRop));
  const PaintSource pattern =
      usesPattern ? (r.brush ? BrushSourceOf(dc, *r.brush, *surface) : BrushSource(dc, *surface)) : PaintSource();
  AxisMap columns, rows;
  const pixman_box32_t* extents = pixman_region32_extents(&visible);
  const LONG firstColumn = extents->x1 - x, firstRow = extents->y1 - y;
  if (usesSource && r.source) {
    columns = MapAxis(w, sx, sw, mirrorX, firstColumn, extents->x2 - x);
    rows = MapAxis(h, sy, sh, mirrorY, firstRow, extents->y2 - y);
  }
  static const BlitSource kNoSource;
  Converter convert{r.source ? *r.source : kNoSource, *surface};
  convert.text = SurfaceValueOfColor(*surface, dc.state.textColor);
  convert.back = SurfaceValueOfColor(*surface, dc.state.bkColor);
  convert.backPixel = PixelOfColor(convert.source.background & 0xFFFFFF);
  const int mode = dc.state.stretchMode;
  const bool deep = surface->BitsPerPixel() == 32;
  for (int i = 0; i < count; ++i) {
    const pixman_box32_t& box = rects[i];
    for (LONG py = box.y1; py < box.y2; ++py) {
      DWORD* pixels = deep ? reinterpret_cast<DWORD*>(surface->Row(py)) : nullptr;
      const LONG row = py - y;
      for (LONG px = box.x1; px < box.x2; ++px) {
        BYTE rop = r.rop;
        if (r.mask) {
          const LONG mx = r.xMask + (px - x), my = r.yMask + row;
          const bool fore =
              mx >= 0 && my >= 0 && mx < r.mask->Width() && my < r.mask->Height() && (r.mask->Get(mx, my) & 1);
          if (!fore) rop = r.backgroundRop;
        }
        DWORD s = 0, p = 0;
        if (Rop3UsesSource(rop)) {
          if (!r.source) continue;
          const LONG col = px - x - firstColumn, line = row - firstRow;
          if (!SourceValue(convert, mode, columns.first[col], columns.end[col], columns.centre[col], rows.first[line],
                           rows.end[line], rows.centre[line], &s))
            continue;
        }
        if (Rop3UsesPattern(rop)) {
          if (pattern.none) continue;
          (void)pattern.At(px, py, &p);
        }
        const DWORD d = deep ? pixels[px] & 0xFFFFFF : surface->Get(px, py);
        const DWORD result = ApplyRop3(rop, p, s, d);
        if (deep)
          pixels[px] = result & 0xFFFFFF;
        else
          surface->Put(px, py, result);
      }
    }
  }
  pixman_region32_fini(&visible);
  return TRUE;
}

BOOL PatternFill(DeviceContext& dc, const pixman_region32_t& area, const BrushObject* brush, BYTE rop3) {
  Surface* surface = dc.Target();
  if (surface == nullptr) return FALSE;
  pixman_region32_t visible;
  dc.VisibleRegion(&visible);
  pixman_region32_intersect(&visible, &visible, const_cast<pixman_region32_t*>(&area));
  const PaintSource pattern = brush ? BrushSourceOf(dc, *brush, *surface) : BrushSource(dc, *surface);
  int count = 0;
  const pixman_box32_t* rects = pixman_region32_rectangles(&visible, &count);
  const bool needsPattern = Rop3UsesPattern(rop3);
  for (int i = 0; i < count && !(needsPattern && pattern.none); ++i)
    for (LONG py = rects[i].y1; py < rects[i].y2; ++py)
      for (LONG px = rects[i].x1; px < rects[i].x2; ++px) {
        DWORD p = 0;
        if (needsPattern) (void)pattern.At(px, py, &p);
        surface->Put(px, py, ApplyRop3(rop3, p, 0, surface->Get(px, py)));
      }
  pixman_region32_fini(&visible);
  return TRUE;
}

}  // namespace platform
