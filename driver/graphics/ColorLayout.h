// Where the red, green and blue channels sit in a 16, 24 or 32-bit pixel,
// found by translating single bits through the engine's colour translation,
// and the conversion of captured pixels to the layout a BI_RGB DIB has
// (5-5-5 for 16 bits; blue, green, red in memory for 24 and 32 bits).
#pragma once

#include "driver/graphics/CapturedImage.h"
#include "platform/ddi/winddi.h"

// The layouts of 24 and 32-bit pixels: red 0xFF0000, green 0xFF00, blue
// 0xFF (standard, as a DIB has it), red and blue exchanged (swapped), or
// anything else. 16-bit pixels are standard when they are 5-5-5.
enum class LayoutKind { Standard = 0, Swapped = 1, Other = 2 };

struct ColorLayout {
  DWORD masks[3] = {0, 0, 0};  // red, green, blue bits of a pixel value
  int shifts[3] = {0, 0, 0};   // the lowest bit of each mask
  LayoutKind kind = LayoutKind::Standard;
};

// The standard layout of a bit count (5-5-5 for 16 bits).
ColorLayout StandardLayout(WORD bitCount);
// The layout of `bitCount`-bit pixels as `xlate` translates them (a bit
// belongs to the channel whose byte of the translated COLORREF it lights);
// the standard layout without a translation or when no bit lights a
// channel.
ColorLayout FindColorLayout(XLATEOBJ* xlate, WORD bitCount);

// A channel of a pixel widened to 8 bits (value * 255 / channel maximum);
// 0 for an empty mask.
BYTE ChannelOf(DWORD pixel, DWORD mask, int shift);

// Brings the pixels of a 16, 24 or 32-bit image into the standard layout:
// 24 and 32-bit pixels in place when the bits are owned (else into a new
// block), 16-bit pixels that are not 5-5-5 into a new block of 24-bit
// pixels. Nothing for standard layouts and other depths. FALSE with
// ERROR_NOT_ENOUGH_MEMORY when a block cannot be had (the image is left as
// it was).
[[nodiscard]] BOOL ConvertToStandardLayout(CapturedImage* image, const ColorLayout& layout);
