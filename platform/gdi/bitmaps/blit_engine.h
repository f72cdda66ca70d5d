// The block-transfer engine: a source image resampled onto a destination
// rectangle by the stretch mode, combined with the brush pattern and the
// destination by a ROP3 (or two, chosen by a mask), within the visible
// region of the destination DC.
#pragma once

#include "platform/gdi/bitmaps/dib_codec.h"
#include "platform/gdi/dc/device_context.h"
#include "platform/gdi/drawing/raster.h"

namespace platform {

// A one-bit DIB read where it lies, without decoding it first: rows of
// `stride` bytes, the first pixel in the high bit, bottom-up unless
// `topDown`; a clear bit takes colours[0], a set bit colours[1]
// (0x00RRGGBB). The bits are the caller's and outlive the transfer.
struct MonoDibRows {
  const BYTE* bits = nullptr;
  DWORD stride = 0;
  LONG width = 0, height = 0;
  bool topDown = false;
  DWORD colours[2] = {0, 0};

  // Row `y` counted from the top.
  const BYTE* Row(LONG y) const {
    return bits + static_cast<size_t>(topDown ? y : height - 1 - y) * static_cast<size_t>(stride);
  }
  DWORD Pixel(LONG x, LONG y) const { return colours[(Row(y)[x >> 3] >> (7 - (x & 7))) & 1]; }
};

// Where source pixels come from and how they become destination values.
struct BlitSource {
  // A DC's surface (a device-dependent bitmap or the screen)...
  const Surface* surface = nullptr;
  // ... or a decoded DIB...
  const DibPixels* dib = nullptr;
  // ... or a one-bit DIB's own rows.
  const MonoDibRows* monoDib = nullptr;
  // A DIB as the caller gave it (its checked format and its bits), beside
  // the pixels above: a printer's driver takes it in its own depth.
  const DibFormat* packedFormat = nullptr;
  const void* packedBits = nullptr;
  // The source DC's background colour: a colour surface drawn on a 1-bit
  // one gives 1 where it has this colour.
  COLORREF background = 0xFFFFFF;

  LONG Width() const { return surface ? surface->Width() : dib ? dib->width : monoDib->width; }
  LONG Height() const { return surface ? surface->Height() : dib ? dib->height : monoDib->height; }
};

struct BlitRequest {
  DeviceContext* dest = nullptr;
  // Destination rectangle in device pixels; negative extents mirror.
  LONG x = 0, y = 0, width = 0, height = 0;
  const BlitSource* source = nullptr;  // null for pattern operations
  // Source rectangle in source pixels (top-down rows); negative extents mirror.
  LONG xSource = 0, ySource = 0, widthSource = 0, heightSource = 0;
  BYTE rop = 0;
  // MaskBlt: where the mask's bit is 0 the background ROP applies.
  const Surface* mask = nullptr;
  LONG xMask = 0, yMask = 0;
  BYTE backgroundRop = 0;
  const BrushObject* brush = nullptr;  // null: the DC's
};

// Runs a transfer; FALSE for a DC without a surface. Transfers without a
// mask onto a 32-bit surface, with a solid pattern and one source pixel
// per destination pixel, are done a row at a time; the rest pixel by
// pixel.
BOOL RunBlit(const BlitRequest& request);
// The same transfer pixel by pixel, whatever it is: the rule the row
// paths must match pixel for pixel (tests compare the two).
BOOL RunBlitPerPixel(const BlitRequest& request);

// The destination rectangle of logical x, y, width, height on a DC.
void DeviceRectangle(const DeviceContext& dc, int x, int y, int width, int height, LONG* dx, LONG* dy, LONG* dw,
                     LONG* dh);

}  // namespace platform
