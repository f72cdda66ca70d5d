// Two pictures of one page compared as the renderer's tests compare them:
// a pixel differs when no pixel of the other picture within one pixel of it
// is alike (every colour channel within kColourTolerance), so that edges a
// pixel apart do not count; at most kMostDifferent of the pixels may
// differ. Pixels are 32-bit 0x??RRGGBB; strides count pixels.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace bench {

constexpr int kColourTolerance = 32;
constexpr double kMostDifferent = 0.02;

// The share of the pixels of `a` that have no alike pixel near them in `b`.
inline double OneWayDifference(const uint32_t* a, int aStride, const uint32_t* b, int bStride, int width, int height) {
  const auto alike = [](uint32_t p, uint32_t q) {
    for (int shift = 0; shift < 24; shift += 8) {
      if (std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF)) > kColourTolerance)
        return false;
    }
    return true;
  };
  long different = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t p = a[static_cast<size_t>(y) * static_cast<size_t>(aStride) + static_cast<size_t>(x)];
      bool found = false;
      for (int v = std::max(0, y - 1); v <= std::min(height - 1, y + 1) && !found; ++v) {
        for (int u = std::max(0, x - 1); u <= std::min(width - 1, x + 1) && !found; ++u)
          found = alike(p, b[static_cast<size_t>(v) * static_cast<size_t>(bStride) + static_cast<size_t>(u)]);
      }
      different += !found;
    }
  }
  return static_cast<double>(different) / (static_cast<double>(width) * height);
}

// The larger share of either picture's pixels that the other lacks.
inline double DifferentShare(const uint32_t* a, int aStride, const uint32_t* b, int bStride, int width, int height) {
  return std::max(OneWayDifference(a, aStride, b, bStride, width, height),
                  OneWayDifference(b, bStride, a, aStride, width, height));
}

}  // namespace bench
