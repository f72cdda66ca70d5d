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
[[nodiscard]] bool ScaleRectToFit(const RECT* source, const RECT* bounds, RECT* out);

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

// Turns `point` by `angle` (radians, plain sine and cosine) about
// (cx, cy): each offset sum truncated toward zero before the centre is
// added. Stores the result in *out and returns out.
POINT* RotatePoint(POINT* out, POINT point, double angle, int cx, int cy);
// Adds the second rectangle's left, top, right and bottom to the first's.
void AddRectComponents(RECT* rect, const RECT& add);
// The rectangle scaled to span the bound's width, its aspect kept, centred
// vertically in the bounds. A rectangle without width is left as it is.
void FitRectToWidth(const RECT& bounds, RECT* rect);
// The same spanning the bound's height, centred horizontally; a rectangle
// without height is left as it is.
void FitRectToHeight(const RECT& bounds, RECT* rect);
// The largest rectangle of the same aspect centred in the bounds: a wide
// one fitted to the width (to the height when that leaves it too high), a
// tall one the other way round.
void FitRectInRect(const RECT& bounds, RECT* rect);
