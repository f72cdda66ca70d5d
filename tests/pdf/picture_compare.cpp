#include "tests/pdf/picture_compare.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/gdi/bitmaps.h"

namespace vqxtest {

namespace {

bool Alike(unsigned a, unsigned b, int tolerance) {
  for (int shift = 0; shift <= 16; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d > tolerance || d < -tolerance) return false;
  }
  return true;
}

// Whether some pixel of `other` within one pixel of (x, y) is alike.
bool HasAlikeNeighbour(const Raster& other, int x, int y, unsigned colour, int tolerance) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      const int ox = x + dx, oy = y + dy;
      if (ox >= 0 && oy >= 0 && ox < other.width && oy < other.height && Alike(other.At(ox, oy), colour, tolerance)) {
        return true;
      }
    }
  return false;
}

}  // namespace

PictureDifference ComparePictures(const Raster& a, const Raster& b, int tolerance) {
  PictureDifference result;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const unsigned pa = a.At(x, y), pb = b.At(x, y);
      result.inked += pa != 0xFFFFFF || pb != 0xFFFFFF;
      // Equal pixels need no search: most of a page is.
      if (pa == pb) continue;
      result.different += !HasAlikeNeighbour(b, x, y, pa, tolerance) || !HasAlikeNeighbour(a, x, y, pb, tolerance);
    }
  result.share = static_cast<double>(result.different) / (static_cast<double>(a.width) * a.height);
  return result;
}

Raster RasterOf(const Canvas& canvas) {
  Raster raster;
  raster.width = canvas.width();
  raster.height = canvas.height();
  raster.pixels.resize(static_cast<size_t>(raster.width) * raster.height);
  for (int y = 0; y < raster.height; ++y)
    for (int x = 0; x < raster.width; ++x) {
      const COLORREF c = canvas.Pixel(x, y);
      raster.pixels[static_cast<size_t>(y) * raster.width + x] = GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c);
    }
  return raster;
}

void WriteSideBySide(const Raster& left, const Raster& right, const std::string& name) {
  Canvas both(left.width + right.width, std::max(left.height, right.height));
  for (const auto& [raster, at] : {std::pair<const Raster*, int>{&left, 0}, {&right, left.width}}) {
    std::vector<DWORD> pixels(raster->pixels.begin(), raster->pixels.end());  // 0x00RRGGBB is BGRA in memory
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{40, raster->width, -raster->height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    (void)StretchDIBits(both.dc(), at, 0, raster->width, raster->height, 0, 0, raster->width, raster->height,
                        pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
  }
  both.Picture(name);
}

}  // namespace vqxtest
