// Plane geometry of the window utilities: fitting one rectangle into
// another, and the sine and cosine of a direction snapped to the axes.
// Re-entrant; no state.
#pragma once

#include "platform/base/types.h"

// Scales `source` by the smaller of the two ratios bounds width / source
// width and bounds height / source height (floating point), truncates the
// scaled size to integers and centres it in `bounds` with integer halving.
// False, and `out` all zero, when the source has no positive width or
// height or the bounds have a negative one (nothing to scale by).
bool ScaleRectToFit(const RECT* source, const RECT* bounds, RECT* out);

// The sine and cosine of `radians`. When the sine's magnitude is below 1e-6
// it becomes 0 and the cosine exactly +1 or -1 (by its sign); otherwise,
// when the cosine's magnitude is below 1e-6, it becomes 0 and the sine
// exactly +1 or -1. So the four axis directions give exact values.
void SinCosSnapped(double radians, double* sine, double* cosine);
