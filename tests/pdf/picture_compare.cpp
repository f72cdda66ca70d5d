/*
 * Compares two rasters pixel by pixel with some leeway in colour and position, and draws rasters
 * next to each other for viewing. The short ComparePictures forwards to the full one, which asks
 * HasAlikeNeighbour in both directions for each unmasked pixel that is not identical. The first
 * picture's size governs the loops, the mask and the map, so both pictures must have the same
 * size. RasterOf turns a canvas into the same 0xRRGGBB form.
 */
#include "tests/pdf/picture_compare.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/gdi/bitmaps.h"

namespace vqxtest {

namespace {

bool Alike(unsigned a, unsigned b, int tolerance) {
  for (int shift = 0; shift <= 16; shift += 8) {
    // The channels are compared as signed values, one by one: with a tolerance of 10, 0xFF and
    // 0xF5 are alike, 0xFF and 0xF4 are not.
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d > tolerance || d < -tolerance) return false;
  }
  return true;
}

// Whether some pixel of `other` within `reach` pixels of (x, y) is alike.
bool HasAlikeNeighbour(const Raster& other, int x, int y, unsigned colour, int tolerance, int reach) {
  // Covers a square of 2 * reach + 1 pixels a side, (x, y) included, so reach 1 looks at up to 9
  // pixels; positions outside the picture are skipped.
  for (int dy = -reach; dy <= reach; ++dy)
    for (int dx = -reach; dx <= reach; ++dx) {
      const int ox = x + dx, oy = y + dy;
      if (ox >= 0 && oy >= 0 && ox < other.width && oy < other.height && Alike(other.At(ox, oy), colour, tolerance)) {
        return true;
      }
    }
  return false;
}

}  // namespace

PictureDifference ComparePictures(const Raster& a, const Raster& b, int tolerance) {
  return ComparePictures(a, b, tolerance, {}, 1);
}

PictureDifference ComparePictures(const Raster& a, const Raster& b, int tolerance, const std::vector<RECT>& masked,
                                  int reach, Raster* map) {
  constexpr unsigned kAlike = 0xFFFFFF, kDifferent = 0xE00000, kMasked = 0xC0C0C0;
  if (map) *map = Raster{a.width, a.height, std::vector<unsigned>(a.pixels.size(), kAlike)};
  // A flag for each pixel lets masked rectangles overlap without being counted twice; they are
  // clipped to the picture below.
  std::vector<bool> isMasked(a.pixels.size(), false);
  for (const RECT& r : masked)
    for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, a.height); ++y)
      for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, a.width); ++x)
        isMasked[static_cast<size_t>(y) * a.width + x] = true;
  PictureDifference result;
  long compared = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const size_t at = static_cast<size_t>(y) * a.width + x;
      if (isMasked[at]) {
        if (map) map->pixels[at] = kMasked;
        continue;
      }
      ++compared;
      const unsigned pa = a.At(x, y), pb = b.At(x, y);
      // Counted before the equality test, so that ink both pictures agree on is included.
      result.inked += pa != 0xFFFFFF || pb != 0xFFFFFF;
      // Equal pixels need no search: most of a page is.
      if (pa == pb) continue;
      // Both directions are needed: where a thin black line is in `a` only, the white pixel of `b`
      // finds white beside the line in `a`, but the black pixel of `a` finds no partner in `b`.
      const bool differs =
          !HasAlikeNeighbour(b, x, y, pa, tolerance, reach) || !HasAlikeNeighbour(a, x, y, pb, tolerance, reach);
      result.different += differs;
      if (differs && map) map->pixels[at] = kDifferent;
    }
  // When everything is masked nothing was compared, and the share is 0 instead of a division by
  // zero.
  result.share = compared > 0 ? static_cast<double>(result.different) / static_cast<double>(compared) : 0;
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
      // A COLORREF keeps red in its lowest byte, so the channels are reordered: 0x0000FF becomes
      // 0xFF0000.
      raster.pixels[static_cast<size_t>(y) * raster.width + x] = GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c);
    }
  return raster;
}

void WriteSideBySide(const Raster& left, const Raster& right, const std::string& name, const Raster* third) {
  const int thirdWidth = third ? third->width : 0;
  Canvas both(left.width + right.width + thirdWidth, std::max({left.height, right.height, third ? third->height : 0}));
  std::vector<std::pair<const Raster*, int>> panels = {{&left, 0}, {&right, left.width}};
  if (third) panels.emplace_back(third, left.width + right.width);
  for (const auto& [raster, at] : panels) {
    std::vector<DWORD> pixels(raster->pixels.begin(), raster->pixels.end());  // 0x00RRGGBB is BGRA in memory
    BITMAPINFO info{};
    // The negative height marks the rows as top-down, matching the raster's order; rows of 32-bit
    // pixels need no padding.
    info.bmiHeader = BITMAPINFOHEADER{40, raster->width, -raster->height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    (void)StretchDIBits(both.dc(), at, 0, raster->width, raster->height, 0, 0, raster->width, raster->height,
                        pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
  }
  both.Picture(name);
}

}  // namespace vqxtest
