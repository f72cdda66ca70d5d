// Resampling, colour conversion and the ROP3 compositor of blits.
#include "platform/gdi/bitmaps/blit_engine.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/gdi/bitmaps.h"
#include "platform/gdi/drawing/raster_ops.h"

namespace platform {
namespace {

// One axis of a transfer: for each destination index, the source range.
// An axis that takes one whole source pixel per pixel is kept as its
// first source index and direction alone (no tables to build per call).
struct AxisMap {
  bool unit = false;
  LONG base = 0, step = 1;  // unit: entry i maps to base + i * step
  LONG size = 0;
  std::vector<LONG> first;
  std::vector<LONG> end;
  std::vector<LONG> centre;

  LONG First(LONG i) const { return unit ? base + i * step : first[i]; }
  LONG End(LONG i) const { return unit ? base + i * step + 1 : end[i]; }
  LONG Centre(LONG i) const { return unit ? base + i * step : centre[i]; }
};

// Only the destination indexes [from, to) are mapped, stored from 0: a
// huge destination rectangle costs only its visible part. `tables` asks
// for the tables even where the axis is one-to-one.
void MapAxis(LONG length, double source, double sourceLength, bool mirror, LONG from, LONG to, bool tables,
             AxisMap* out) {
  AxisMap& map = *out;
  map.unit = false;
  map.size = to - from;
  // One source pixel per pixel from a whole pixel: what the sums below
  // give, without them.
  if (sourceLength == length && std::fabs(source) < (1 << 30) &&
      source == static_cast<double>(static_cast<LONG>(source))) {
    const LONG start = static_cast<LONG>(source);
    map.base = start + (mirror ? length - 1 - from : from);
    map.step = mirror ? -1 : 1;
    map.unit = true;
    if (!tables) return;
    map.first.resize(to - from);
    map.end.resize(to - from);
    map.centre.resize(to - from);
    for (LONG i = 0; i < to - from; ++i) {
      map.first[i] = map.centre[i] = map.base + i * map.step;
      map.end[i] = map.first[i] + 1;
    }
    map.unit = false;
    return;
  }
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
  // Far-off rectangles are cut to a range whose sizes cannot overflow.
  constexpr double kLimit = 1 << 29;
  const MappingState& mapping = dc.state.mapping;
  if (mapping.mapMode == MM_TEXT && mapping.graphicsMode != GM_ADVANCED) {
    // Whole units shifted by whole pixels: what the map below gives, in integers.
    const LONGLONG shiftX = LONGLONG{mapping.viewportOrg.x} - mapping.windowOrg.x;
    const LONGLONG shiftY = LONGLONG{mapping.viewportOrg.y} - mapping.windowOrg.y;
    const LONGLONG x0 = x + shiftX, y0 = y + shiftY, x1 = x0 + width, y1 = y0 + height;
    const auto within = [&](LONGLONG v) { return v >= -kLimit && v <= kLimit; };
    if (within(x0) && within(y0) && within(x1) && within(y1)) {
      *dx = static_cast<LONG>(x0), *dy = static_cast<LONG>(y0);
      *dw = static_cast<LONG>(x1 - x0), *dh = static_cast<LONG>(y1 - y0);
      return;
    }
  }
  const Matrix m = DeviceMatrix(mapping);
  double x0, y0, x1, y1;
  m.Apply(x, y, &x0, &y0);
  m.Apply(static_cast<double>(x) + width, static_cast<double>(y) + height, &x1, &y1);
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
  std::vector<DWORD>* values = nullptr;  // room for a row of source values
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
        if (!SourceValue(t.convert, t.mode, t.columns.First(col), t.columns.End(col), t.columns.Centre(col),
                         t.rows.First(line), t.rows.End(line), t.rows.Centre(line), &s))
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
  for (LONG i = 0; i < n; ++i) d[i] = ApplyRop3(rop, p, s ? s[i] : 0, d[i]) & kColourBits;
}

// A box of a 32-bit surface set to one value in one call: pixman's fill
// uses the widest stores the machine has, and a page is cleared without a
// call a row.
void FillBox(Surface& surface, const pixman_box32_t& box, DWORD value) {
  const int rows = box.y2 - box.y1;
  // The box's top row in memory (the bottom one of a bottom-up surface).
  const int top = surface.BottomUp() ? surface.Height() - box.y2 : box.y1;
  if (pixman_fill(reinterpret_cast<uint32_t*>(surface.Bits()), static_cast<int>(surface.Stride() / 4), 32, box.x1, top,
                  box.x2 - box.x1, rows, value))
    return;
  for (LONG py = box.y1; py < box.y2; ++py) {
    DWORD* d = reinterpret_cast<DWORD*>(surface.Row(py));
    std::fill(d + box.x1, d + box.x2, value);
  }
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
    if (map.unit) return true;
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
  const AxisMap& columns = t.columns;
  const LONG width = t.request.source->Width();
  const auto inside = [&](LONG i) { return columns.Centre(i) >= 0 && columns.Centre(i) < width; };
  LONG a = 0, b = columns.size;
  if (columns.unit && columns.step == 1) {
    a = std::clamp(-columns.base, LONG{0}, b);
    b = std::clamp(width - columns.base, a, b);
  }
  while (a < b && !inside(a)) ++a;
  while (b > a && !inside(b - 1)) --b;
  *from = a;
  *to = b;
}

// Whether columns [from, to) map to consecutive source columns.
bool Consecutive(const AxisMap& columns, LONG from, LONG to) {
  if (columns.unit) return columns.step == 1;
  return to > from && columns.centre[to - 1] - columns.centre[from] == to - from - 1;
}

// The source values of columns [from, to) of source row `y`, as the
// converter gives them, in `out`; or a pointer into the source itself
// when its pixels are already the values.
const DWORD* SourceRow(const Transfer& t, LONG y, LONG from, LONG to, std::vector<DWORD>* out) {
  const BlitSource& source = *t.request.source;
  const AxisMap& columns = t.columns;
  const LONG n = to - from;
  out->resize(static_cast<size_t>(n));
  DWORD* values = out->data();
  if (source.dib) {
    const DWORD* line = source.dib->pixels.data() + static_cast<size_t>(y) * source.dib->width;
    // Centres step by the floor or the ceiling of one scale, so a run
    // that rises by n - 1 over n columns is the identity.
    if (n > 0 && Consecutive(columns, from, to)) return line + columns.Centre(from);
    for (LONG i = 0; i < n; ++i) values[i] = line[columns.Centre(from + i)];
    return values;
  }
  if (source.monoDib) {
    const MonoDibRows& mono = *source.monoDib;
    const BYTE* bits = mono.Row(y);
    for (LONG i = 0; i < n; ++i) {
      const LONG x = columns.Centre(from + i);
      values[i] = mono.colours[(bits[x >> 3] >> (7 - (x & 7))) & 1] & kColourBits;
    }
    return values;
  }
  const Surface& from32 = *source.surface;
  if (from32.BitsPerPixel() == 32) {
    const DWORD* line = reinterpret_cast<const DWORD*>(from32.Row(y));
    for (LONG i = 0; i < n; ++i) values[i] = line[columns.Centre(from + i)] & kColourBits;
    return values;
  }
  const BYTE* bits = from32.Row(y);
  for (LONG i = 0; i < n; ++i) {
    const LONG x = columns.Centre(from + i);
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

// For each count n below 8, eight lanes: all ones from lane n on (the
// pixels a partial group keeps).
struct KeptLanes {
  DWORD lanes[8][8];
  constexpr KeptLanes() : lanes() {
    for (int n = 0; n < 8; ++n)
      for (int i = 0; i < 8; ++i) lanes[n][i] = i >= n ? 0xFFFFFFFF : 0;
  }
};
constexpr KeptLanes kKeptLanes;

// `n` pixels of one-bit source at bit `x` as colour values (`c` masked to
// the colour bits), combined with `d` by `combine`, a source byte at a
// time through its lanes: eight pixels where the compiler can use vector
// lanes, fewer at either end of the row. Where the eight values from the
// last pixels on lie before `limit` (the end of the surface's memory) the
// last group is done eight wide as well, the pixels beyond the row's end
// written back as they were; null `limit`: never.
template <typename Combine>
inline void CombineMonoPixels(const BYTE* bits, LONG x, const DWORD c[2], DWORD* d, LONG n, const DWORD* limit,
                              Combine combine) {
  const BYTE* byte = bits + (x >> 3);
  if (const LONG skip = x & 7; skip != 0) {
    const DWORD* lane = kBitLanes.lanes[*byte++] + skip;
    const LONG take = std::min<LONG>(8 - skip, n);
    for (LONG k = 0; k < take; ++k) d[k] = combine(d[k], (c[1] & lane[k]) | (c[0] & ~lane[k]));
    d += take, n -= take;
  }
  for (; n >= 8; d += 8, n -= 8) {
    const DWORD* lane = kBitLanes.lanes[*byte++];
    for (int k = 0; k < 8; ++k) d[k] = combine(d[k], (c[1] & lane[k]) | (c[0] & ~lane[k]));
  }
  if (n <= 0) return;
  const DWORD* lane = kBitLanes.lanes[*byte];
  if (limit != nullptr && limit - d >= 8) {
    const DWORD* kept = kKeptLanes.lanes[n];
    for (int k = 0; k < 8; ++k) {
      const DWORD value = combine(d[k], (c[1] & lane[k]) | (c[0] & ~lane[k]));
      d[k] = (value & ~kept[k]) | (d[k] & kept[k]);
    }
    return;
  }
  for (LONG k = 0; k < n; ++k) d[k] = combine(d[k], (c[1] & lane[k]) | (c[0] & ~lane[k]));
}

// The glyph ROPs' combinations of a destination value and a source colour.
struct CopySource {
  DWORD operator()(DWORD, DWORD s) const { return s; }
};
struct AndSource {
  DWORD operator()(DWORD d, DWORD s) const { return d & s; }
};
struct OrSource {
  DWORD operator()(DWORD d, DWORD s) const { return (d | s) & kColourBits; }
};

// Runs `draw` with the combination of a glyph ROP; false for other ROPs.
template <typename Draw>
bool WithMonoCombine(BYTE rop, Draw draw) {
  switch (rop) {
    case 0xCC:  // SRCCOPY
      draw(CopySource());
      return true;
    case 0x88:  // SRCAND
      draw(AndSource());
      return true;
    case 0xEE:  // SRCPAINT
      draw(OrSource());
      return true;
    default:
      return false;
  }
}

// One row of a 32-bit surface combined with `n` pixels of a one-bit row
// starting at bit `x`, for the ROPs glyphs are drawn with; false for
// other ROPs. No branch depends on the bits: glyph ink is as good as
// random to a branch predictor.
bool CombineMonoRow(BYTE rop, const BYTE* bits, LONG x, const DWORD colours[2], DWORD* d, LONG n) {
  const DWORD c[2] = {colours[0] & kColourBits, colours[1] & kColourBits};
  return WithMonoCombine(rop, [&](auto combine) { CombineMonoPixels(bits, x, c, d, n, nullptr, combine); });
}

// Columns [from, to) of a box drawn from a one-bit DIB's own rows one
// source pixel a pixel both ways (glyphs): the rows of source and surface
// walked by their strides, the ROP chosen once for the box. False when
// the transfer is not of that kind or its ROP has no loop here.
bool CombineMonoBox(const Transfer& t, const pixman_box32_t& box, LONG from, LONG to) {
  const BlitRequest& r = t.request;
  const MonoDibRows& mono = *r.source->monoDib;
  const AxisMap& rows = t.rows;
  if (!rows.unit || rows.step != 1 || !t.columns.unit || t.columns.step != 1) return false;
  // Surface row py takes source row py - shift; only those inside the DIB.
  const LONG shift = r.y + t.firstRow - rows.base;
  const LONG top = std::max<LONG>(box.y1, shift), bottom = std::min<LONG>(box.y2, shift + mono.height);
  const LONG x0 = r.x + t.firstColumn + from, column = t.columns.Centre(from), n = to - from;
  const DWORD c[2] = {mono.colours[0] & kColourBits, mono.colours[1] & kColourBits};
  return WithMonoCombine(r.rop, [&](auto combine) {
    if (top >= bottom) return;
    const BYTE* firstBits = mono.Row(top - shift);
    const ptrdiff_t bitsStep = mono.topDown ? ptrdiff_t{mono.stride} : -ptrdiff_t{mono.stride};
    BYTE* firstRow = t.surface.Row(top);
    const DWORD* end = reinterpret_cast<const DWORD*>(t.surface.Bits() + t.surface.ByteSize());
    const ptrdiff_t rowStep = t.surface.BottomUp() ? -ptrdiff_t{t.surface.Stride()} : ptrdiff_t{t.surface.Stride()};
    for (LONG i = 0; i < bottom - top; ++i)
      CombineMonoPixels(firstBits + i * bitsStep, column, c, reinterpret_cast<DWORD*>(firstRow + i * rowStep) + x0, n,
                        end, combine);
  });
}

// The boxes of small transfers (a glyph's) lie on rows that are seldom in
// the cache (the page is far larger); asking for all of them first lets
// the misses overlap instead of stalling row after row.
constexpr LONG kPrefetchedRows = 128;

void PrefetchRows(Surface& surface, const pixman_box32_t& box, LONG x0, LONG n) {
  if (box.y2 - box.y1 > kPrefetchedRows) return;
  for (LONG py = box.y1; py < box.y2; ++py) {
    const DWORD* d = reinterpret_cast<const DWORD*>(surface.Row(py)) + x0;
    __builtin_prefetch(d, 1);
    __builtin_prefetch(d + n - 1, 1);
  }
}

// A box done a row at a time (RowsApply holds).
void CombineBox(const Transfer& t, const pixman_box32_t& box) {
  const BlitRequest& r = t.request;
  const bool usesSource = Rop3UsesSource(r.rop);
  if (usesSource && !r.source) return;
  if (Rop3UsesPattern(r.rop) && t.pattern.none) return;
  const DWORD p = Rop3UsesPattern(r.rop) ? t.pattern.value : 0;
  if (!usesSource && !Rop3UsesDest(r.rop)) {
    FillBox(t.surface, box, ApplyRop3(r.rop, p, 0, 0) & kColourBits);
    return;
  }
  LONG from = box.x1 - r.x - t.firstColumn, to = box.x2 - r.x - t.firstColumn;
  if (usesSource) {
    LONG inFrom, inTo;
    SourceColumns(t, &inFrom, &inTo);
    from = std::max(from, inFrom), to = std::min(to, inTo);
    if (to <= from) return;
  }
  const LONG x0 = r.x + t.firstColumn + from;
  PrefetchRows(t.surface, box, x0, to - from);
  const MonoDibRows* mono = usesSource ? r.source->monoDib : nullptr;
  if (mono && CombineMonoBox(t, box, from, to)) return;
  const bool monoRows = mono && Consecutive(t.columns, from, to);
  for (LONG py = box.y1; py < box.y2; ++py) {
    DWORD* d = reinterpret_cast<DWORD*>(t.surface.Row(py)) + x0;
    const DWORD* s = nullptr;
    if (usesSource) {
      const LONG y = t.rows.Centre(py - r.y - t.firstRow);
      if (y < 0 || y >= r.source->Height()) continue;
      if (monoRows && CombineMonoRow(r.rop, mono->Row(y), t.columns.Centre(from), mono->colours, d, to - from))
        continue;
      s = SourceRow(t, y, from, to, t.values);
    }
    CombineRow(r.rop, p, s, d, to - from);
  }
}

// The boxes of a device rectangle that a DC lets a transfer draw: when
// the DC has no clip region, or one of a single rectangle, the rectangle
// cut to the surface and the clip, found without building a region
// (unless `region` asks for one); else the clip region's boxes inside it.
class VisibleBoxes {
 public:
  VisibleBoxes(DeviceContext& dc, const Surface& surface, LONG x, LONG y, LONG width, LONG height, bool region) {
    pixman_region32_t* clip = dc.state.clip ? &dc.state.clip->region : nullptr;
    const int clipBoxes = clip ? pixman_region32_n_rects(clip) : 1;
    if (!region && clipBoxes <= 1) {
      LONGLONG left = 0, top = 0, right = surface.Width(), bottom = surface.Height();
      if (clip) {
        const pixman_box32_t* only = pixman_region32_extents(clip);
        left = std::max<LONGLONG>(left, only->x1), top = std::max<LONGLONG>(top, only->y1);
        right = std::min<LONGLONG>(right, only->x2), bottom = std::min<LONGLONG>(bottom, only->y2);
      }
      left = std::max<LONGLONG>(left, x), top = std::max<LONGLONG>(top, y);
      right = std::min<LONGLONG>(right, LONGLONG{x} + width), bottom = std::min<LONGLONG>(bottom, LONGLONG{y} + height);
      count_ = clipBoxes == 1 && left < right && top < bottom ? 1 : 0;
      if (count_ == 1)
        single_ = pixman_box32_t{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right),
                                 static_cast<int32_t>(bottom)};
      boxes_ = &single_;
      return;
    }
    region_ = true;
    dc.VisibleRegion(&visible_);
    pixman_region32_intersect_rect(&visible_, &visible_, x, y, static_cast<unsigned>(width),
                                   static_cast<unsigned>(height));
    boxes_ = pixman_region32_rectangles(&visible_, &count_);
    single_ = *pixman_region32_extents(&visible_);
  }
  ~VisibleBoxes() {
    if (region_) pixman_region32_fini(&visible_);
  }
  VisibleBoxes(const VisibleBoxes&) = delete;
  VisibleBoxes& operator=(const VisibleBoxes&) = delete;

  int Count() const { return count_; }
  const pixman_box32_t* Boxes() const { return boxes_; }
  // The box around them all.
  const pixman_box32_t& Extents() const { return single_; }

 private:
  bool region_ = false;
  pixman_region32_t visible_;
  pixman_box32_t single_{0, 0, 0, 0};
  const pixman_box32_t* boxes_ = nullptr;
  int count_ = 0;
};

// The maps and the row of values keep their storage from one transfer to
// the next. Reached through a call, which the compiler cannot repeat at
// every use (each finding of thread storage in a shared library is a call
// itself).
struct Scratch {
  AxisMap columns, rows;
  std::vector<DWORD> values;
};
[[gnu::noinline]] Scratch& ThreadScratch() {
  __attribute__((tls_model("initial-exec"))) thread_local Scratch scratch;
  return scratch;
}

BOOL Run(const BlitRequest& r, bool perPixel) {
  DeviceContext& dc = *r.dest;
  if (PrinterDriverDevice* device = dc.Device()) return device->Blit(r);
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

  // The per-pixel rule finds its boxes through a region: tests compare.
  const VisibleBoxes visible(dc, *surface, x, y, w, h, perPixel);
  const int count = visible.Count();
  const pixman_box32_t* rects = visible.Boxes();
  if (count == 0) return TRUE;
  const bool usesSource = Rop3UsesSource(r.rop) || (r.mask && Rop3UsesSource(r.backgroundRop));
  const bool usesPattern = Rop3UsesPattern(r.rop) || (r.mask && Rop3UsesPattern(r.backgroundRop));
  const PaintSource pattern =
      usesPattern ? (r.brush ? BrushSourceOf(dc, *r.brush, *surface) : BrushSource(dc, *surface)) : PaintSource();
  Scratch& scratch = ThreadScratch();
  AxisMap& columns = scratch.columns;
  AxisMap& rows = scratch.rows;
  const pixman_box32_t& extents = visible.Extents();
  const LONG firstColumn = extents.x1 - x, firstRow = extents.y1 - y;
  if (usesSource && r.source) {
    MapAxis(w, sx, sw, mirrorX, firstColumn, extents.x2 - x, perPixel, &columns);
    MapAxis(h, sy, sh, mirrorY, firstRow, extents.y2 - y, perPixel, &rows);
  }
  static const BlitSource kNoSource;
  Converter convert{r.source ? *r.source : kNoSource, *surface};
  convert.text = SurfaceValueOfColor(*surface, dc.state.textColor);
  convert.back = SurfaceValueOfColor(*surface, dc.state.bkColor);
  convert.backPixel = PixelOfColor(convert.source.background & 0xFFFFFF);
  BlitRequest normal = r;
  normal.x = x, normal.y = y;
  const Transfer t{
      normal, *surface, pattern, columns, rows, firstColumn, firstRow, convert, dc.state.stretchMode, &scratch.values};
  const bool whole = !perPixel && RowsApply(t);
  for (int i = 0; i < count; ++i) (whole ? CombineBox : CompositeBox)(t, rects[i]);
  return TRUE;
}

}  // namespace

BOOL RunBlit(const BlitRequest& request) { return Run(request, false); }

BOOL RunBlitPerPixel(const BlitRequest& request) { return Run(request, true); }

BOOL PatternFill(DeviceContext& dc, const pixman_region32_t& area, const BrushObject* brush, BYTE rop3) {
  if (PrinterDriverDevice* device = dc.Device()) return device->FillArea(dc, area, brush, rop3);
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
