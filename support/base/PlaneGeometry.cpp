// Fitting a rectangle into another, normalising, lengths and turns.
#include "support/base/PlaneGeometry.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include "platform/base/muldiv.h"

namespace {

constexpr double kSnapTolerance = 1e-6;

// Clamps before the cast, because converting a double outside the range of the integer type is
// undefined.
LONG Truncated(double value) {
  return static_cast<LONG>(std::clamp(std::trunc(value), static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

}  // namespace

// A 200 by 100 source in bounds of 100 by 100 has ratios 0.5 and 1, so it becomes 100 by 50 with
// 25 free above and below. `bounds` is read again after *out is cleared, so `out` may be the same
// rectangle as `source` but not as `bounds`.
bool ScaleRectToFit(const RECT* source, const RECT* bounds, RECT* out) {
  // Edges may be anywhere in the 32-bit range: extents are taken in 64 bits.
  const LONGLONG sourceWidth = static_cast<LONGLONG>(source->right) - source->left;
  const LONGLONG sourceHeight = static_cast<LONGLONG>(source->bottom) - source->top;
  const LONGLONG boundsWidth = static_cast<LONGLONG>(bounds->right) - bounds->left;
  const LONGLONG boundsHeight = static_cast<LONGLONG>(bounds->bottom) - bounds->top;
  *out = RECT{0, 0, 0, 0};
  // The source extents are divisors and must be positive. Bounds of zero width or height pass and
  // give an empty rectangle with a true result.
  if (sourceWidth <= 0 || sourceHeight <= 0 || boundsWidth < 0 || boundsHeight < 0) return false;
  const double byWidth = static_cast<double>(boundsWidth) / static_cast<double>(sourceWidth);
  const double byHeight = static_cast<double>(boundsHeight) / static_cast<double>(sourceHeight);
  const double scale = byWidth < byHeight ? byWidth : byHeight;
  // Never more than the bounds' extents, so the results fit their edges.
  LONGLONG width = static_cast<LONGLONG>(static_cast<double>(sourceWidth) * scale);
  LONGLONG height = static_cast<LONGLONG>(static_cast<double>(sourceHeight) * scale);
  if (width > boundsWidth) width = boundsWidth;
  if (height > boundsHeight) height = boundsHeight;
  out->left = static_cast<LONG>(bounds->left + (boundsWidth - width) / 2);
  out->top = static_cast<LONG>(bounds->top + (boundsHeight - height) / 2);
  out->right = static_cast<LONG>(out->left + width);
  out->bottom = static_cast<LONG>(out->top + height);
  return true;
}

void NormalizeRect(RECT* rect) {
  if (rect->right < rect->left) std::swap(rect->left, rect->right);
  if (rect->bottom < rect->top) std::swap(rect->top, rect->bottom);
}

int VectorLength(int x, int y) {
  const double squares = static_cast<double>(static_cast<LONGLONG>(x) * x + static_cast<LONGLONG>(y) * y);
  // The root can exceed an int: x and y both 2147483647 give about 3.04e9, so it is capped before
  // the cast.
  return static_cast<int>(std::min(std::sqrt(squares), static_cast<double>(INT_MAX)));
}

void SinCosSnapped(double angle, double* sine, double* cosine) {
  double s = std::sin(angle);
  double c = std::cos(angle);
  // Sine and cosine cannot both be this small, as their squares add up to 1, so one snap at most
  // applies. RotatePoint truncates, and a cosine a hair under 1 could otherwise turn 100 into 99.
  if (std::fabs(s) < kSnapTolerance) {
    s = 0;
    c = c < 0 ? -1 : 1;
  } else if (std::fabs(c) < kSnapTolerance) {
    c = 0;
    s = s < 0 ? -1 : 1;
  }
  *sine = s;
  *cosine = c;
}

// With sine 1 and cosine 0 the point (10, 0) goes to (0, -10), which is counter-clockwise on a
// surface whose y grows downward.
POINT RotatePoint(POINT point, double sine, double cosine) {
  const double x = point.x;
  const double y = point.y;
  return POINT{Truncated(x * cosine + y * sine), Truncated(-x * sine + y * cosine)};
}

void RotateRectCorners(const RECT& rect, double sine, double cosine, POINT corners[4]) {
  // The corners follow the outline, so neighbouring entries share an edge and the array can be
  // drawn as a polygon.
  const POINT from[4] = {
      {rect.left, rect.top}, {rect.right, rect.top}, {rect.right, rect.bottom}, {rect.left, rect.bottom}};
  for (int i = 0; i < 4; ++i) corners[i] = RotatePoint(from[i], sine, cosine);
}

RECT RotatedRectBounds(const RECT& rect, double sine, double cosine) {
  POINT corners[4];
  RotateRectCorners(rect, sine, cosine, corners);
  // Starts from a real corner, not from zeros, which would stretch the bounds to include the
  // origin. For (0, 0, 10, 20) with sine 1 and cosine 0 the result is (0, -10, 20, 0).
  RECT bounds{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
  for (const POINT& p : corners) {
    bounds.left = std::min(bounds.left, p.x);
    bounds.top = std::min(bounds.top, p.y);
    bounds.right = std::max(bounds.right, p.x);
    bounds.bottom = std::max(bounds.bottom, p.y);
  }
  return bounds;
}

POINT* RotatePoint(POINT* out, POINT point, double angle, int cx, int cy) {
  // Moves the centre to the origin, turns there and moves back. The sine and cosine are not
  // snapped here, unlike those from SinCosSnapped.
  const POINT turned = RotatePoint(POINT{point.x - cx, point.y - cy}, std::sin(angle), std::cos(angle));
  *out = POINT{turned.x + cx, turned.y + cy};
  return out;
}

// `add` holds one offset per edge, not a position: (-1, -1, 1, 1) grows the rectangle by one unit
// on every side.
void AddRectComponents(RECT* rect, const RECT& add) {
  rect->left += add.left;
  rect->top += add.top;
  rect->right += add.right;
  rect->bottom += add.bottom;
}

// A rectangle without width (or height) has no aspect to keep: MulDiv by
// its zero size would give -1 and an upside-down result.
void FitRectToWidth(const RECT& bounds, RECT* rect) {
  const int width = rect->right - rect->left;
  if (width == 0) return;
  // MulDiv multiplies in 64 bits and rounds to nearest. A 30 by 20 rectangle in bounds of 100 by
  // 100 gets height 67 (from 66.67), top 16 and bottom 83.
  const int height = MulDiv(bounds.right - bounds.left, rect->bottom - rect->top, width);
  rect->left = bounds.left;
  rect->right = bounds.right;
  // When the height exceeds that of the bounds the offset is negative and the rectangle sticks out
  // above and below; FitRectInRect checks for this afterwards.
  rect->top = bounds.top + (bounds.bottom - bounds.top - height) / 2;
  rect->bottom = rect->top + height;
}

void FitRectToHeight(const RECT& bounds, RECT* rect) {
  const int height = rect->bottom - rect->top;
  if (height == 0) return;
  const int width = MulDiv(rect->right - rect->left, bounds.bottom - bounds.top, height);
  rect->top = bounds.top;
  rect->bottom = bounds.bottom;
  rect->left = bounds.left + (bounds.right - bounds.left - width) / 2;
  rect->right = rect->left + width;
}

// A 60 by 50 rectangle in bounds of 100 by 40 is first fitted to the width as 100 by 83. That is
// too high, so it is fitted to the height as 48 by 40, with left at 26. The second fit starts from
// the already rounded size. A square takes the second branch.
void FitRectInRect(const RECT& bounds, RECT* rect) {
  RECT fitted = *rect;
  if (fitted.right - fitted.left > fitted.bottom - fitted.top) {
    FitRectToWidth(bounds, &fitted);
    if (fitted.bottom - fitted.top > bounds.bottom - bounds.top) FitRectToHeight(bounds, &fitted);
  } else {
    FitRectToHeight(bounds, &fitted);
    if (fitted.right - fitted.left > bounds.right - bounds.left) FitRectToWidth(bounds, &fitted);
  }
  *rect = fitted;
}
