// Down-sampling captured images to the resolution the job keeps images
// at: each new pixel is the average of a box of source pixels.
//
// Along each axis of n pixels made into m (m = ceil(n * T / D) for an
// image shown at D dots per inch, kept at T), the boxes are b = n / m
// pixels (one more when n mod m exceeds m / 2) and start every b pixels.
// The r = n - b * m pixels left over (negative when the boxes overlap)
// are made up by moving the boxes one pixel on at box 0 and then every
// |m / r| boxes, |r| times in all: right (or further into the bits) when r
// is positive, unless the box starts at the last pixel, left (or back)
// when it is negative, unless it starts at pixel 0; a move that cannot be
// made is made at the next box. Every row has the same column boxes, and
// the row boxes run once through the image. Boxes are clipped to the
// image and never hold fewer than one pixel.
#pragma once

#include <memory>

#include "driver/graphics/CapturedImage.h"
#include "driver/graphics/ColorLayout.h"

// The boxes along one axis.
struct SampleAxis {
  LONG count = 0;  // boxes (the new size)
  LONG size = 0;   // pixels in a box
  std::unique_ptr<LONG[]> starts;
  // Pixels the box `i` holds within `length` pixels (at least 1).
  LONG Extent(LONG i, LONG length) const {
    const LONG end = starts[i] + size < length ? starts[i] + size : length;
    return end - starts[i] > 0 ? end - starts[i] : 1;
  }
};

// Plans the boxes of `length` pixels made into `count` (1 <= count,
// length <= kMaxCapturedSide); false with ERROR_NOT_ENOUGH_MEMORY when
// the table cannot be had.
[[nodiscard]] bool PlanSampleAxis(LONG length, LONG count, SampleAxis* axis);

// Down-samples an uncompressed 8, 16 or 24-bit image shown at
// `targetResolution` to `downResolution` (both dots per inch; nothing
// when either is 0, for other depths, or when the boxes of both axes
// would hold fewer than 2 pixels). 8-bit images with the identity grey
// palette average their indexes, other 8-bit images take the first pixel
// of each box in memory order; 16-bit images average each channel of
// `layout`, 24-bit images each byte. The result, a new block the image
// adopts, keeps the depth and the colour table. `*done` says whether the
// image changed. FALSE with ERROR_NOT_ENOUGH_MEMORY when a block cannot
// be had (the image is left as it was).
[[nodiscard]] BOOL DownSampleBitmap(CapturedImage* image, const ColorLayout& layout, ULONG targetResolution,
                                    ULONG downResolution, bool* done);
