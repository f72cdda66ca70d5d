// Fitting a rectangle into another; directions snapped to the axes.
#include "support/PlaneGeometry.h"

#include <cmath>

namespace {

constexpr double kSnapLimit = 1e-6;

}  // namespace

bool ScaleRectToFit(const RECT* source, const RECT* bounds, RECT* out) {
  // Edges may be anywhere in the 32-bit range: extents are taken in 64 bits.
  const LONGLONG sourceWidth = static_cast<LONGLONG>(source->right) - source->left;
  const LONGLONG sourceHeight = static_cast<LONGLONG>(source->bottom) - source->top;
  const LONGLONG boundsWidth = static_cast<LONGLONG>(bounds->right) - bounds->left;
  const LONGLONG boundsHeight = static_cast<LONGLONG>(bounds->bottom) - bounds->top;
  *out = RECT{0, 0, 0, 0};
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

void SinCosSnapped(double radians, double* sine, double* cosine) {
  double s = std::sin(radians);
  double c = std::cos(radians);
  if (std::fabs(s) < kSnapLimit) {
    s = 0;
    c = c < 0 ? -1.0 : 1.0;
  } else if (std::fabs(c) < kSnapLimit) {
    c = 0;
    s = s < 0 ? -1.0 : 1.0;
  }
  *sine = s;
  *cosine = c;
}
