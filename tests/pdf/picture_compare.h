// Two pictures of one page compared as a reader would: a pixel differs when
// no pixel of the other picture within one pixel of it (or a given reach)
// is within the colour tolerance, so that edges placed a pixel apart (text edges,
// anti-aliasing) do not count; and the pictures written side by side into
// the build folder's test pictures.
#pragma once

#include <string>
#include <vector>

#include "tests/pdf/pdf_fixture.h"
#include "tests/platform/gdi/canvas.h"

namespace vqxtest {

struct PictureDifference {
  long different = 0;  // pixels without an alike neighbour in the other picture
  long inked = 0;      // pixels that are not white in either picture
  double share = 0;    // different / all pixels
};

// Compares two pictures of the same size; `tolerance` is the largest
// difference of a colour channel that still counts as alike.
PictureDifference ComparePictures(const Raster& a, const Raster& b, int tolerance);

// The same outside `masked` (pixel rectangles, right and bottom excluded),
// a pixel being alike when the other picture has an alike pixel within
// `reach` pixels of it: pixels in `masked` count neither as different nor
// as inked, and the share is of the pixels outside them. With `map`, the
// differences as a picture: white where the pictures agree, red where
// they differ, grey where masked.
PictureDifference ComparePictures(const Raster& a, const Raster& b, int tolerance, const std::vector<RECT>& masked,
                                  int reach, Raster* map = nullptr);

// The canvas's picture as a Raster (0xRRGGBB).
Raster RasterOf(const Canvas& canvas);

// Writes <build>/test-pictures/<name>.png with `left` and `right` side by
// side, and `third` after them when given.
void WriteSideBySide(const Raster& left, const Raster& right, const std::string& name, const Raster* third = nullptr);

}  // namespace vqxtest
