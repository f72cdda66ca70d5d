// Resampling, colour conversion and the ROP3 compositor of blits.
#include "platform/gdi/blit_engine.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/ddi/printer_device.h"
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
void MapAxis(LONG length, double source, double sourceLength, bool mirror, LONG from, LONG to, AxisMap* out) {
  AxisMap& map = *out;
  map.first.resize(to - from);
  map.end.resize(to - from);
  map.centre.resize(to - from);
  const double scale = sourceLength / length;
  // One source pixel per pixel from a whole pixel: what the sums below
  // give, without them.
  if (sourceLength == length && source == std::floor(source) && std::fabs(source) < (1 << 30)) {
    const LONG start = static_cast<LONG>(source);
    for (LONG i = from; i < to; ++i) {
      const LONG a = start + (mirror ? length - 1 - i : i);
      map.first[i - from] = map.centre[i - from] = a;
      map.end[i - from] = a + 1;
    }
    return;
  }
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
    if (source.monoDib) return source.monoDib->Pixel(x, y);
    const DWORD v = source.surface->Get(x, y);
    if (source.surface->BitsPerPixel() == 32) return v;
    return PixelOfColor(source.surface->palette[v & 1]);
  }
  DWORD Value(LONG x, LONG y) const {
    if (source.dib || source.monoDib) return SurfaceValueOfColor(dest, ColorOfPixel(Colour(x, y)));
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

namespace {

// What every pixel of one transfer shares, set up once.
struct Transfer {
  const BlitRequest& request;
  Surface& surface;
  const PaintSource& pattern;
  const AxisMap& columns;
  const AxisMap& rows;
  LONG firstColumn = 0, firstRow = 0;
  const Converter& convert;
  int mode = 0;
};

// The per-pixel compositor: any mask, pattern, stretch mode and depth.
void CompositeBox(const Transfer& t, const pixman_box32_t& box) {
  const BlitRequest& r = t.request;
  Surface* surface = &t.surface;
  const bool deep = surface->BitsPerPixel() == 32;
  for (LONG py = box.y1; py < box.y2; ++py) {
    DWORD* pixels = deep ? reinterpret_cast<DWORD*>(surface->Row(py)) : nullptr;
    const LONG row = py - r.y;
    for (LONG px = box.x1; px < box.x2; ++px) {
      BYTE rop = r.rop;
      if (r.mask) {
        const LONG mx = r.xMask + (px - r.x), my = r.yMask + row;
        const bool fore =
            mx >= 0 && my >= 0 && mx < r.mask->Width() && my < r.mask->Height() && (r.mask->Get(mx, my) & 1);
        if (!fore) rop = r.backgroundRop;
      }
      DWORD s = 0, p = 0;
      if (Rop3UsesSource(rop)) {
        if (!r.source) continue;
        const LONG col = px - r.x - t.firstColumn, line = row - t.firstRow;
        if (!SourceValue(t.convert, t.mode, t.columns.first[col], t.columns.end[col], t.columns.centre[col],
                         t.rows.first[line], t.rows.end[line], t.rows.centre[line], &s))
          continue;
      }
      if (Rop3UsesPattern(rop)) {
        if (t.pattern.none) continue;
        (void)t.pattern.At(px, py, &p);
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

constexpr DWORD kColourBits = 0xFFFFFF;

// One row of a 32-bit surface combined with a solid pattern `p` and
// source values `s` (null when the ROP takes none). The common ROPs get
// loops the compiler can vectorise; each gives what ApplyRop3 gives.
void CombineRow(BYTE rop, DWORD p, const DWORD* s, DWORD* d, LONG n) {
  switch (rop) {
    case 0xCC:  // SRCCOPY
      for (LONG i = 0; i < n; ++i) d[i] = s[i] & kColourBits;
      return;
    case 0x88:  // SRCAND
      for (LONG i = 0; i < n; ++i) d[i] = s[i] & d[i] & kColourBits;
      return;
    case 0xEE:  // SRCPAINT
      for (LONG i = 0; i < n; ++i) d[i] = (s[i] | d[i]) & kColourBits;
      return;
    case 0x66:  // SRCINVERT
      for (LONG i = 0; i < n; ++i) d[i] = (s[i] ^ d[i]) & kColourBits;
      return;
    case 0x5A:  // PATINVERT
      for (LONG i = 0; i < n; ++i) d[i] = (p ^ d[i]) & kColourBits;
      return;
    case 0x55:  // DSTINVERT
      for (LONG i = 0; i < n; ++i) d[i] = ~d[i] & kColourBits;
      return;
    default:
      break;
  }
  if (!Rop3UsesDest(rop) && !Rop3UsesSource(rop)) {
    // pixman's fill uses the widest stores the machine has.
    const DWORD value = ApplyRop3(rop, p, 0, 0) & kColourBits;
    if (!pixman_fill(reinterpret_cast<uint32_t*>(d), static_cast<int>(n), 32, 0, 0, static_cast<int>(n), 1, value))
      std::fill(d, d + n, value);
    return;
  }
  for (LONG i = 0; i < n; ++i) d[i] = ApplyRop3(rop, p, s ? s[i] : 0, d[i]) & kColourBits;
}

// Whether the rows of a transfer can be done whole: no mask, a 32-bit
// surface, a solid pattern, and one source pixel per destination pixel
// (no averaging) from a source whose every pixel is defined.
bool RowsApply(const Transfer& t) {
  const BlitRequest& r = t.request;
  if (r.mask || t.surface.BitsPerPixel() != 32) return false;
  if (Rop3UsesPattern(r.rop) && !t.pattern.none && !t.pattern.solid) return false;
  if (!Rop3UsesSource(r.rop) || !r.source) return true;
  if (r.source->dib && !r.source->dib->defined.empty()) return false;
  if (t.mode == COLORONCOLOR) return true;
  const auto single = [](const AxisMap& map) {
    for (size_t i = 0; i < map.first.size(); ++i)
      if (map.end[i] - map.first[i] > 1) return false;
    return true;
  };
  return single(t.columns) && single(t.rows);
}

// The mapped columns [from, to) (counted from the first visible one)
// whose source column lies inside the source; the centres are monotonic,
// so they form one run.
void SourceColumns(const Transfer& t, LONG* from, LONG* to) {
  const std::vector<LONG>& centre = t.columns.centre;
  const LONG width = t.request.source->Width();
  const auto inside = [&](size_t i) { return centre[i] >= 0 && centre[i] < width; };
  size_t a = 0, b = centre.size();
  while (a < b && !inside(a)) ++a;
  while (b > a && !inside(b - 1)) --b;
  *from = static_cast<LONG>(a);
  *to = static_cast<LONG>(b);
}

// The source values of columns [from, to) of source row `y`, as the
// converter gives them, in `out`; or a pointer into the source itself
// when its pixels are already the values.
const DWORD* SourceRow(const Transfer& t, LONG y, LONG from, LONG to, std::vector<DWORD>* out) {
  const BlitSource& source = *t.request.source;
  const LONG* centre = t.columns.centre.data();
  const LONG n = to - from;
  out->resize(static_cast<size_t>(n));
  DWORD* values = out->data();
  if (source.dib) {
    const DWORD* line = source.dib->pixels.data() + static_cast<size_t>(y) * source.dib->width;
    // Centres step by the floor or the ceiling of one scale, so a run
    // that rises by n - 1 over n columns is the identity.
    if (n > 0 && centre[to - 1] - centre[from] == n - 1) return line + centre[from];
    for (LONG i = 0; i < n; ++i) values[i] = line[centre[from + i]];
    return values;
  }
  if (source.monoDib) {
    const MonoDibRows& mono = *source.monoDib;
    const BYTE* bits = mono.Row(y);
    for (LONG i = 0; i < n; ++i) {
      const LONG x = centre[from + i];
      values[i] = mono.colours[(bits[x >> 3] >> (7 - (x & 7))) & 1] & kColourBits;
    }
    return values;
  }
  const Surface& from32 = *source.surface;
  if (from32.BitsPerPixel() == 32) {
    const DWORD* line = reinterpret_cast<const DWORD*>(from32.Row(y));
    for (LONG i = 0; i < n; ++i) values[i] = line[centre[from + i]] & kColourBits;
    return values;
  }
  const BYTE* bits = from32.Row(y);
  for (LONG i = 0; i < n; ++i) {
    const LONG x = centre[from + i];
    values[i] = (bits[x >> 3] & (0x80 >> (x & 7))) ? t.convert.back : t.convert.text;
  }
  return values;
}

// For each byte of one-bit pixels, eight lanes: all ones where the bit is
// set, the first pixel in the high bit.
struct BitLanes {
  DWORD lanes[256][8];
  constexpr BitLanes() : lanes() {
    for (int b = 0; b < 256; ++b)
      for (int i = 0; i < 8; ++i) lanes[b][i] = ((b >> (7 - i)) & 1) ? 0xFFFFFFFF : 0;
  }
};
constexpr BitLanes kBitLanes;

// `n` pixels of one-bit source at bit `x` as colour values (`c` masked to
// the colour bits), combined with `d` by `combine`: eight at a time from a
// whole source byte, where the compiler can use vector lanes.
template <typename Combine>
void CombineMonoPixels(const BYTE* bits, LONG x, const DWORD c[2], DWORD* d, LONG n, Combine combine) {
  LONG i = 0;
  for (; i < n && (x & 7) != 0; ++i, ++x) d[i] = combine(d[i], c[(bits[x >> 3] >> (7 - (x & 7))) & 1]);
  for (; i + 8 <= n; i += 8, x += 8) {
    const DWORD* lane = kBitLanes.lanes[bits[x >> 3]];
    for (int k = 0; k < 8; ++k) d[i + k] = combine(d[i + k], (c[1] & lane[k]) | (c[0] & ~lane[k]));
  }
  for (; i < n; ++i, ++x) d[i] = combine(d[i], c[(bits[x >> 3] >> (7 - (x & 7))) & 1]);
}

// One row of a 32-bit surface combined with `n` pixels of a one-bit row
// starting at bit `x`, for the ROPs glyphs are drawn with; false for
// other ROPs. No branch depends on the bits: glyph ink is as good as
// random to a branch predictor.
bool CombineMonoRow(BYTE rop, const BYTE* bits, LONG x, const DWORD colours[2], DWORD* d, LONG n) {
  const DWORD c[2] = {colours[0] & kColourBits, colours[1] & kColourBits};
  switch (rop) {
    case 0xCC:  // SRCCOPY
      CombineMonoPixels(bits, x, c, d, n, [](DWORD, DWORD s) { return s; });
      return true;
    case 0x88:  // SRCAND
      CombineMonoPixels(bits, x, c, d, n, [](DWORD dest, DWORD s) { return dest & s; });
      return true;
    case 0xEE:  // SRCPAINT
      CombineMonoPixels(bits, x, c, d, n, [](DWORD dest, DWORD s) { return (dest | s) & kColourBits; });
      return true;
    default:
      return false;
  }
}

// A box done a row at a time (RowsApply holds).
void CombineBox(const Transfer& t, const pixman_box32_t& box) {
  const BlitRequest& r = t.request;
  const bool usesSource = Rop3UsesSource(r.rop);
  if (usesSource && !r.source) return;
  if (Rop3UsesPattern(r.rop) && t.pattern.none) return;
  const DWORD p = Rop3UsesPattern(r.rop) ? t.pattern.value : 0;
  LONG from = box.x1 - r.x - t.firstColumn, to = box.x2 - r.x - t.firstColumn;
  if (usesSource) {
    LONG inFrom, inTo;
    SourceColumns(t, &inFrom, &inTo);
    from = std::max(from, inFrom), to = std::min(to, inTo);
    if (to <= from) return;
  }
  const LONG x0 = r.x + t.firstColumn + from;
  thread_local std::vector<DWORD> values;
  for (LONG py = box.y1; py < box.y2; ++py) {
    DWORD* d = reinterpret_cast<DWORD*>(t.surface.Row(py)) + x0;
    const DWORD* s = nullptr;
    if (usesSource) {
      const LONG y = t.rows.centre[py - r.y - t.firstRow];
      if (y < 0 || y >= r.source->Height()) continue;
      const MonoDibRows* mono = r.source->monoDib;
      const LONG* centre = t.columns.centre.data();
      if (mono && centre[to - 1] - centre[from] == to - from - 1 &&
          CombineMonoRow(r.rop, mono->Row(y), centre[from], mono->colours, d, to - from))
        continue;
      s = SourceRow(t, y, from, to, &values);
    }
    CombineRow(r.rop, p, s, d, to - from);
  }
}

BOOL Run(const BlitRequest& r, bool perPixel) {
  DeviceContext& dc = *r.dest;
  if (ddi::PrinterDevice* device = dc.Device()) return device->Blit(r);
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
  // The maps keep their storage from one transfer to the next.
  thread_local AxisMap columns, rows;
  const pixman_box32_t* extents = pixman_region32_extents(&visible);
  const LONG firstColumn = extents->x1 - x, firstRow = extents->y1 - y;
  if (usesSource && r.source) {
    MapAxis(w, sx, sw, mirrorX, firstColumn, extents->x2 - x, &columns);
    MapAxis(h, sy, sh, mirrorY, firstRow, extents->y2 - y, &rows);
  }
  static const BlitSource kNoSource;
  Converter convert{r.source ? *r.source : kNoSource, *surface};
  convert.text = SurfaceValueOfColor(*surface, dc.state.textColor);
  convert.back = SurfaceValueOfColor(*surface, dc.state.bkColor);
  convert.backPixel = PixelOfColor(convert.source.background & 0xFFFFFF);
  BlitRequest normal = r;
  normal.x = x, normal.y = y;
  const Transfer t{normal, *surface, pattern, columns, rows, firstColumn, firstRow, convert, dc.state.stretchMode};
  const bool whole = !perPixel && RowsApply(t);
  for (int i = 0; i < count; ++i) (whole ? CombineBox : CompositeBox)(t, rects[i]);
  pixman_region32_fini(&visible);
  return TRUE;
}

}  // namespace

BOOL RunBlit(const BlitRequest& request) { return Run(request, false); }

BOOL RunBlitPerPixel(const BlitRequest& request) { return Run(request, true); }

BOOL PatternFill(DeviceContext& dc, const pixman_region32_t& area, const BrushObject* brush, BYTE rop3) {
  if (ddi::PrinterDevice* device = dc.Device()) return device->FillArea(dc, area, brush, rop3);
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
