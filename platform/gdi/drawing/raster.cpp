// Coverage masks (cairo for fills and wide strokes, Bresenham for
// one-pixel lines) and the ROP2 compositor.
#include "platform/gdi/drawing/raster.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/gdi/drawing.h"
#include "platform/gdi/drawing/raster_ops.h"
#include "platform/gdi/regions.h"
#include "platform/gdi/text_out.h"

namespace platform {
namespace {

// Vertices are pixel centres; the bias moves edges a little up and left,
// so a centre exactly on a left or top edge is inside and one on a right
// or bottom edge outside, whatever cairo does with ties.
constexpr double kEdgeBias = 1.0 / 256;
// cairo's fixed-point coordinates hold about ±8 million.
constexpr double kMaxCoordinate = 4.0e6;
// Bounds the recursion of FlattenCurve, and so its output, to 2^16 = 65536 lines for one curve.
constexpr int kMaxFlattenDepth = 16;
constexpr double kFlatness = 0.25;

// Indexed by the HS_ code, then by row; BrushSourceOf reads bit 0x80 as the leftmost column.
const BYTE kHatches[6][8] = {
    {0xFF, 0, 0, 0, 0, 0, 0, 0},
    {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},
    {0xFF, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},
};

double Clamp(double v) { return std::clamp(v, -kMaxCoordinate, kMaxCoordinate); }

// Replays the points as cairo calls. A Bézier point takes the two after it as well; one without
// two followers is drawn as a line, which keeps the reads inside the arrays.
void AppendPath(cairo_t* cr, const PathData& path) {
  const size_t n = path.Size();
  for (size_t i = 0; i < n; ++i) {
    const BYTE type = path.types[i] & ~PT_CLOSEFIGURE;
    const double x = Clamp(path.x[i]), y = Clamp(path.y[i]);
    if (type == PT_MOVETO) {
      cairo_move_to(cr, x, y);
    } else if (type == PT_BEZIERTO && i + 2 < n) {
      cairo_curve_to(cr, x, y, Clamp(path.x[i + 1]), Clamp(path.y[i + 1]), Clamp(path.x[i + 2]), Clamp(path.y[i + 2]));
      // Moves on to the curve's end point, where the close flag tested below is stored.
      i += 2;
    } else {
      cairo_line_to(cr, x, y);
    }
    if (path.types[i] & PT_CLOSEFIGURE) cairo_close_path(cr);
  }
}

// A cairo context drawing coverage into the mask.
struct MaskContext {
  // Draws into the mask's own bytes without a copy, so the mask must outlive the context and must
  // not be Reset meanwhile.
  explicit MaskContext(Mask* mask) {
    surface = cairo_image_surface_create_for_data(mask->bits.data(), CAIRO_FORMAT_A8, mask->width, mask->height,
                                                  mask->stride);
    cr = cairo_create(surface);
    // Without antialiasing the A8 bytes are 0 or 255, so cairo cannot produce the 2 that marks a
    // gap for PaintMasks.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    // Moves device coordinates to the mask's origin and onto pixel centres. With x0 = 10, a vertex
    // at 12 lands at 2.496, just left of the centre 2.5 of column 2, so that a left edge there
    // includes the pixel.
    cairo_translate(cr, 0.5 - kEdgeBias - mask->x0, 0.5 - kEdgeBias - mask->y0);
  }
  ~MaskContext() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  cairo_surface_t* surface;
  cairo_t* cr;
};

// The on/off pattern of a styled cosmetic line, continued across segments.
struct LineStyle {
  // Borrowed from the StrokeStyle, which must outlive this object.
  const std::vector<double>* dashes;
  // Even entries are drawn and odd ones are gaps, which needs a list of even length;
  // NominalStrokeStyleOf doubles odd ones.
  size_t entry = 0;
  double left = 0;
  bool On() const { return dashes->empty() || entry % 2 == 0; }
  // Called once after each pixel. With dashes 18 and 6, the eighteenth call brings left to 0 and
  // moves on to the gap, and six more return to the dash.
  void Step() {
    if (dashes->empty()) return;
    if (--left <= 0) {
      entry = (entry + 1) % dashes->size();
      left = (*dashes)[entry];
    }
  }
  // Moves on by `steps` pixels without drawing them.
  void Skip(double steps) {
    if (dashes->empty()) return;
    double period = 0;
    for (double d : *dashes) period += d;
    // Whole periods change nothing, so just the remainder is stepped: 100000 pixels of an 18 and 6
    // pattern leave 100000 mod 24 = 16 steps. The period is above zero because patterns without
    // length are cleared beforehand.
    for (long n = std::lround(std::fmod(steps, period)); n > 0; --n) Step();
  }
};

// Where one-pixel lines go: a coverage mask...
struct MaskSink {
  Mask* mask;
  LONG Left() const { return mask->x0; }
  LONG Top() const { return mask->y0; }
  LONG Right() const { return mask->x0 + mask->width; }
  LONG Bottom() const { return mask->y0 + mask->height; }
  void Plot(LONG x, LONG y, bool on) {
    if (x < Left() || y < Top() || x >= Right() || y >= Bottom()) return;
    BYTE& b = mask->Row(y)[x - mask->x0];
    // 1 marks the pen and 2 a gap. A gap does not replace a pen pixel, while the pen replaces a
    // gap, so where lines cross the result does not depend on their order.
    if (on)
      b = 1;
    else if (b == 0)
      b = 2;
  }
};

// ... or straight onto a 32-bit surface inside a rectangle (copy mode).
struct SurfaceSink {
  Surface* surface;
  // The one bound that Plot tests, so it has to lie within the surface.
  pixman_box32_t box;
  DWORD pen;
  DWORD gap;
  bool gapPaints;
  LONG Left() const { return box.x1; }
  LONG Top() const { return box.y1; }
  LONG Right() const { return box.x2; }
  LONG Bottom() const { return box.y2; }
  void Plot(LONG x, LONG y, bool on) {
    if (x < box.x1 || y < box.y1 || x >= box.x2 || y >= box.y2 || (!on && !gapPaints)) return;
    reinterpret_cast<DWORD*>(surface->Row(y))[x] = on ? pen : gap;
  }
};

// Bresenham from (x0, y0) towards (x1, y1), leaving out the last pixel.
template <typename Sink>
void CosmeticLine(Sink& sink, LONG x0, LONG y0, LONG x1, LONG y1, LineStyle* style) {
  const LONG dx = std::labs(x1 - x0), dy = std::labs(y1 - y0);
  const LONG sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  // One step per pixel of the longer axis. From (0, 0) to (4, 2) this plots (0, 0), (1, 0), (2, 1)
  // and (3, 1); a line whose ends coincide plots nothing.
  const LONG steps = std::max(dx, dy);
  LONG error = (dx > dy ? dx : -dy) / 2;
  LONG x = x0, y = y0;
  for (LONG i = 0; i < steps; ++i) {
    sink.Plot(x, y, style->On());
    style->Step();
    // Both tests below need the error as it was before this step; the first one already changes
    // it.
    const LONG e = error;
    if (e > -dx) {
      error -= dy;
      x += sx;
    }
    if (e < dy) {
      error += dx;
      y += sy;
    }
  }
}

// Cuts the segment to the rectangle in place and returns false, with the ends untouched, when no
// part is inside. From (0, 5) to (100, 5) with left 20 and right 60, t0 becomes 0.2 and t1 0.6,
// which gives x from 20 to 60.
bool ClipSegment(double* x0, double* y0, double* x1, double* y1, double left, double top, double right, double bottom) {
  // Liang-Barsky, so that a line across a huge coordinate range walks only
  // the pixels near the mask.
  double t0 = 0, t1 = 1;
  const double dx = *x1 - *x0, dy = *y1 - *y0;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {*x0 - left, right - *x0, *y0 - top, bottom - *y0};
  for (int i = 0; i < 4; ++i) {
    // The segment runs parallel to this edge, so there is no crossing to divide for; it is either
    // wholly outside or not limited by the edge.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  // The new start is held back until the new end is computed, since both are measured from the old
  // start.
  const double nx0 = *x0 + t0 * dx, ny0 = *y0 + t0 * dy;
  *x1 = *x0 + t1 * dx, *y1 = *y0 + t1 * dy;
  *x0 = nx0, *y0 = ny0;
  return true;
}

template <typename Sink>
void CosmeticSegment(Sink& sink, double ax, double ay, double bx, double by, LineStyle* style) {
  LONG x0 = std::lround(ax), y0 = std::lround(ay), x1 = std::lround(bx), y1 = std::lround(by);
  // Puts cut ends a few pixels outside the sink, so that their rounding and the pixel left out at
  // the end do not show.
  const double margin = 4;
  // Rounding cut ends can shift a line slightly, so segments with ordinary coordinates are walked
  // uncut.
  const bool far = std::fabs(ax) > 1e5 || std::fabs(ay) > 1e5 || std::fabs(bx) > 1e5 || std::fabs(by) > 1e5;
  if (far) {
    // Only the part near the pixels is walked; the style moves on by the
    // steps left out before it.
    double cx0 = ax, cy0 = ay, cx1 = bx, cy1 = by;
    if (!ClipSegment(&cx0, &cy0, &cx1, &cy1, sink.Left() - margin, sink.Top() - margin, sink.Right() + margin,
                     sink.Bottom() + margin))
      return;
    // The longer axis counts, because CosmeticLine takes one style step per pixel along it.
    const double skipped = std::max(std::fabs(cx0 - ax), std::fabs(cy0 - ay));
    style->Skip(skipped);
    x0 = std::lround(cx0), y0 = std::lround(cy0), x1 = std::lround(cx1), y1 = std::lround(cy1);
  }
  CosmeticLine(sink, x0, y0, x1, y1, style);
}

// The one-pixel lines of a path's figures, the style running on across them.
template <typename Sink>
void CosmeticStroke(const PathData& path, const StrokeStyle& style, Sink& sink) {
  const PathData flat = FlattenPathData(path);
  LineStyle lineStyle{&style.dashes};
  // Starts with the whole first dash; from the default 0, the first Step would end it after one
  // pixel.
  if (!style.dashes.empty()) lineStyle.left = style.dashes[0];
  double startX = 0, startY = 0, lastX = 0, lastY = 0;
  for (size_t i = 0; i < flat.Size(); ++i) {
    const double x = flat.x[i], y = flat.y[i];
    if ((flat.types[i] & ~PT_CLOSEFIGURE) == PT_MOVETO) {
      startX = x, startY = y;
    } else {
      // Each segment leaves out its last pixel and the next one begins there, so a shared vertex
      // is plotted once and takes one style step.
      CosmeticSegment(sink, lastX, lastY, x, y, &lineStyle);
    }
    lastX = x, lastY = y;
    if (flat.types[i] & PT_CLOSEFIGURE) {
      // When the figure already ends on its start, this has no steps and plots nothing.
      CosmeticSegment(sink, lastX, lastY, startX, startY, &lineStyle);
      lastX = startX, lastY = startY;
    }
  }
}

void FlattenCurve(double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3, int depth,
                  PathData* out) {
  // d1 and d2 are the control points' distances from the chord times its length, so the first test
  // below accepts distances adding up to one pixel. For a chord from (0, 0) to (10, 0) with
  // controls 0.5 above it, d1 + d2 = 10, and 100 <= 0.0625 * 100 * 16 = 100 passes.
  const double d1 = std::fabs((x1 - x3) * (y0 - y3) - (y1 - y3) * (x0 - x3));
  const double d2 = std::fabs((x2 - x3) * (y0 - y3) - (y2 - y3) * (x0 - x3));
  const double len2 = (x3 - x0) * (x3 - x0) + (y3 - y0) * (y3 - y0);
  const bool flat =
      (d1 + d2) * (d1 + d2) <= kFlatness * kFlatness * std::max(len2, 1e-9) * 16 ||
      (len2 < 1e-12 && std::fabs(x1 - x0) + std::fabs(y1 - y0) + std::fabs(x2 - x0) + std::fabs(y2 - y0) < kFlatness);
  if (flat || depth >= kMaxFlattenDepth) {
    // Adds the end point alone; the start is already in the output as the previous point.
    out->Add(x3, y3, PT_LINETO);
    return;
  }
  // Halves the curve by repeated midpoints; (mx, my) lies on it and joins the two halves, which
  // are flattened in drawing order.
  const double ax = (x0 + x1) / 2, ay = (y0 + y1) / 2, bx = (x1 + x2) / 2, by = (y1 + y2) / 2;
  const double cx = (x2 + x3) / 2, cy = (y2 + y3) / 2, dx = (ax + bx) / 2, dy = (ay + by) / 2;
  const double ex = (bx + cx) / 2, ey = (by + cy) / 2, mx = (dx + ex) / 2, my = (dy + ey) / 2;
  FlattenCurve(x0, y0, ax, ay, dx, dy, mx, my, depth + 1, out);
  FlattenCurve(mx, my, ex, ey, cx, cy, x3, y3, depth + 1, out);
}

DWORD PatternValue(const Surface& surface, const DeviceContext& dc, const BrushPattern& pattern, DWORD v) {
  // In a monochrome pattern set bits take the background colour and clear bits the text colour,
  // both read from the DC at the time of drawing.
  if (pattern.mono) return SurfaceValueOfColor(surface, v ? dc.state.bkColor : dc.state.textColor);
  return SurfaceValueOfColor(surface, ColorOfPixel(v));
}

// A geometric pen's width, caps, joins, miter limit and dashes.
void SetStrokeGeometry(cairo_t* cr, const StrokeStyle& style) {
  cairo_set_line_width(cr, style.width);
  cairo_set_line_cap(cr, style.endCap == PS_ENDCAP_FLAT     ? CAIRO_LINE_CAP_BUTT
                         : style.endCap == PS_ENDCAP_SQUARE ? CAIRO_LINE_CAP_SQUARE
                                                            : CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, style.join == PS_JOIN_BEVEL   ? CAIRO_LINE_JOIN_BEVEL
                          : style.join == PS_JOIN_MITER ? CAIRO_LINE_JOIN_MITER
                                                        : CAIRO_LINE_JOIN_ROUND);
  cairo_set_miter_limit(cr, style.miterLimit);
  // cairo puts the context into an error state for dashes that are all zero, which is why such a
  // list has been emptied before.
  if (!style.dashes.empty()) cairo_set_dash(cr, style.dashes.data(), static_cast<int>(style.dashes.size()), 0);
}

// A cairo source for a solid or hatched paint source of a 32-bit surface
// (values 0x00RRGGBB); false for other patterns.
bool SetCairoSource(cairo_t* cr, const PaintSource& source) {
  if (source.solid) {
    const DWORD v = source.value;
    cairo_set_source_rgb(cr, ((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0);
    return true;
  }
  // Lets any 8 x 8 source through, a pattern brush of that size as well as a hatch.
  if (source.width != 8 || source.height != 8) return false;
  cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
  if (cairo_surface_status(tile) != CAIRO_STATUS_SUCCESS) return false;
  unsigned char* data = cairo_image_surface_get_data(tile);
  const int stride = cairo_image_surface_get_stride(tile);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      // Unpainted cells become fully transparent, so the surface shows through them. With alpha at
      // 0 or 255, the premultiplied format needs no scaling of the colours.
      const size_t i = static_cast<size_t>(y) * 8 + x;
      *reinterpret_cast<uint32_t*>(data + y * stride + 4 * x) =
          source.painted[i] ? 0xFF000000u | (source.values[i] & 0xFFFFFF) : 0u;
    }
  cairo_surface_mark_dirty(tile);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
  cairo_matrix_t anchor;
  // The matrix maps surface positions to tile positions, hence the minus signs: with the origin at
  // x = 3, pixels 3 and 11 both show column 0.
  cairo_matrix_init_translate(&anchor, -source.origin.x, -source.origin.y);
  cairo_pattern_set_matrix(pattern, &anchor);
  cairo_set_source(cr, pattern);
  cairo_pattern_destroy(pattern);
  cairo_surface_destroy(tile);
  return true;
}

// Copy mode on a top-down 32-bit surface with a rectangular clip: cairo
// fills and strokes straight onto the pixels, the one-pixel lines are
// written directly. Pixels come out as the masks would give them: the
// same coverage, the pen over the brush. False when the case does not fit.
bool DrawDirect(Surface& surface, const pixman_box32_t& box, const PathData& path, int fillMode, const PaintSource& pen,
                const PaintSource& gap, const StrokeStyle& style, const PaintSource& brush) {
  // Refuses before a pixel is touched. A patterned cosmetic pen cannot go this way because
  // SurfaceSink writes one fixed value for the line.
  if (surface.BottomUp() || (!brush.none && !brush.solid && brush.width != 8) ||
      (!pen.none && !pen.solid && (style.cosmetic || pen.width != 8)))
    return false;
  cairo_surface_t* target = cairo_image_surface_create_for_data(surface.Bits(), CAIRO_FORMAT_RGB24, surface.Width(),
                                                                surface.Height(), static_cast<int>(surface.Stride()));
  cairo_t* cr = cairo_create(target);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_rectangle(cr, box.x1, box.y1, box.x2 - box.x1, box.y2 - box.y1);
  cairo_clip(cr);
  bool ok = true;
  if (!brush.none) {
    // Set before the translation, since cairo ties a pattern to the coordinates in force at this
    // call; afterwards, the tile would sit half a pixel off.
    ok = SetCairoSource(cr, brush);
    cairo_save(cr);
    cairo_translate(cr, 0.5 - kEdgeBias, 0.5 - kEdgeBias);
    cairo_set_fill_rule(cr, fillMode == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    AppendPath(cr, path);
    if (ok) cairo_fill(cr);
    // cairo_restore does not bring back the old path, and a skipped fill leaves it in place, so it
    // is cleared before the stroke adds its own.
    cairo_new_path(cr);
    cairo_restore(cr);
  }
  if (ok && !pen.none && !style.cosmetic) {
    ok = SetCairoSource(cr, pen);
    cairo_translate(cr, 0.5 - kEdgeBias, 0.5 - kEdgeBias);
    SetStrokeGeometry(cr, style);
    AppendPath(cr, path);
    if (ok) cairo_stroke(cr);
  }
  cairo_destroy(cr);
  cairo_surface_flush(target);
  cairo_surface_destroy(target);
  // Written after cairo has been flushed and released, as these lines go straight to memory and
  // have to lie over the brush.
  if (ok && !pen.none && style.cosmetic) {
    SurfaceSink sink{&surface, box, pen.value, gap.value, !gap.none};
    CosmeticStroke(path, style, sink);
  }
  return ok;
}

// Kept between calls so that their buffers are reused, one pair for each thread. The contents last
// until the next Reset on that thread.
thread_local Mask tlsPenMask;
thread_local Mask tlsFillMask;

}  // namespace

bool Mask::Reset(LONG left, LONG top, LONG right, LONG bottom) {
  x0 = left;
  y0 = top;
  width = right - left;
  height = bottom - top;
  if (width <= 0 || height <= 0) {
    width = height = 0;
    return false;
  }
  // cairo wants A8 rows in multiples of four bytes: a width of 5 gives a stride of 8.
  stride = (width + 3) & ~3;
  // Clears what the previous drawing left as well. The cast comes before the multiplication, so
  // large masks do not overflow an int.
  bits.assign(static_cast<size_t>(stride) * height, 0);
  return true;
}

PaintSource SolidSource(const Surface& surface, COLORREF colour) {
  PaintSource source;
  source.none = false;
  source.value = SurfaceValueOfColor(surface, colour);
  return source;
}

PaintSource BrushSourceOf(const DeviceContext& dc, const BrushObject& brush, const Surface& surface) {
  PaintSource source;
  const LOGBRUSH& style = brush.style;
  if (style.lbStyle == BS_NULL) return source;
  if (style.lbStyle == BS_SOLID) {
    // The stock DC brush is recognised by its address; one shared object thus paints in each DC's
    // own colour.
    const bool dcBrush = &brush == StockObjectTable().objects[DC_BRUSH].get();
    return SolidSource(surface, dcBrush ? dc.state.dcBrushColor : style.lbColor);
  }
  source.none = false;
  source.solid = false;
  source.origin = dc.state.brushOrigin;
  if (style.lbStyle == BS_HATCHED) {
    // lbHatch is unsigned, so this one comparison keeps the index within the table.
    const BYTE* rows = kHatches[style.lbHatch <= HS_DIAGCROSS ? style.lbHatch : 0];
    const DWORD fore = SurfaceValueOfColor(surface, style.lbColor);
    const DWORD back = SurfaceValueOfColor(surface, dc.state.bkColor);
    const bool opaque = dc.state.bkMode == OPAQUE;
    source.width = source.height = 8;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        const bool line = rows[y] & (0x80 >> x);
        source.values.push_back(line ? fore : back);
        // In transparent mode the spaces between the lines are stored but marked unpainted, which
        // keeps values and painted at the same index.
        source.painted.push_back(line || opaque ? 1 : 0);
      }
    return source;
  }
  const BrushPattern& pattern = brush.pattern;
  if (pattern.width <= 0 || pattern.height <= 0) return PaintSource();
  source.width = pattern.width;
  source.height = pattern.height;
  source.values.reserve(pattern.pixels.size());
  for (DWORD v : pattern.pixels) source.values.push_back(PatternValue(surface, dc, pattern, v));
  source.painted.assign(pattern.pixels.size(), 1);
  return source;
}

PaintSource BrushSource(const DeviceContext& dc, const Surface& surface) {
  return dc.state.brush ? BrushSourceOf(dc, *dc.state.brush, surface) : PaintSource();
}

PaintSource PenSource(const DeviceContext& dc, const Surface& surface) {
  const PenObject* pen = dc.state.pen.get();
  if (pen == nullptr || pen->Kind() == PS_NULL) return PaintSource();
  // A pen that carries a brush paints with that brush's colours and pattern, not with its own
  // colour.
  if (pen->brushObject) return BrushSourceOf(dc, *pen->brushObject, surface);
  const bool dcPen = pen == StockObjectTable().objects[DC_PEN].get();
  return SolidSource(surface, dcPen ? dc.state.dcPenColor : pen->colour);
}

StrokeStyle NominalStrokeStyleOf(const DeviceContext& dc) {
  StrokeStyle style;
  const PenObject* pen = dc.state.pen.get();
  if (pen == nullptr) return style;
  const Matrix m = DeviceMatrix(dc.state.mapping);
  // The pen's width is measured along x, as GDI does.
  const double scale = std::hypot(m.m11, m.m12);
  const double width = pen->width * scale;
  // A plain pen of width 0 or 1 stays one pixel wide at any scale, and a wider one becomes so when
  // it maps to less than 1.5 pixels.
  style.cosmetic = !pen->Geometric() && (pen->Kind() == PS_ALTERNATE || pen->width <= 1 || width < 1.5);
  // An inside-frame pen goes by its mapped width alone: at scale 3 a width of 1 is stroked 3
  // pixels wide, where a solid pen stays at one.
  if (pen->Kind() == PS_INSIDEFRAME || pen->Geometric()) style.cosmetic = style.cosmetic && width < 1.5;
  style.width = style.cosmetic ? 1 : std::max(width, 1.0);
  style.endCap = pen->style & PS_ENDCAP_MASK;
  style.join = pen->style & PS_JOIN_MASK;
  style.miterLimit = dc.state.miterLimit;
  const double unit = style.width;
  switch (pen->Kind()) {
    case PS_DASH:
    case PS_DOT:
    case PS_DASHDOT:
    case PS_DASHDOTDOT:
      if (style.cosmetic) {
        for (double units : CosmeticStyleUnits(pen->Kind())) style.dashes.push_back(units * kDisplayStyleUnit);
      } else {
        // Geometric dashes are three widths long, dots and gaps one.
        for (double units : CosmeticStyleUnits(pen->Kind())) style.dashes.push_back(units >= 3 ? 3 * unit : unit);
      }
      break;
    case PS_ALTERNATE:
      style.dashes = {1, 1};
      break;
    case PS_USERSTYLE:
      // Cosmetic entries count device pixels; the others are scaled by the same factor as the
      // width.
      for (DWORD entry : pen->userStyle) style.dashes.push_back(style.cosmetic ? entry : entry * scale);
      break;
    default:
      break;
  }
  // A pattern of zero length draws solid.
  double total = 0;
  for (double d : style.dashes) total += d;
  if (total <= 0) style.dashes.clear();
  // 5, 2, 3 becomes 5, 2, 3, 5, 2, 3, so that dashes and gaps swap on the second round. The copy
  // is needed because a vector must not insert a range of itself.
  if (style.dashes.size() % 2 == 1) {
    const std::vector<double> once = style.dashes;
    style.dashes.insert(style.dashes.end(), once.begin(), once.end());
  }
  return style;
}

StrokeStyle StrokeStyleOf(const DeviceContext& dc) {
  StrokeStyle style = NominalStrokeStyleOf(dc);
  const PenObject* pen = dc.state.pen.get();
  if (pen == nullptr) return style;
  // Round and square caps end every dash of a geometric pen and reach half
  // the width past both its ends, which would close the gaps of the styles
  // above: these count the caps within their dashes, so that the pattern
  // shows as it is at any width. A dash keeps a sliver of its own, since
  // cairo gives a dash of no length no caps in every case. A user's style
  // is taken as it is given.
  if (!style.cosmetic && style.endCap != PS_ENDCAP_FLAT && pen->Kind() >= PS_DASH && pen->Kind() <= PS_DASHDOTDOT) {
    constexpr double kSliver = 1.0 / 16;
    for (size_t i = 0; i + 1 < style.dashes.size(); i += 2) {
      // At width 10, a dash of 30 and gap of 10 become 20 and 20, and the caps add 5 at each end
      // to show 30 and 10 again. A dot of 10 keeps 0.0625, as the sliver limits the cut.
      const double cut = std::min(style.dashes[i] - kSliver, style.width);
      style.dashes[i] -= cut;
      style.dashes[i + 1] += cut;
    }
  }
  return style;
}

// Lengths alternate between drawn and gap. Cosmetic pens multiply them by the display unit; wide
// ones just ask whether a length is at least 3. An empty list means solid.
std::vector<double> CosmeticStyleUnits(DWORD kind) {
  switch (kind) {
    case PS_DASH:
      return {6, 2};
    case PS_DOT:
      return {1, 1};
    case PS_DASHDOT:
      return {3, 2, 1, 2};
    case PS_DASHDOTDOT:
      return {3, 1, 1, 1, 1, 1};
    default:
      return {};
  }
}

// Right and bottom are exclusive: x from 2 to 5 gives 2 and 6. Bézier control points count too, so
// the box can be larger than the curve but does not cut it.
void PathBounds(const PathData& path, LONG* left, LONG* top, LONG* right, LONG* bottom) {
  double l = 0, t = 0, r = 0, b = 0;
  for (size_t i = 0; i < path.Size(); ++i) {
    const double x = Clamp(path.x[i]), y = Clamp(path.y[i]);
    if (i == 0 || x < l) l = x;
    if (i == 0 || x > r) r = x;
    if (i == 0 || y < t) t = y;
    if (i == 0 || y > b) b = y;
  }
  *left = static_cast<LONG>(std::floor(l));
  *top = static_cast<LONG>(std::floor(t));
  *right = static_cast<LONG>(std::ceil(r)) + 1;
  *bottom = static_cast<LONG>(std::ceil(b)) + 1;
}

PathData FlattenPathData(const PathData& path) {
  PathData out;
  double lastX = 0, lastY = 0;
  const size_t n = path.Size();
  for (size_t i = 0; i < n; ++i) {
    const BYTE type = path.types[i] & ~PT_CLOSEFIGURE;
    if (type == PT_BEZIERTO && i + 2 < n) {
      FlattenCurve(lastX, lastY, path.x[i], path.y[i], path.x[i + 1], path.y[i + 1], path.x[i + 2], path.y[i + 2], 0,
                   &out);
      i += 2;
    } else {
      out.Add(path.x[i], path.y[i], type == PT_MOVETO ? PT_MOVETO : PT_LINETO);
    }
    // FlattenCurve adds at least one point, so the flag lands on the end of the curve or line just
    // added.
    if (path.types[i] & PT_CLOSEFIGURE) out.types.back() |= PT_CLOSEFIGURE;
    lastX = path.x[i];
    lastY = path.y[i];
  }
  return out;
}

void FillCoverage(const PathData& path, int fillMode, Mask* mask) {
  if (mask->Empty() || path.Size() == 0) return;
  MaskContext context(mask);
  cairo_set_fill_rule(context.cr, fillMode == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  AppendPath(context.cr, path);
  cairo_fill(context.cr);
  // Completes cairo's drawing before the mask bytes are read directly.
  cairo_surface_flush(context.surface);
}

void StrokeCoverage(const PathData& path, const StrokeStyle& style, Mask* mask) {
  if (mask->Empty() || path.Size() == 0) return;
  if (!style.cosmetic) {
    MaskContext context(mask);
    cairo_t* cr = context.cr;
    SetStrokeGeometry(cr, style);
    AppendPath(cr, path);
    cairo_stroke(cr);
    cairo_surface_flush(context.surface);
    return;
  }
  MaskSink sink{mask};
  CosmeticStroke(path, style, sink);
}

void PaintMasks(DeviceContext& dc, Surface& surface, const Mask* pen, const PaintSource& penSource,
                const PaintSource& gapSource, const Mask* fill, const PaintSource& brushSource, int rop2) {
  // One rectangle serves both masks, so when both are given they must cover the same one, as
  // DrawDevicePath arranges.
  const Mask* box = pen && !pen->Empty() ? pen : fill;
  if (box == nullptr || box->Empty()) return;
  pixman_region32_t visible;
  dc.VisibleRegion(&visible);
  pixman_region32_intersect_rect(&visible, &visible, box->x0, box->y0, static_cast<unsigned>(box->width),
                                 static_cast<unsigned>(box->height));
  int count = 0;
  const pixman_box32_t* rects = pixman_region32_rectangles(&visible, &count);
  const bool deep = surface.BitsPerPixel() == 32;
  for (int r = 0; r < count; ++r) {
    const pixman_box32_t& rect = rects[r];
    for (LONG y = rect.y1; y < rect.y2; ++y) {
      // Shifted by the mask's left edge, so the loop can index the row with the device x.
      const BYTE* penRow = pen && !pen->Empty() ? pen->Row(y) - pen->x0 : nullptr;
      const BYTE* fillRow = fill && !fill->Empty() ? fill->Row(y) - fill->x0 : nullptr;
      DWORD* pixels = deep ? reinterpret_cast<DWORD*>(surface.Row(y)) : nullptr;
      for (LONG x = rect.x1; x < rect.x2; ++x) {
        const PaintSource* source = nullptr;
        const BYTE p = penRow ? penRow[x] : 0;
        // When the background is transparent, a gap falls through to the brush test, so the fill
        // shows between the dashes.
        if (p == 2 && !gapSource.none)
          source = &gapSource;
        else if (p != 0 && p != 2)
          source = &penSource;
        else if (fillRow && fillRow[x] != 0)
          source = &brushSource;
        if (source == nullptr || source->none) continue;
        DWORD value;
        // False for an unpainted hatch cell, whose pixel then keeps its value whatever the ROP2.
        if (!source->At(x, y, &value)) continue;
        if (deep) {
          const DWORD result = rop2 == R2_COPYPEN ? value : ApplyRop2(rop2, value, pixels[x] & 0xFFFFFF);
          pixels[x] = result & 0xFFFFFF;
        } else {
          surface.Put(x, y, ApplyRop2(rop2, value, surface.Get(x, y)));
        }
      }
    }
  }
  pixman_region32_fini(&visible);
}

BOOL DrawDevicePath(DeviceContext& dc, const PathData& path, bool fill, bool stroke) {
  // A printer DC hands the whole path to its driver device; no mask or surface is involved.
  if (PrinterDriverDevice* device = dc.Device()) return device->DrawPath(dc, path, fill, stroke);
  Surface* surface = dc.Target();
  if (surface == nullptr) return FALSE;
  if (path.Size() == 0) return TRUE;
  const PaintSource penSource = stroke ? PenSource(dc, *surface) : PaintSource();
  const PaintSource brushSource = fill ? BrushSource(dc, *surface) : PaintSource();
  if (penSource.none && brushSource.none) return TRUE;
  const StrokeStyle style = StrokeStyleOf(dc);
  LONG l, t, r, b;
  PathBounds(path, &l, &t, &r, &b);
  // Pixels outside the masks are lost, so the bounds grow by the stroke's reach and a little for
  // rounding.
  const LONG grow = static_cast<LONG>(std::ceil(style.Reach())) + 2;
  pixman_region32_t visible;
  dc.VisibleRegion(&visible);
  const pixman_box32_t* extents = pixman_region32_extents(&visible);
  // Limiting the box to the visible extents ties the mask size to the clip, not to the length of
  // the path.
  const LONG left = std::max<LONG>(l - grow, extents->x1), top = std::max<LONG>(t - grow, extents->y1);
  const LONG right = std::min<LONG>(r + grow, extents->x2), bottom = std::min<LONG>(b + grow, extents->y2);
  // Copied because the extents pointer refers to the region released two lines below.
  const pixman_box32_t clipBox = *extents;
  // DrawDirect clips to a single box, so a region of several rectangles has to go through the
  // masks.
  const bool rectangular = pixman_region32_n_rects(&visible) == 1;
  pixman_region32_fini(&visible);
  if (right <= left || bottom <= top) return TRUE;
  const PaintSource gapSource = dc.state.bkMode == OPAQUE ? SolidSource(*surface, dc.state.bkColor) : PaintSource();
  if (dc.state.rop2 == R2_COPYPEN && surface->BitsPerPixel() == 32 && rectangular &&
      DrawDirect(*surface, clipBox, path, dc.state.polyFillMode, penSource, gapSource, style, brushSource))
    return TRUE;
  Mask* penMask = nullptr;
  Mask* fillMask = nullptr;
  if (!penSource.none && tlsPenMask.Reset(left, top, right, bottom)) {
    penMask = &tlsPenMask;
    StrokeCoverage(path, style, penMask);
  }
  if (!brushSource.none && tlsFillMask.Reset(left, top, right, bottom)) {
    fillMask = &tlsFillMask;
    FillCoverage(path, dc.state.polyFillMode, fillMask);
  }
  PaintMasks(dc, *surface, penMask, penSource, gapSource, fillMask, brushSource, dc.state.rop2);
  return TRUE;
}

}  // namespace platform
