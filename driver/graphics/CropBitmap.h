// The columns of a captured image's rows that a blit draws, copied into
// DIB rows of their own.
#pragma once

#include <cstddef>

#include "driver/graphics/CapturedImage.h"

// Copies header.biHeight rows of header.biWidth pixels, starting at pixel
// column `left` of each row, from `firstRow` (rows `sourceStride` bytes
// apart, in memory order) into a new block of rows DibStride apart, which
// the image adopts. Pixels of 1 and 4 bits are shifted into place; the
// bits past the width in each row are zero. The caller has checked that
// the rows hold the columns. FALSE with ERROR_NOT_ENOUGH_MEMORY when the
// block cannot be had (the image is left as it was).
[[nodiscard]] BOOL CropBitmap(const BYTE* firstRow, size_t sourceStride, LONG left, CapturedImage* image);
