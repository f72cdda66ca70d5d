// Two pictures of one page compared as a reader would: a pixel differs when
// no pixel of the other picture within one pixel of it is within the
// colour tolerance, so that edges placed a pixel apart (text edges,
// anti-aliasing) do not count; and the pictures written side by side into
// the build folder's test pictures.
#pragma once

#include <string>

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

// The canvas's picture as a Raster (0xRRGGBB).
Raster RasterOf(const Canvas& canvas);

// Writes <build>/test-pictures/<name>.png with `left` and `right` side by side.
void WriteSideBySide(const Raster& left, const Raster& right, const std::string& name);

}  // namespace vqxtest
