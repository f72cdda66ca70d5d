// Reading back a PNG picture that a test wrote, to check its pixels.
#pragma once

#include <string>
#include <vector>

#include "platform/base/types.h"

namespace vqxtest {

struct PngPixels {
  int width = 0;
  int height = 0;
  std::vector<BYTE> rgb;  // 3 bytes a pixel, rows from the top

  // The pixel as a COLORREF; CLR_INVALID outside the picture.
  COLORREF At(int x, int y) const;
};

// False when the file cannot be read as a PNG picture.
bool ReadPngPixels(const std::string& path, PngPixels* pixels);

// The path of a picture in the build's test-pictures folder (made when
// missing), with the character build's suffix: <folder>/<name>_a.png.
std::string TestPicturePath(const std::string& name);

}  // namespace vqxtest
