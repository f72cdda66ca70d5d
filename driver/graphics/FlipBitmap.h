// Turning a captured image's rows the other way up (a top-down surface's
// rows into the bottom-up order of a DIB).
#pragma once

#include "driver/graphics/CapturedImage.h"

// Reverses the order of the rows: in place when the bits are owned, else
// into a new block the image adopts. Pixels are not touched: a top-down
// surface holds its pixels in the same layout as a bottom-up one. FALSE
// with ERROR_NOT_ENOUGH_MEMORY when a block cannot be had (the image is
// left as it was).
[[nodiscard]] BOOL FlipBitmap(CapturedImage* image);
