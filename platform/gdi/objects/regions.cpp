// Region objects on pixman, the clip region of a DC, and regions made
// from masks and paths.
#include "platform/gdi/regions.h"

#include <algorithm>
#include <cmath>

#include "platform/base/error.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/drawing/raster.h"
#include "platform/gdi/drawing/raster_ops.h"
#include "platform/gdi/drawing/shape_geometry.h"
#include "platform/gdi/objects.h"

namespace platform {
namespace {

// Region coordinates stay well inside pixman's 32-bit boxes.
constexpr LONG kMaxRegionCoordinate = 1 << 27;
// The largest mask a path or polygon region may be rasterised in.
constexpr ULONGLONG kMaxRegionMaskBytes = ULONGLONG{1} << 28;

// Limits a coordinate to 2^27 either way, so the difference of two clamped values is at most 2^28
// and fits a LONG.
LONG ClampCoordinate(LONG v) { return std::clamp(v, -kMaxRegionCoordinate, kMaxRegionCoordinate); }

// Initialises `region`, which must hold no live data, as its old contents are not freed. Corners
// may come in any order: left 10 and right 4 give the span 4 to 10. A rectangle without width or
// height becomes an empty region.
void InitRect(pixman_region32_t* region, LONG left, LONG top, LONG right, LONG bottom) {
  left = ClampCoordinate(left), top = ClampCoordinate(top);
  right = ClampCoordinate(right), bottom = ClampCoordinate(bottom);
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  if (left == right || top == bottom) {
    // Equal edges are handled here so that pixman is not given a rectangle of zero size.
    pixman_region32_init(region);
    return;
  }
  pixman_region32_init_rect(region, left, top, static_cast<unsigned>(right - left),
                            static_cast<unsigned>(bottom - top));
}

HRGN Insert(std::shared_ptr<RegionObject> region) { return static_cast<HRGN>(InsertGdiObject(std::move(region))); }

// A mask over the path's bounds, or false when they are too large.
bool BoundedMask(const PathData& path, LONG grow, Mask* mask) {
  LONG l, t, r, b;
  PathBounds(path, &l, &t, &r, &b);
  l -= grow, t -= grow, r += grow, b += grow;
  l = ClampCoordinate(l), t = ClampCoordinate(t), r = ClampCoordinate(r), b = ClampCoordinate(b);
  // The mask takes one byte per pixel, so 16384 by 16384 just fits. Clamped sides are at most 2^28
  // each, which keeps the product within 64 bits.
  if (static_cast<ULONGLONG>(r - l) * static_cast<ULONGLONG>(b - t) > kMaxRegionMaskBytes) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  mask->Reset(l, t, r, b);
  return true;
}

// The device-space region a logical region covers on a DC (its origin
// offset; regions are not scaled).
void DeviceRegion(const DeviceContext& dc, const pixman_region32_t& logical, pixman_region32_t* out) {
  // The offset is where the logical origin lands on the device, rounded to whole pixels. The
  // caller's region is copied, not moved, and `out` must be released with pixman_region32_fini.
  double dx, dy;
  DeviceMatrix(dc.state.mapping).Apply(0, 0, &dx, &dy);
  pixman_region32_init(out);
  pixman_region32_copy(out, const_cast<pixman_region32_t*>(&logical));
  pixman_region32_translate(out, static_cast<int>(std::lround(dx)), static_cast<int>(std::lround(dy)));
}

// Replaces the DC's clip; a null region removes it.
int SetClip(DeviceContext& dc, const pixman_region32_t* region) {
  if (region == nullptr) {
    dc.state.clip.reset();
    LONG width, height;
    dc.Extent(&width, &height);
    // Without a clip the whole surface is drawable, so the answer is a simple region unless the
    // surface is empty.
    return width > 0 && height > 0 ? SIMPLEREGION : NULLREGION;
  }
  // Builds a new ClipRegion instead of changing the current one, so any other holder of the old
  // pointer keeps its region. The copy also leaves the clip independent of the caller's region.
  auto clip = std::make_shared<ClipRegion>();
  pixman_region32_copy(&clip->region, const_cast<pixman_region32_t*>(region));
  dc.state.clip = clip;
  return RegionKind(clip->region);
}

// The DC's clip, or the whole surface when there is none.
void ClipOrSurface(DeviceContext& dc, pixman_region32_t* out) {
  if (dc.state.clip) {
    pixman_region32_init(out);
    pixman_region32_copy(out, &dc.state.clip->region);
    return;
  }
  LONG width, height;
  dc.Extent(&width, &height);
  InitRect(out, 0, 0, width, height);
}

// Writes `a` combined with `b` into `dest`, which must already be initialised, and returns the
// kind of the result. An unknown mode returns ERROR and leaves `dest` alone.
int Combine(pixman_region32_t* dest, pixman_region32_t* a, pixman_region32_t* b, int mode) {
  switch (mode) {
    case RGN_AND:
      pixman_region32_intersect(dest, a, b);
      break;
    case RGN_OR:
      pixman_region32_union(dest, a, b);
      break;
    // Exclusive or is the union less the intersection: spans 0 to 10 and 5 to 15 have the union 0
    // to 15 and share 5 to 10, which leaves 0 to 5 and 10 to 15.
    case RGN_XOR: {
      pixman_region32_t both, either;
      pixman_region32_init(&both);
      pixman_region32_init(&either);
      pixman_region32_intersect(&both, a, b);
      pixman_region32_union(&either, a, b);
      pixman_region32_subtract(dest, &either, &both);
      pixman_region32_fini(&both);
      pixman_region32_fini(&either);
      break;
    }
    case RGN_DIFF:
      pixman_region32_subtract(dest, a, b);
      break;
    case RGN_COPY:
      pixman_region32_copy(dest, a);
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return ERROR;
  }
  return RegionKind(*dest);
}

// Fills a region given in logical coordinates. The moved copy leaves the caller's region as it was
// and is freed whether or not the fill succeeds. `brush` may be null and is handed on to
// PatternFill as it is.
BOOL RegionFill(HDC hdc, HRGN handle, const BrushObject* brush, BYTE rop3) {
  auto dc = LookupDc(hdc);
  auto region = LookupRegion(handle);
  if (!dc || !region) return FALSE;
  pixman_region32_t device;
  DeviceRegion(*dc, region->region, &device);
  const BOOL result = PatternFill(*dc, device, brush, rop3);
  pixman_region32_fini(&device);
  return result;
}

}  // namespace

// Turns each run of nonzero bytes in a row into a box one pixel high. Any coverage counts as
// inside, however slight. `out` is initialised here, so it must not hold live data; a mask with no
// coverage gives an empty region.
void MaskToRegion(const Mask& mask, pixman_region32_t* out) {
  std::vector<pixman_box32_t> boxes;
  for (LONG y = mask.y0; y < mask.y0 + mask.height; ++y) {
    const BYTE* row = mask.Row(y);
    LONG x = 0;
    while (x < mask.width) {
      while (x < mask.width && row[x] == 0) ++x;
      // With x0 at 10, the row 0 1 1 0 1 gives the boxes 11 to 13 and 14 to 15, right edges
      // excluded.
      const LONG start = x;
      while (x < mask.width && row[x] != 0) ++x;
      // Zeros at the end of a row leave `x` equal to `start`, and no box is added.
      if (x > start) boxes.push_back(pixman_box32_t{mask.x0 + start, y, mask.x0 + x, y + 1});
    }
  }
  // pixman joins the one-row boxes of equal spans into bands.
  pixman_region32_init_rects(out, boxes.data(), static_cast<int>(boxes.size()));
}

// Rasterises the path's interior and collects the covered pixels. On failure `out` has not been
// touched, so the caller must initialise it before anything frees it.
bool PathRegion(const PathData& path, int fillMode, pixman_region32_t* out) {
  Mask mask;
  if (!BoundedMask(path, 2, &mask)) return false;
  FillCoverage(path, fillMode, &mask);
  MaskToRegion(mask, out);
  return true;
}

bool StrokeRegion(const DeviceContext& dc, const PathData& path, pixman_region32_t* out) {
  const StrokeStyle style = StrokeStyleOf(dc);
  Mask mask;
  // The bounds are those of the bare path, so the mask must grow by how far the stroke reaches
  // beyond it, rounded up, plus two pixels. A reach of 3.2 grows it by 6 on each side.
  if (!BoundedMask(path, static_cast<LONG>(std::ceil(style.Reach())) + 2, &mask)) return false;
  StrokeCoverage(path, style, &mask);
  MaskToRegion(mask, out);
  return true;
}

}  // namespace platform

using platform::LookupDc;
using platform::LookupRegion;
using platform::RegionObject;

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  auto region = std::make_shared<RegionObject>();
  // A new RegionObject already holds an initialised region; it is released before InitRect
  // initialises the same storage again.
  pixman_region32_fini(&region->region);
  platform::InitRect(&region->region, left, top, right, bottom);
  return platform::Insert(region);
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
  if (rect == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
  platform::PathData path;
  // The half-pixel shift centres the ellipse on the pixels: for 0 to 10 the centre is 4.5 and the
  // radius 5, so it runs from -0.5 to 9.5.
  const double cx = (left + right) / 2.0 - 0.5, cy = (top + bottom) / 2.0 - 0.5;
  const double rx = std::fabs(right - left) / 2.0, ry = std::fabs(bottom - top) / 2.0;
  platform::AppendArc(&path, cx, cy, rx, ry, 0, 2 * 3.14159265358979323846, true);
  auto region = std::make_shared<RegionObject>();
  pixman_region32_fini(&region->region);
  if (!platform::PathRegion(path, ALTERNATE, &region->region)) {
    // PathRegion left the released region uninitialised, and the object is about to be destroyed;
    // an empty region gives its destructor something valid to free.
    pixman_region32_init(&region->region);
    return nullptr;
  }
  return platform::Insert(region);
}

// `points` holds the polygons one after another and `counts` the length of each. All of them go
// into one path, so the fill mode also decides how overlapping polygons combine.
HRGN CreatePolyPolygonRgn(const POINT* points, const INT* counts, int polygons, int fillMode) {
  if (points == nullptr || counts == nullptr || polygons <= 0 || (fillMode != ALTERNATE && fillMode != WINDING)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  platform::PathData path;
  size_t offset = 0;
  for (int p = 0; p < polygons; ++p) {
    // Checked before the points are read: a count below 2 would leave no line to close, and the
    // upper limit bounds the size of the path.
    if (counts[p] < 2 || counts[p] > (1 << 24)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    for (int i = 0; i < counts[p]; ++i)
      path.Add(points[offset + i].x, points[offset + i].y, i == 0 ? PT_MOVETO : PT_LINETO);
    // Closes the polygon, so the caller need not repeat its first point at the end.
    path.types.back() |= PT_CLOSEFIGURE;
    // With counts of 3 and 4, the second polygon starts at point 3.
    offset += counts[p];
  }
  auto region = std::make_shared<RegionObject>();
  pixman_region32_fini(&region->region);
  if (!platform::PathRegion(path, fillMode, &region->region)) {
    pixman_region32_init(&region->region);
    return nullptr;
  }
  return platform::Insert(region);
}

HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode) {
  const INT counts[1] = {count};
  return CreatePolyPolygonRgn(points, counts, 1, fillMode);
}

int CombineRgn(HRGN dest, HRGN source1, HRGN source2, int mode) {
  auto d = LookupRegion(dest);
  auto a = LookupRegion(source1);
  // A copy ignores the second source, which may be null or invalid; reusing the first lets the
  // check below pass.
  auto b = mode == RGN_COPY ? a : LookupRegion(source2);
  if (!d || !a || !b) return ERROR;
  // The sources may be the destination: combine into a fresh region first.
  pixman_region32_t result;
  pixman_region32_init(&result);
  const int kind = platform::Combine(&result, &a->region, &b->region, mode);
  // The destination changes only on success; after an unknown mode it keeps its old shape.
  if (kind != ERROR) pixman_region32_copy(&d->region, &result);
  pixman_region32_fini(&result);
  return kind;
}

BOOL SetRectRgn(HRGN handle, int left, int top, int right, int bottom) {
  auto region = LookupRegion(handle);
  if (!region) return FALSE;
  // The object stays the same and only its region is replaced, so the handle remains valid.
  pixman_region32_fini(&region->region);
  platform::InitRect(&region->region, left, top, right, bottom);
  return TRUE;
}

int OffsetRgn(HRGN handle, int dx, int dy) {
  auto region = LookupRegion(handle);
  if (!region) return ERROR;
  pixman_region32_translate(&region->region, dx, dy);
  return platform::RegionKind(region->region);
}

int GetRgnBox(HRGN handle, RECT* box) {
  auto region = LookupRegion(handle);
  if (!region || box == nullptr) return ERROR;
  // The extents point into the region itself and are valid only until it is changed or freed.
  const pixman_box32_t* e = pixman_region32_extents(&region->region);
  const int kind = platform::RegionKind(region->region);
  *box = kind == NULLREGION ? RECT{0, 0, 0, 0} : RECT{e->x1, e->y1, e->x2, e->y2};
  return kind;
}

BOOL PtInRegion(HRGN handle, int x, int y) {
  auto region = LookupRegion(handle);
  return region && pixman_region32_contains_point(&region->region, x, y, nullptr);
}

BOOL RectInRegion(HRGN handle, const RECT* rect) {
  auto region = LookupRegion(handle);
  if (!region || rect == nullptr) return FALSE;
  // The edges are put in order first, as pixman expects the smaller coordinate first in a box.
  pixman_box32_t box{std::min(rect->left, rect->right), std::min(rect->top, rect->bottom),
                     std::max(rect->left, rect->right), std::max(rect->top, rect->bottom)};
  // A partial overlap counts as well, not only a rectangle wholly inside.
  return pixman_region32_contains_rectangle(&region->region, &box) != PIXMAN_REGION_OUT;
}

BOOL EqualRgn(HRGN a, HRGN b) {
  auto ra = LookupRegion(a);
  auto rb = LookupRegion(b);
  if (!ra || !rb) return ERROR;
  return pixman_region32_equal(&ra->region, &rb->region) ? TRUE : FALSE;
}

BOOL FillRgn(HDC hdc, HRGN region, HBRUSH brush) {
  auto object = platform::LookupBrush(brush);
  if (!object) return FALSE;
  return platform::RegionFill(hdc, region, object.get(), platform::Rop3Index(PATCOPY));
}

BOOL PaintRgn(HDC hdc, HRGN region) {
  // The DC is looked up here just for its ROP2; RegionFill looks it up again for the fill.
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  // PaintRgn follows the ROP2 (pen P, destination D) as a ROP3 of P and D.
  static const BYTE kRop3OfRop2[16] = {0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A, 0x5F,
                                       0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA, 0xFF};
  // ROP2 codes run from 1 to 16, hence the minus one. R2_COPYPEN is 13 and picks 0xF0, the pattern
  // alone; R2_NOT is 6 and picks 0x55, the inverted destination.
  return platform::RegionFill(hdc, region, nullptr, kRop3OfRop2[dc->state.rop2 - 1]);
}

BOOL InvertRgn(HDC hdc, HRGN region) {
  return platform::RegionFill(hdc, region, nullptr, platform::Rop3Index(DSTINVERT));
}

BOOL FrameRgn(HDC hdc, HRGN handle, HBRUSH brush, int width, int height) {
  auto region = LookupRegion(handle);
  if (!region || width <= 0 || height <= 0) return FALSE;
  // The frame is the region less the region shrunk by the frame's size.
  pixman_region32_t inner, frame;
  // pixman needs initialised regions as destinations, even where the old contents are replaced.
  pixman_region32_init(&inner);
  pixman_region32_init(&frame);
  pixman_region32_copy(&inner, &region->region);
  // A pixel stays in `inner` only if the region also covers the pixels `width` to its left and
  // right. For a span 0 to 10 and a width of 2, the shifted copies are -2 to 8 and 2 to 12, which
  // leaves 2 to 8. If the span is too narrow for both sides, nothing is left and the frame is the
  // whole region.
  for (int dx : {-width, width}) {
    pixman_region32_t moved;
    pixman_region32_init(&moved);
    pixman_region32_copy(&moved, &region->region);
    pixman_region32_translate(&moved, dx, 0);
    pixman_region32_intersect(&inner, &inner, &moved);
    pixman_region32_fini(&moved);
  }
  // The same test up and down, narrowing the result of the horizontal pass.
  for (int dy : {-height, height}) {
    pixman_region32_t moved;
    pixman_region32_init(&moved);
    pixman_region32_copy(&moved, &region->region);
    pixman_region32_translate(&moved, 0, dy);
    pixman_region32_intersect(&inner, &inner, &moved);
    pixman_region32_fini(&moved);
  }
  pixman_region32_subtract(&frame, &region->region, &inner);
  auto frameRegion = std::make_shared<RegionObject>();
  pixman_region32_copy(&frameRegion->region, &frame);
  pixman_region32_fini(&inner);
  pixman_region32_fini(&frame);
  // FillRgn takes a handle, so the frame is put in the object table for the length of the call and
  // deleted again after it.
  HRGN temporary = platform::Insert(frameRegion);
  const BOOL result = FillRgn(hdc, temporary, brush);
  DeleteObject(temporary);
  return result;
}

int SelectClipRgn(HDC hdc, HRGN region) {
  auto dc = LookupDc(hdc);
  if (!dc) return ERROR;
  if (region == nullptr) return platform::SetClip(*dc, nullptr);
  auto object = LookupRegion(region);
  if (!object) return ERROR;
  // SetClip copies the region, so the caller may change or delete its own afterwards.
  return platform::SetClip(*dc, &object->region);
}

// Combines the region with the current clip, which is the left operand, so RGN_DIFF cuts the
// region out of the clip. A null region means no clip and is accepted only with RGN_COPY.
int ExtSelectClipRgn(HDC hdc, HRGN region, int mode) {
  auto dc = LookupDc(hdc);
  if (!dc) return ERROR;
  if (region == nullptr) {
    if (mode != RGN_COPY) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return ERROR;
    }
    return platform::SetClip(*dc, nullptr);
  }
  auto object = LookupRegion(region);
  if (!object) return ERROR;
  if (mode == RGN_COPY) return platform::SetClip(*dc, &object->region);
  pixman_region32_t current, result;
  // A DC without a clip starts from its whole surface; otherwise RGN_DIFF would have nothing to
  // cut from.
  platform::ClipOrSurface(*dc, &current);
  pixman_region32_init(&result);
  int kind = platform::Combine(&result, &current, &object->region, mode);
  // An unknown mode leaves the clip as it was. Both temporaries are freed below on either path.
  if (kind != ERROR) kind = platform::SetClip(*dc, &result);
  pixman_region32_fini(&current);
  pixman_region32_fini(&result);
  return kind;
}

// Returns -1 for a bad handle, 0 when the DC has no clip, leaving `region` unchanged, and 1 after
// copying the clip into it.
int GetClipRgn(HDC hdc, HRGN region) {
  auto dc = LookupDc(hdc);
  auto object = LookupRegion(region);
  if (!dc || !object) return -1;
  if (!dc->state.clip) return 0;
  pixman_region32_copy(&object->region, &dc->state.clip->region);
  return 1;
}

int GetClipBox(HDC hdc, RECT* rect) {
  auto dc = LookupDc(hdc);
  if (!dc || rect == nullptr) return ERROR;
  pixman_region32_t visible;
  dc->VisibleRegion(&visible);
  const int kind = platform::RegionKind(visible);
  const pixman_box32_t* e = pixman_region32_extents(&visible);
  // The corners are copied out before `visible` is freed, because `e` points into it.
  POINT corners[2] = {{e->x1, e->y1}, {e->x2, e->y2}};
  if (kind == NULLREGION) corners[0] = corners[1] = POINT{0, 0};
  pixman_region32_fini(&visible);
  // The mapping may flip an axis, so the smaller and larger coordinates are sorted out again after
  // the conversion.
  DPtoLP(hdc, corners, 2);
  *rect = RECT{std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y),
               std::max(corners[0].x, corners[1].x), std::max(corners[0].y, corners[1].y)};
  return kind;
}

namespace {

// Converts the rectangle to device units, wraps it in a temporary region and lets ExtSelectClipRgn
// combine it with the clip. InitRect reorders corners that the mapping has flipped.
int ClipWithRect(HDC hdc, int left, int top, int right, int bottom, int mode) {
  auto dc = LookupDc(hdc);
  if (!dc) return ERROR;
  POINT corners[2] = {{left, top}, {right, bottom}};
  LPtoDP(hdc, corners, 2);
  auto rect = std::make_shared<RegionObject>();
  pixman_region32_fini(&rect->region);
  platform::InitRect(&rect->region, corners[0].x, corners[0].y, corners[1].x, corners[1].y);
  HRGN handle = platform::Insert(rect);
  const int kind = ExtSelectClipRgn(hdc, handle, mode);
  DeleteObject(handle);
  return kind;
}

}  // namespace

int IntersectClipRect(HDC hdc, int l, int t, int r, int b) { return ClipWithRect(hdc, l, t, r, b, RGN_AND); }
int ExcludeClipRect(HDC hdc, int l, int t, int r, int b) { return ClipWithRect(hdc, l, t, r, b, RGN_DIFF); }

int OffsetClipRgn(HDC hdc, int dx, int dy) {
  auto dc = LookupDc(hdc);
  if (!dc) return ERROR;
  // With no clip there is nothing to move, and the DC stays unclipped.
  if (!dc->state.clip) return SIMPLEREGION;
  // Moves a copy and then swaps it in, so other holders of the old clip do not see it shift.
  auto moved = std::make_shared<platform::ClipRegion>(*dc->state.clip);
  pixman_region32_translate(&moved->region, dx, dy);
  dc->state.clip = moved;
  return platform::RegionKind(moved->region);
}

// The point is logical and the visible region is in device units, so the point is converted before
// the test.
BOOL PtVisible(HDC hdc, int x, int y) {
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  POINT p{x, y};
  LPtoDP(hdc, &p, 1);
  pixman_region32_t visible;
  dc->VisibleRegion(&visible);
  const BOOL inside = pixman_region32_contains_point(&visible, p.x, p.y, nullptr) ? TRUE : FALSE;
  pixman_region32_fini(&visible);
  return inside;
}

BOOL RectVisible(HDC hdc, const RECT* rect) {
  auto dc = LookupDc(hdc);
  if (!dc || rect == nullptr) return FALSE;
  POINT corners[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
  LPtoDP(hdc, corners, 2);
  // The converted corners are sorted because a flipped axis would otherwise give pixman an
  // inverted box.
  pixman_box32_t box{std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y),
                     std::max(corners[0].x, corners[1].x), std::max(corners[0].y, corners[1].y)};
  pixman_region32_t visible;
  dc->VisibleRegion(&visible);
  // Any overlap with the visible region is enough; the rectangle need not be wholly visible.
  const BOOL inside = pixman_region32_contains_rectangle(&visible, &box) != PIXMAN_REGION_OUT ? TRUE : FALSE;
  pixman_region32_fini(&visible);
  return inside;
}
