// CPdfFile, path construction and painting operators.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "pdf/writer/CPdfFile.h"
#include "support/base/text/NumberText.h"

// Writes path construction and painting operators into the page's content stream. The methods
// taking device coordinates convert them through DevicePointToPdf or DeviceRectToPdf and pass
// points to the Pt methods, which sync the graphics state and send their operands through
// WriteNumbers. Ellipses, arcs and rounded corners are approximated by Bézier curves, since PDF
// has no arc operator. A path is built first and then ended by a painting call such as Fill or
// Stroke.
int CPdfFile::WriteNumbers(std::initializer_list<double> values, LPCSTR suffix) {
  // Room for six numbers, as many as a curve takes, so no caller may pass more. The space after
  // each number replaces its terminator.
  char line[6 * kPdfNumberTextSize + 16];
  char* end = line;
  for (double value : values) {
    FormatPdfNumber(value, end, kPdfNumberTextSize);
    end += std::strlen(end);
    *end++ = ' ';
  }
  return output_.Write(line, static_cast<DWORD>(end - line)) && output_.WriteString(suffix) ? 1 : 0;
}

int CPdfFile::WritePath(LPCSTR text) { return SyncGraphicsState(false) && output_.WriteString(text) ? 1 : 0; }

int CPdfFile::MoveToPt(double x, double y) { return SyncGraphicsState(false) && WriteNumbers({x, y}, "m\n"); }

int CPdfFile::LineToPt(double x, double y) { return SyncGraphicsState(false) && WriteNumbers({x, y}, "l\n"); }

int CPdfFile::CurveToPt(double x1, double y1, double x2, double y2, double x3, double y3) {
  return SyncGraphicsState(false) && WriteNumbers({x1, y1, x2, y2, x3, y3}, "c\n");
}

int CPdfFile::RectanglePt(double x, double y, double width, double height, bool endOfLine) {
  return SyncGraphicsState(false) && WriteNumbers({x, y, width, height}, endOfLine ? "re\n" : "re ");
}

int CPdfFile::EllipsePt(double x, double y, double w, double h) {
  // Control points at 2/9 and 7/9 of the box.
  const double x29 = x + 2 * w / 9, x79 = x + 7 * w / 9, xm = x + w / 2, xr = x + w;
  // The control points lie 2.5/4.5 = 0.556 of the radius from the middle, close to the 0.5523 that
  // fits a quarter circle best. The four curves run counterclockwise from the right end and meet
  // there again.
  const double y29 = y + 2 * h / 9, y79 = y + 7 * h / 9, ym = y + h / 2, yt = y + h;
  return MoveToPt(xr, ym) && CurveToPt(xr, y79, x79, yt, xm, yt) && CurveToPt(x29, yt, x, y79, x, ym) &&
         CurveToPt(x, y29, x29, y, xm, y) && CurveToPt(x79, y, xr, y29, xr, ym);
}

namespace {

constexpr double kPi = 3.14159265358979323846;
// Curves span at most a quarter of an ellipse.
constexpr double kQuarter = kPi / 2;

}  // namespace

// Draws from start to end counterclockwise; the two points only give directions from the centre
// and need not lie on the ellipse. The path is left open, even for a pie, so closing it is up to
// the painting operator.
int CPdfFile::EllipticArc(const RECT& box, POINT start, POINT end, ArcKind kind) {
  double edges[4];
  DeviceRectToPdf(box, edges);
  const double cx = (edges[0] + edges[2]) / 2, cy = (edges[1] + edges[3]) / 2;
  const double rx = std::fabs(edges[2] - edges[0]) / 2, ry = std::fabs(edges[3] - edges[1]) / 2;
  // The ellipse's own angle of the point where the line from the centre
  // towards `p` meets it; the page's y runs up, so angles run
  // counterclockwise as seen.
  auto angleOf = [&](POINT p) {
    double x, y;
    DevicePointToPdf(p, &x, &y);
    // Scaling by the opposite radius turns a direction into the curve's parameter: with radii 2
    // and 1, the direction (1, 1) gives 63.4 degrees, whose point (0.894, 0.894) does lie on that
    // diagonal.
    return std::atan2(rx * (y - cy), ry * (x - cx));
  };
  const double from = angleOf(start);
  // Raised by whole turns until it is past the start: 170 to -170 degrees becomes 170 to 190.
  // Equal directions therefore give the full ellipse.
  double to = angleOf(end);
  while (to <= from) to += 2 * kPi;
  const auto at = [&](double t, double* x, double* y) {
    *x = cx + rx * std::cos(t);
    *y = cy + ry * std::sin(t);
  };
  double x, y;
  at(from, &x, &y);
  if (kind == ArcKind::Pie) {
    if (!MoveToPt(cx, cy) || !LineToPt(x, y)) return 0;
  } else if (!MoveToPt(x, y)) {
    return 0;
  }
  // A sweep of 200 degrees takes three equal pieces. The small allowance keeps rounding from
  // adding a fourth piece to an exact three quarters.
  const int pieces = std::max(1, static_cast<int>(std::ceil((to - from) / kQuarter - 1e-9)));
  const double step = (to - from) / pieces;
  // The control points lie along the tangents, 4/3 tan(step / 4) of the
  // radii away.
  const double k = 4.0 / 3.0 * std::tan(step / 4);
  for (int n = 0; n < pieces; ++n) {
    const double a = from + n * step, b = a + step;
    double x3, y3;
    at(b, &x3, &y3);
    // The tangent at angle t is (-rx sin t, ry cos t); it is followed forwards from the piece's
    // start and backwards from its end, so neighbouring pieces join smoothly.
    if (!CurveToPt(x - k * rx * std::sin(a), y + k * ry * std::cos(a), x3 + k * rx * std::sin(b),
                   y3 - k * ry * std::cos(b), x3, y3))
      return 0;
    x = x3;
    y = y3;
  }
  return 1;
}

// Goes clockwise from the right end of the top edge, one curve per corner, and closes the path
// itself.
int CPdfFile::RoundRectangle(const RECT& box, SIZE corner) {
  double edges[4];
  DeviceRectToPdf(box, edges);
  const double left = std::fmin(edges[0], edges[2]), right = std::fmax(edges[0], edges[2]);
  const double bottom = std::fmin(edges[1], edges[3]), top = std::fmax(edges[1], edges[3]);
  // The corner is given as the full width and height of its ellipse, hence the halving. It is
  // limited to half the box: a corner 30 points wide on a box of 20 gets a radius of 10, not 15,
  // so opposite corners never overlap.
  const double rx = std::fmin(DeviceToPoints(std::abs(corner.cx)) / 2, (right - left) / 2);
  const double ry = std::fmin(DeviceToPoints(std::abs(corner.cy)) / 2, (top - bottom) / 2);
  // For a quarter turn this is 4/3 tan(22.5 degrees), about 0.5523.
  const double k = 4.0 / 3.0 * std::tan(kQuarter / 4);
  const double kx = k * rx, ky = k * ry;
  return MoveToPt(right - rx, top) && CurveToPt(right - rx + kx, top, right, top - ry + ky, right, top - ry) &&
         LineToPt(right, bottom + ry) &&
         CurveToPt(right, bottom + ry - ky, right - rx + kx, bottom, right - rx, bottom) &&
         LineToPt(left + rx, bottom) && CurveToPt(left + rx - kx, bottom, left, bottom + ry - ky, left, bottom + ry) &&
         LineToPt(left, top - ry) && CurveToPt(left, top - ry + ky, left + rx - kx, top, left + rx, top) &&
         WritePath("h\n");
}

int CPdfFile::MoveTo(POINT point) {
  double x, y;
  DevicePointToPdf(point, &x, &y);
  return MoveToPt(x, y);
}

int CPdfFile::LineTo(POINT point) {
  double x, y;
  DevicePointToPdf(point, &x, &y);
  return LineToPt(x, y);
}

int CPdfFile::CurveTo(const POINT points[3]) {
  double c[6];
  for (int n = 0; n < 3; ++n) DevicePointToPdf(points[n], &c[2 * n], &c[2 * n + 1]);
  return CurveToPt(c[0], c[1], c[2], c[3], c[4], c[5]);
}

// The left edge, the lower edge, the width and the height of the PDF box.
int CPdfFile::WriteRectanglePath(const RECT& rect, LPCSTR suffix) {
  double box[4];
  DeviceRectToPdf(rect, box);
  return WriteNumbers(
      {std::fmin(box[0], box[2]), std::fmin(box[1], box[3]), std::fabs(box[2] - box[0]), std::fabs(box[1] - box[3])},
      suffix);
}

// Makes the sync that WriteRectanglePath leaves to its caller.
int CPdfFile::Rectangle(const RECT& rect, bool endOfLine) {
  return SyncGraphicsState(false) && WriteRectanglePath(rect, endOfLine ? "re\n" : "re ");
}

int CPdfFile::Ellipse(const RECT& rect) {
  double box[4];
  DeviceRectToPdf(rect, box);
  return EllipsePt(std::fmin(box[0], box[2]), std::fmin(box[1], box[3]), std::fabs(box[2] - box[0]),
                   std::fabs(box[1] - box[3]));
}

// Mode 1 selects the even-odd rule, any other value the nonzero winding rule; FillStroke reads it
// the same way.
int CPdfFile::Fill(int fillMode) { return WritePath(fillMode == 1 ? "f*\n" : "f\n"); }

int CPdfFile::Stroke(bool close) { return WritePath(close ? "s\n" : "S\n"); }

int CPdfFile::FillStroke(bool close, int fillMode) {
  if (close) return WritePath(fillMode == 1 ? "b*\n" : "b\n");
  return WritePath(fillMode == 1 ? "B*\n" : "B\n");
}

int CPdfFile::FillRectangle(const RECT& rect) { return Rectangle(rect, false) && WritePath("f\n"); }
