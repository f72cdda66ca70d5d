// The smallest palette that holds a captured image's colours.
#pragma once

#include "driver/graphics/CapturedImage.h"
#include "driver/graphics/ColorLayout.h"

// Rewrites an uncompressed 8, 16, 24 or 32-bit image with as few bits as
// its colours need: up to 2 colours 1 bit, up to 16 4 bits, up to 256 8
// bits, else 24. Colours are compared exactly (16-bit pixels widened to 8
// bits a channel through `layout`, 8-bit pixels through their colour
// table) and enter the palette in the order they first appear in the bits,
// except that black takes entry 0 and white the last entry used (unless
// white already is entry 0); the entries past them are zero. 8, 24 and
// 32-bit images change only when the new depth is smaller; 16-bit images
// always do (to 24 bits when they have more than 256 colours), so no
// 16-bit image stays. The new bits are a block the image adopts; other
// depths are left alone. FALSE with ERROR_NOT_ENOUGH_MEMORY when the block
// cannot be had (the image is left as it was).
[[nodiscard]] BOOL ReducePalette(CapturedImage* image, const ColorLayout& layout);
