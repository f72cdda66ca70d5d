// Plane geometry of the window utilities: fitting one rectangle into
// another. Re-entrant; no state.
#pragma once

#include "platform/base/types.h"

// Scales `source` by the smaller of the two ratios bounds width / source
// width and bounds height / source height (floating point), truncates the
// scaled size to integers and centres it in `bounds` with integer halving.
// False, and `out` all zero, when the source has no positive width or
// height or the bounds have a negative one (nothing to scale by).
bool ScaleRectToFit(const RECT* source, const RECT* bounds, RECT* out);
