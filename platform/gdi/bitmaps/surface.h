// The pixel surfaces GDI draws on: 1 bit per pixel (rows of bits, most
// significant first) and 32 bits per pixel (blue, green, red, unused, as a
// 32-bit DIB holds them). A surface owns its bits; their address never
// changes, so a DIB section can hand it out.
//
// Sizes come from callers and jobs, so Create checks them against the
// limits below before allocating. One thread at a time.
#pragma once

#include <memory>

#include "platform/base/types.h"

namespace platform {

// The largest surface: sides and bytes.
constexpr LONG kMaxSurfaceSide = 65536;
constexpr ULONGLONG kMaxSurfaceBytes = ULONGLONG{1} << 30;

class Surface {
 public:
  // A zero-filled surface of 1 or 32 bits per pixel whose rows are padded
  // to `rowAlign` bytes (2 for device-dependent bitmaps, 4 for DIBs); a
  // `bottomUp` surface keeps its bottom row first in memory, as a
  // bottom-up DIB section does. Null when a side is not above 0 or too
  // large, or the bytes exceed the limit.
  [[nodiscard]] static std::unique_ptr<Surface> Create(LONG width, LONG height, int bitsPerPixel, int rowAlign,
                                                       bool bottomUp = false);

  LONG Width() const { return width_; }
  LONG Height() const { return height_; }
  int BitsPerPixel() const { return bitsPerPixel_; }
  DWORD Stride() const { return stride_; }
  bool BottomUp() const { return bottomUp_; }
  BYTE* Bits() { return bits_.get(); }
  const BYTE* Bits() const { return bits_.get(); }
  // Row y counted from the top of the picture.
  BYTE* Row(LONG y) { return bits_.get() + static_cast<size_t>(bottomUp_ ? height_ - 1 - y : y) * stride_; }
  const BYTE* Row(LONG y) const { return bits_.get() + static_cast<size_t>(bottomUp_ ? height_ - 1 - y : y) * stride_; }
  size_t ByteSize() const { return static_cast<size_t>(stride_) * static_cast<size_t>(height_); }

  // A pixel as the compositor sees it: 0x00RRGGBB for 32 bits, 0 or
  // 0xFFFFFFFF for 1 bit. The point must be inside.
  DWORD Get(LONG x, LONG y) const;
  // Writes a pixel value (the low 24 bits for 32 bits, the lowest bit
  // for 1 bit); the unused byte of a 32-bit pixel becomes 0.
  void Put(LONG x, LONG y, DWORD value);

  // The colours of the two values of a 1-bit surface: black and white for
  // bitmaps, a DIB section's own colour table.
  COLORREF palette[2] = {0x000000, 0xFFFFFF};

 private:
  Surface() = default;
  LONG width_ = 0;
  LONG height_ = 0;
  int bitsPerPixel_ = 0;
  bool bottomUp_ = false;
  DWORD stride_ = 0;
  std::unique_ptr<BYTE[]> bits_;
};

// The 32-bit pixel value (0x00RRGGBB) of a COLORREF, and back. Flags in
// the high byte (PALETTEINDEX, PALETTERGB) are ignored.
inline DWORD PixelOfColor(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
inline COLORREF ColorOfPixel(DWORD p) { return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF); }

// The value a colour takes on a surface: its pixel on 32 bits; on 1 bit
// all ones when the colour is nearer the palette's colour 1 than its
// colour 0 (per-channel distance; colour 0 on ties).
DWORD SurfaceValueOfColor(const Surface& surface, COLORREF colour);

}  // namespace platform
