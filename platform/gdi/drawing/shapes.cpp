// Lines, curves and shapes: their figures in device coordinates, drawn at
// once or added to the open path.
#include <cmath>

#include "platform/base/error.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/drawing/raster.h"
#include "platform/gdi/drawing/shape_geometry.h"

using platform::DeviceContext;
using platform::LookupDc;
using platform::PathData;

namespace {

// The most points a call may pass.
constexpr LONGLONG kMaxPoints = 1 << 24;

// The count is taken as LONGLONG so that a DWORD count keeps its value: 0xFFFFFFFF is compared as
// 4294967295 and fails the upper limit instead of passing as -1.
bool BadPoints(const void* points, LONGLONG count, LONGLONG minimum) {
  return points == nullptr || count < minimum || count > kMaxPoints;
}

// Paths hold the converted points, so a later change of the DC's mapping does not move points
// already added.
void DevicePoint(const DeviceContext& dc, LONG x, LONG y, double* dx, double* dy) {
  platform::DeviceMatrix(dc.state.mapping).Apply(x, y, dx, dy);
}

// Appends a figure to the open path (a new figure starts with its move).
void AppendFigure(DeviceContext& dc, const PathData& figure) {
  PathData& path = dc.state.path;
  for (size_t i = 0; i < figure.Size(); ++i) {
    // A move right after a move replaces it.
    if (figure.types[i] == PT_MOVETO && path.Size() > 0 && path.types.back() == PT_MOVETO) {
      // Only the coordinates change, since the type is already PT_MOVETO. Two calls of MoveToEx in
      // a row thus leave one move in the path, at the second point.
      path.x.back() = figure.x[i];
      path.y.back() = figure.y[i];
      continue;
    }
    path.Add(figure.x[i], figure.y[i], figure.types[i]);
  }
}

// The last step of the line, curve, shape and polygon functions. With an open path nothing is
// drawn and `closed` is not looked at; a figure then closes only through PT_CLOSEFIGURE in its own
// point types.
BOOL Emit(DeviceContext& dc, const PathData& figure, bool closed) {
  if (dc.state.pathState == platform::PathState::Open) {
    AppendFigure(dc, figure);
    return TRUE;
  }
  return platform::DrawDevicePath(dc, figure, closed, true);
}

// Lines from the current position in the open path continue its figure.
void ContinueFigure(DeviceContext& dc, PathData* figure) {
  const PathData& path = dc.state.path;
  const bool open = dc.state.pathState == platform::PathState::Open;
  // The path already ends in an unfinished figure, so the new points follow its last point and
  // need no move. An empty path, a figure just closed, or drawing at once needs a move to the
  // current position first.
  if (open && path.Size() > 0 && !(path.types.back() & PT_CLOSEFIGURE)) return;
  double x, y;
  DevicePoint(dc, dc.state.current.x, dc.state.current.y, &x, &y);
  figure->Add(x, y, PT_MOVETO);
}

// Builds one figure for LineTo, Polyline, PolylineTo and each part of PolyPolyline. The current
// position is kept in logical units and is converted only when a figure starts from it.
BOOL Lines(HDC hdc, const POINT* points, DWORD count, bool fromCurrent, bool updateCurrent) {
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  // One point is enough from the current position, which is the other end of the line; otherwise
  // two are needed.
  if (BadPoints(points, count, fromCurrent ? 1 : 2)) return platform::Fail(ERROR_INVALID_PARAMETER);
  PathData figure;
  if (fromCurrent) ContinueFigure(*dc, &figure);
  for (DWORD i = 0; i < count; ++i) {
    double x, y;
    DevicePoint(*dc, points[i].x, points[i].y, &x, &y);
    figure.Add(x, y, i == 0 && !fromCurrent ? PT_MOVETO : PT_LINETO);
  }
  // This must come after ContinueFigure, which reads the old position. The index is valid because
  // BadPoints has refused a count of 0.
  if (updateCurrent) dc->state.current = points[count - 1];
  return Emit(*dc, figure, false);
}

BOOL Beziers(HDC hdc, const POINT* points, DWORD count, bool fromCurrent) {
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  // For a count of 0 this wraps to 0xFFFFFFFF, which is divisible by 3, so it is the minimum in
  // BadPoints that refuses the call.
  const DWORD curves = fromCurrent ? count : count - 1;
  // Each curve takes three points: two control points and its end. With a start point of its own,
  // 7 points make two curves and 5 are refused (4 % 3 is 1); from the current position, 6 points
  // make two.
  if (BadPoints(points, count, fromCurrent ? 3 : 4) || curves % 3 != 0) return platform::Fail(ERROR_INVALID_PARAMETER);
  PathData figure;
  if (fromCurrent) ContinueFigure(*dc, &figure);
  for (DWORD i = 0; i < count; ++i) {
    double x, y;
    DevicePoint(*dc, points[i].x, points[i].y, &x, &y);
    figure.Add(x, y, i == 0 && !fromCurrent ? PT_MOVETO : PT_BEZIERTO);
  }
  if (fromCurrent) dc->state.current = points[count - 1];
  return Emit(*dc, figure, false);
}

BOOL Shape(HDC hdc, platform::ShapeKind kind, RECT box, POINT start, POINT end, SIZE corner) {
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  PathData figure;
  POINT arcEnd{0, 0};
  platform::BuildShape(*dc, kind, box, start, end, corner, &figure, &arcEnd);
  // Chord, Pie and the full shapes count as closed when drawn at once; the two arcs stay open
  // lines.
  const bool closed = kind != platform::ShapeKind::Arc && kind != platform::ShapeKind::ArcTo;
  if (kind == platform::ShapeKind::ArcTo) {
    PathData withLine;
    ContinueFigure(*dc, &withLine);
    // The arc's first point becomes the end of a line, which joins the current position, or the
    // open figure's last point, to the start of the arc.
    for (size_t i = 0; i < figure.Size(); ++i)
      withLine.Add(figure.x[i], figure.y[i], i == 0 ? PT_LINETO : figure.types[i]);
    figure = withLine;
    // Set only after ContinueFigure has used the old position as the start of the joining line.
    dc->state.current = arcEnd;
  }
  return Emit(*dc, figure, closed);
}

}  // namespace

BOOL MoveToEx(HDC hdc, int x, int y, POINT* old) {
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  if (old) *old = dc->state.current;
  dc->state.current = POINT{x, y};
  // The move is recorded at once, because ContinueFigure adds none while the path ends in an
  // unfinished figure. Without it, a following LineTo would go on from the old figure's end.
  if (dc->state.pathState == platform::PathState::Open) {
    PathData figure;
    double dx, dy;
    DevicePoint(*dc, x, y, &dx, &dy);
    figure.Add(dx, dy, PT_MOVETO);
    AppendFigure(*dc, figure);
  }
  return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
  const POINT to{x, y};
  return Lines(hdc, &to, 1, true, true);
}

// The signed count is checked before the cast, which would turn -1 into 4294967295.
BOOL Polyline(HDC hdc, const POINT* points, int count) {
  return count < 2 ? platform::Fail(ERROR_INVALID_PARAMETER)
                   : Lines(hdc, points, static_cast<DWORD>(count), false, false);
}

BOOL PolylineTo(HDC hdc, const POINT* points, DWORD count) { return Lines(hdc, points, count, true, true); }

// Each polyline goes through Lines by itself, so the ones before a refused count are already drawn
// or in the path when FALSE is returned.
BOOL PolyPolyline(HDC hdc, const POINT* points, const DWORD* counts, DWORD polylines) {
  if (!LookupDc(hdc)) return FALSE;
  if (counts == nullptr || polylines == 0 || polylines > kMaxPoints) return platform::Fail(ERROR_INVALID_PARAMETER);
  LONGLONG offset = 0;
  for (DWORD i = 0; i < polylines; ++i) {
    // The limit applies to the points of all polylines together, added up in 64 bits. Counts of 3
    // and 2 read from offsets 0 and 3.
    if (counts[i] < 2 || offset + counts[i] > kMaxPoints) return platform::Fail(ERROR_INVALID_PARAMETER);
    if (!Lines(hdc, points + offset, counts[i], false, false)) return FALSE;
    offset += counts[i];
  }
  return TRUE;
}

BOOL PolyBezier(HDC hdc, const POINT* points, DWORD count) { return Beziers(hdc, points, count, false); }
BOOL PolyBezierTo(HDC hdc, const POINT* points, DWORD count) { return Beziers(hdc, points, count, true); }

BOOL Arc(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  return Shape(hdc, platform::ShapeKind::Arc, RECT{l, t, r, b}, POINT{xs, ys}, POINT{xe, ye}, SIZE{0, 0});
}
BOOL ArcTo(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  return Shape(hdc, platform::ShapeKind::ArcTo, RECT{l, t, r, b}, POINT{xs, ys}, POINT{xe, ye}, SIZE{0, 0});
}
BOOL Chord(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  return Shape(hdc, platform::ShapeKind::Chord, RECT{l, t, r, b}, POINT{xs, ys}, POINT{xe, ye}, SIZE{0, 0});
}
BOOL Pie(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  return Shape(hdc, platform::ShapeKind::Pie, RECT{l, t, r, b}, POINT{xs, ys}, POINT{xe, ye}, SIZE{0, 0});
}
BOOL Rectangle(HDC hdc, int l, int t, int r, int b) {
  return Shape(hdc, platform::ShapeKind::Rectangle, RECT{l, t, r, b}, POINT{}, POINT{}, SIZE{0, 0});
}
BOOL RoundRect(HDC hdc, int l, int t, int r, int b, int w, int h) {
  return Shape(hdc, platform::ShapeKind::RoundRect, RECT{l, t, r, b}, POINT{}, POINT{}, SIZE{w, h});
}
BOOL Ellipse(HDC hdc, int l, int t, int r, int b) {
  return Shape(hdc, platform::ShapeKind::Ellipse, RECT{l, t, r, b}, POINT{}, POINT{}, SIZE{0, 0});
}

// Gathers all polygons into one figure and emits it once, so a bad count anywhere leaves nothing
// drawn and the path unchanged.
BOOL PolyPolygon(HDC hdc, const POINT* points, const INT* counts, int polygons) {
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  if (counts == nullptr || polygons <= 0 || polygons > kMaxPoints) return platform::Fail(ERROR_INVALID_PARAMETER);
  PathData figure;
  LONGLONG offset = 0;
  for (int p = 0; p < polygons; ++p) {
    if (counts[p] < 2 || offset + counts[p] > kMaxPoints || points == nullptr)
      return platform::Fail(ERROR_INVALID_PARAMETER);
    for (int i = 0; i < counts[p]; ++i) {
      double x, y;
      DevicePoint(*dc, points[offset + i].x, points[offset + i].y, &x, &y);
      figure.Add(x, y, i == 0 ? PT_MOVETO : PT_LINETO);
    }
    // The flag gives the edge back to the first point, so callers need not repeat that point. It
    // also makes ContinueFigure start a new figure after the polygon.
    figure.types.back() |= PT_CLOSEFIGURE;
    offset += counts[p];
  }
  return Emit(*dc, figure, true);
}

BOOL Polygon(HDC hdc, const POINT* points, int count) {
  const INT counts[1] = {count};
  return PolyPolygon(hdc, points, counts, 1);
}
