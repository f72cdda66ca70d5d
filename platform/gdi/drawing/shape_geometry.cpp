// Shape figures: boxes with the right and bottom edge excluded, ellipses
// and arcs as Béziers.
#include "platform/gdi/drawing/shape_geometry.h"

#include <algorithm>
#include <cmath>

#include "platform/gdi/drawing.h"

namespace platform {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct Box {
  double left, top, right, bottom;
};

// The box in the space the figure is built in: device pixels in the
// compatible mode (right and bottom excluded), logical units with a world
// transform (both edges included, as GDI does there).
Box FigureBox(const DeviceContext& dc, RECT r, bool advanced, const Matrix& m) {
  double x0 = r.left, y0 = r.top, x1 = r.right, y1 = r.bottom;
  if (!advanced) {
    m.Apply(r.left, r.top, &x0, &y0);
    m.Apply(r.right, r.bottom, &x1, &y1);
    x0 = std::round(x0), y0 = std::round(y0), x1 = std::round(x1), y1 = std::round(y1);
  }
  Box box{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
  if (!advanced) {
    box.right = std::max(box.left, box.right - 1);
    box.bottom = std::max(box.top, box.bottom - 1);
  }
  // An inside-frame pen keeps its whole width inside the box. In device
  // pixels the outline already runs through the centres of the box's edge
  // pixels, half a pixel inside the box.
  const PenObject* pen = dc.state.pen.get();
  if (pen && pen->Kind() == PS_INSIDEFRAME && pen->width > 1) {
    const double half = advanced ? pen->width / 2.0 : pen->width * std::hypot(m.m11, m.m12) / 2.0 - 0.5;
    const double inset = std::min(half, std::min(box.right - box.left, box.bottom - box.top) / 2);
    box.left += inset, box.top += inset, box.right -= inset, box.bottom -= inset;
  }
  return box;
}

// The parameter angle at which the radial through (x, y) meets the ellipse.
double RadialAngle(double cx, double cy, double rx, double ry, double x, double y) {
  return std::atan2(-(y - cy) * rx, (x - cx) * ry);
}

}  // namespace

void AppendArc(PathData* figure, double cx, double cy, double rx, double ry, double from, double sweep, bool move) {
  auto point = [&](double t, double* x, double* y) {
    *x = cx + rx * std::cos(t);
    *y = cy - ry * std::sin(t);
  };
  double x, y;
  point(from, &x, &y);
  figure->Add(x, y, move ? PT_MOVETO : PT_LINETO);
  const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (kPi / 2) - 1e-9)));
  const double step = sweep / pieces;
  const double k = 4.0 / 3.0 * std::tan(step / 4);
  for (int i = 0; i < pieces; ++i) {
    const double a = from + i * step, b = a + step;
    double ax, ay, bx, by;
    point(a, &ax, &ay);
    point(b, &bx, &by);
    figure->Add(ax - k * rx * std::sin(a), ay - k * ry * std::cos(a), PT_BEZIERTO);
    figure->Add(bx + k * rx * std::sin(b), by + k * ry * std::cos(b), PT_BEZIERTO);
    figure->Add(bx, by, PT_BEZIERTO);
  }
}

void BuildShape(const DeviceContext& dc, ShapeKind kind, RECT rect, POINT start, POINT end, SIZE corner,
                PathData* figure, POINT* arcEnd) {
  const Matrix m = DeviceMatrix(dc.state.mapping);
  const bool advanced = dc.state.mapping.graphicsMode == GM_ADVANCED;
  const Box box = FigureBox(dc, rect, advanced, m);
  const double cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
  const double rx = (box.right - box.left) / 2, ry = (box.bottom - box.top) / 2;
  switch (kind) {
    case ShapeKind::Rectangle:
      figure->Add(box.left, box.top, PT_MOVETO);
      figure->Add(box.right, box.top, PT_LINETO);
      figure->Add(box.right, box.bottom, PT_LINETO);
      figure->Add(box.left, box.bottom, PT_LINETO | PT_CLOSEFIGURE);
      break;
    case ShapeKind::Ellipse:
      AppendArc(figure, cx, cy, rx, ry, 0, 2 * kPi, true);
      figure->types.back() |= PT_CLOSEFIGURE;
      break;
    case ShapeKind::RoundRect: {
      double cw = std::fabs(static_cast<double>(corner.cx)), ch = std::fabs(static_cast<double>(corner.cy));
      if (!advanced) cw *= std::fabs(m.m11), ch *= std::fabs(m.m22);
      const double ex = std::min(cw / 2, rx), ey = std::min(ch / 2, ry);
      AppendArc(figure, box.right - ex, box.top + ey, ex, ey, 0, kPi / 2, true);
      AppendArc(figure, box.left + ex, box.top + ey, ex, ey, kPi / 2, kPi / 2, false);
      AppendArc(figure, box.left + ex, box.bottom - ey, ex, ey, kPi, kPi / 2, false);
      AppendArc(figure, box.right - ex, box.bottom - ey, ex, ey, 3 * kPi / 2, kPi / 2, false);
      figure->types.back() |= PT_CLOSEFIGURE;
      break;
    }
    default: {
      double sx = start.x, sy = start.y, ex = end.x, ey = end.y;
      if (!advanced) {
        m.Apply(start.x, start.y, &sx, &sy);
        m.Apply(end.x, end.y, &ex, &ey);
      }
      const double safeRx = std::max(rx, 1e-9), safeRy = std::max(ry, 1e-9);
      const double from = RadialAngle(cx, cy, safeRx, safeRy, sx, sy);
      const double to = RadialAngle(cx, cy, safeRx, safeRy, ex, ey);
      double sweep = to - from;
      if (dc.state.arcDirection == AD_CLOCKWISE) {
        while (sweep >= -1e-12) sweep -= 2 * kPi;
      } else {
        while (sweep <= 1e-12) sweep += 2 * kPi;
      }
      AppendArc(figure, cx, cy, rx, ry, from, sweep, true);
      // The logical end point of the arc, for ArcTo's current position.
      Matrix inverse;
      double lx = cx + rx * std::cos(from + sweep), ly = cy - ry * std::sin(from + sweep);
      if (!advanced && m.Invert(&inverse)) inverse.Apply(lx, ly, &lx, &ly);
      *arcEnd = POINT{static_cast<LONG>(std::lround(lx)), static_cast<LONG>(std::lround(ly))};
      if (kind == ShapeKind::Pie) figure->Add(cx, cy, PT_LINETO);
      if (kind == ShapeKind::Chord || kind == ShapeKind::Pie) figure->types.back() |= PT_CLOSEFIGURE;
      break;
    }
  }
  if (advanced)
    for (size_t i = 0; i < figure->Size(); ++i) m.Apply(figure->x[i], figure->y[i], &figure->x[i], &figure->y[i]);
}

}  // namespace platform
