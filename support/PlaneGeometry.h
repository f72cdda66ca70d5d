// Plane geometry of the window and drawing utilities: fitting one
// rectangle into another, normalising, lengths, and turning points and
// rectangles. Rectangles are left, top, right, bottom. Re-entrant; no state.
#pragma once

#include "platform/base/types.h"

// Scales `source` by the smaller of the two ratios bounds width / source
// width and bounds height / source height (floating point), truncates the
// scaled size to integers and centres it in `bounds` with integer halving.
// False, and `out` all zero, when the source has no positive width or
// height or the bounds have a negative one (nothing to scale by).
bool ScaleRectToFit(const RECT* source, const RECT* bounds, RECT* out);

// Exchanges left and right when right < left, top and bottom when
// bottom < top.
void NormalizeRect(RECT* rect);
// The square root of x * x + y * y (in 64 bits), truncated.
int VectorLength(int x, int y);
// Sine and cosine of `angle` (radians). A sine of magnitude below 1e-6
// becomes 0 and the cosine exactly +1 or -1 (its sign); else a cosine of
// magnitude below 1e-6 becomes 0 and the sine exactly +1 or -1. So the
// quarter turns turn exactly.
void SinCosSnapped(double angle, double* sine, double* cosine);
// (x c + y s, -x s + y c), each truncated toward zero (and clamped to the
// 32-bit range).
POINT RotatePoint(POINT point, double sine, double cosine);
// The turned corners (left, top), (right, top), (right, bottom),
// (left, bottom), in this order.
void RotateRectCorners(const RECT& rect, double sine, double cosine, POINT corners[4]);
// The smallest rectangle that holds the four turned corners.
RECT RotatedRectBounds(const RECT& rect, double sine, double cosine);
