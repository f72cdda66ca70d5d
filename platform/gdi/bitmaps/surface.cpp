// Pixel surfaces of 1 and 32 bits per pixel.
#include "platform/gdi/bitmaps/surface.h"

#include <cstdlib>
#include <new>

namespace platform {
namespace {

// Creates zeroed pixel buffers and converts between coordinates, stored bytes and pixel values.
// Create fixes the dimensions, stride and row order that Get and Put later rely on through Row,
// which also handles bottom-up storage. SurfaceValueOfColor turns a COLORREF into a value Put can
// store, using the channel distance here for 1-bit surfaces.
int Distance(COLORREF a, COLORREF b) {
  return std::abs(static_cast<int>(a & 0xFF) - static_cast<int>(b & 0xFF)) +
         std::abs(static_cast<int>((a >> 8) & 0xFF) - static_cast<int>((b >> 8) & 0xFF)) +
         std::abs(static_cast<int>((a >> 16) & 0xFF) - static_cast<int>((b >> 16) & 0xFF));
}

}  // namespace

std::unique_ptr<Surface> Surface::Create(LONG width, LONG height, int bitsPerPixel, int rowAlign, bool bottomUp) {
  if (width <= 0 || height <= 0 || width > kMaxSurfaceSide || height > kMaxSurfaceSide) return nullptr;
  if ((bitsPerPixel != 1 && bitsPerPixel != 32) || (rowAlign != 2 && rowAlign != 4)) return nullptr;
  const ULONGLONG rowBits = static_cast<ULONGLONG>(width) * static_cast<ULONGLONG>(bitsPerPixel);
  // Rounds up to whole alignment units: 33 one-bit pixels take 8 bytes at rowAlign 4, but 6 at
  // rowAlign 2.
  const ULONGLONG stride = (rowBits + 8 * rowAlign - 1) / (8 * rowAlign) * rowAlign;
  if (stride * static_cast<ULONGLONG>(height) > kMaxSurfaceBytes) return nullptr;
  std::unique_ptr<Surface> surface(new Surface());
  surface->bits_.reset(new (std::nothrow) BYTE[stride * height]());
  if (!surface->bits_) return nullptr;
  surface->width_ = width;
  surface->height_ = height;
  surface->bitsPerPixel_ = bitsPerPixel;
  surface->bottomUp_ = bottomUp;
  surface->stride_ = static_cast<DWORD>(stride);
  return surface;
}

DWORD Surface::Get(LONG x, LONG y) const {
  const BYTE* row = Row(y);
  if (bitsPerPixel_ == 32) {
    const BYTE* p = row + 4 * static_cast<size_t>(x);
    return p[0] | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16);
  }
  // The leftmost pixel is the high bit: x = 10 tests 0x20 in byte 1. A set bit widens to all ones,
  // so bitwise ROPs can combine it with 32-bit values.
  return (row[x >> 3] & (0x80 >> (x & 7))) ? 0xFFFFFFFF : 0;
}

void Surface::Put(LONG x, LONG y, DWORD value) {
  BYTE* row = Row(y);
  if (bitsPerPixel_ == 32) {
    BYTE* p = row + 4 * static_cast<size_t>(x);
    p[0] = static_cast<BYTE>(value);
    p[1] = static_cast<BYTE>(value >> 8);
    p[2] = static_cast<BYTE>(value >> 16);
    p[3] = 0;
    return;
  }
  const BYTE bit = static_cast<BYTE>(0x80 >> (x & 7));
  if (value & 1)
    row[x >> 3] |= bit;
  else
    row[x >> 3] &= static_cast<BYTE>(~bit);
}

DWORD SurfaceValueOfColor(const Surface& surface, COLORREF colour) {
  colour &= 0xFFFFFF;
  if (surface.BitsPerPixel() == 32) return PixelOfColor(colour);
  // With the default palette, 0x808080 is 381 from white and 384 from black, giving ones; 0x7F7F7F
  // gives 0.
  return Distance(colour, surface.palette[1]) < Distance(colour, surface.palette[0]) ? 0xFFFFFFFF : 0;
}

}  // namespace platform
