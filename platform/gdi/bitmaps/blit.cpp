// PatBlt, BitBlt, StretchBlt, MaskBlt, the DIB transfers, pixels and
// rectangle fills.
#include <algorithm>
#include <cmath>

#include "platform/base/error.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/bitmaps/blit_engine.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/drawing/raster_ops.h"
#include "platform/gdi/regions.h"

using platform::BlitRequest;
using platform::BlitSource;
using platform::LookupDc;

namespace {

// The source DC's rectangle in its device pixels.
void SourceRectangle(const platform::DeviceContext& dc, int x, int y, int width, int height, BlitRequest* r) {
  platform::DeviceRectangle(dc, x, y, width, height, &r->xSource, &r->ySource, &r->widthSource, &r->heightSource);
}

// Shared path of the four DC-to-DC calls below: handles are resolved, rectangles mapped to device
// pixels, and one request goes to RunBlit. The request holds raw pointers, so the shared pointers
// it borrows from must stay in this scope until RunBlit returns.
BOOL Transfer(HDC dest, int x, int y, int width, int height, HDC source, int xs, int ys, int ws, int hs, DWORD rop,
              HBITMAP mask, int xm, int ym, bool stretch) {
  auto dc = LookupDc(dest);
  if (!dc) return FALSE;
  BlitRequest r;
  r.dest = dc.get();
  r.rop = platform::Rop3Index(rop);
  platform::DeviceRectangle(*dc, x, y, width, height, &r.x, &r.y, &r.width, &r.height);
  // Declared outside the block so that the surface behind r.mask outlives it.
  std::shared_ptr<platform::BitmapObject> maskBitmap;
  if (mask != nullptr) {
    maskBitmap = platform::LookupBitmap(mask);
    if (!maskBitmap) return FALSE;
    if (maskBitmap->surface->BitsPerPixel() != 1) return platform::Fail(ERROR_INVALID_PARAMETER);
    r.mask = maskBitmap->surface.get();
    r.xMask = xm, r.yMask = ym;
    // The top byte is the ROP used where the mask bit is 0 or the point lies outside the mask.
    // 0xAACC0020 gives 0xAA there, which leaves the destination as it is, and SRCCOPY elsewhere.
    r.backgroundRop = static_cast<BYTE>(rop >> 24);
  }
  // Either ROP may need the source. When neither does, the source handle is not looked up, which
  // is why PatBlt can pass null.
  const bool usesSource = platform::Rop3UsesSource(r.rop) || (r.mask && platform::Rop3UsesSource(r.backgroundRop));
  std::shared_ptr<platform::DeviceContext> sourceDc;
  BlitSource blitSource;
  if (usesSource) {
    sourceDc = LookupDc(source);
    if (!sourceDc) return FALSE;
    blitSource.surface = sourceDc->Target();
    // Used when a 32-bit source goes to a one-bit destination: pixels equal to this colour become
    // ones, the rest zeros.
    blitSource.background = sourceDc->state.bkColor;
    if (blitSource.surface == nullptr) return FALSE;
    r.source = &blitSource;
    if (stretch) {
      SourceRectangle(*sourceDc, xs, ys, ws, hs, &r);
    } else {
      SourceRectangle(*sourceDc, xs, ys, width, height, &r);
      // An unscaled copy keeps the destination's size in pixels.
      r.widthSource = r.width;
      // The sign is taken over as well. With -10 on both sides the engine flips twice, so the copy
      // comes out unmirrored.
      r.heightSource = r.height;
    }
  }
  // Copying within one surface reads from a snapshot of it.
  std::unique_ptr<platform::Surface> copy;
  // Surfaces are compared, not DC handles, so two DCs on one surface are caught too. Without the
  // snapshot, a copy one row down would write row 1 and then read it back as the source of row 2.
  if (usesSource && blitSource.surface == dc->Target()) {
    const platform::Surface& from = *blitSource.surface;
    copy = platform::Surface::Create(from.Width(), from.Height(), from.BitsPerPixel(), 4);
    if (!copy) return platform::Fail(ERROR_NOT_ENOUGH_MEMORY);
    for (LONG row = 0; row < from.Height(); ++row)
      std::copy(from.Row(row), from.Row(row) + std::min(from.Stride(), copy->Stride()), copy->Row(row));
    // The engine finds the colours of one-bit source pixels through the source surface's palette,
    // so the snapshot needs it too.
    copy->palette[0] = from.palette[0];
    copy->palette[1] = from.palette[1];
    // r.source already points at blitSource, so the request sees the snapshot from here on.
    blitSource.surface = copy.get();
  }
  return platform::RunBlit(r);
}

// Reads a whole DIB for a transfer: a one-bit one (glyphs come that way,
// one call each) is read where it lies through `mono`, any other decoded
// into `pixels`.
bool LoadDib(const void* bits, const BITMAPINFO* info, UINT usage, platform::DibFormat* format,
             platform::DibPixels* pixels, platform::MonoDibRows* mono) {
  if (bits == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (!platform::ReadDibFormat(info, usage, format)) return false;
  // Only uncompressed one-bit rows can be read in place; `mono` is then filled and `pixels` left
  // alone.
  if (format->bitsPerPixel != 1 || format->compression != BI_RGB) return platform::DecodeDib(*format, bits, 0, pixels);
  // The limit decoding would set, kept for the same answer.
  if (static_cast<ULONGLONG>(format->width) * static_cast<ULONGLONG>(format->height) * 4 > platform::kMaxSurfaceBytes) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  // Borrowed, not copied: the caller's memory must stay valid until the blit is done. A non-null
  // value also tells StretchDIBits which of the two forms it got.
  mono->bits = static_cast<const BYTE*>(bits);
  mono->stride = format->stride;
  mono->width = format->width;
  mono->height = format->height;
  mono->topDown = format->topDown;
  // A colour table with fewer than two entries is filled up with black.
  for (size_t i = 0; i < 2; ++i) mono->colours[i] = i < format->colours.size() ? format->colours[i] : 0;
  return true;
}

// The DIB format's colours and decoded pixels, which keep their storage
// from one call to the next (glyphs come one call each). Reached through a
// call, so that thread storage is found once a call.
struct KeptDib {
  platform::DibFormat format;
  platform::DibPixels pixels;
};
[[gnu::noinline]] KeptDib& ThreadKeptDib() {
  // One instance per thread, so no lock is needed, but each use overwrites what the last one on
  // that thread left.
  __attribute__((tls_model("initial-exec"))) thread_local KeptDib kept;
  return kept;
}

}  // namespace

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
  // There is no source DC here, so a ROP that reads one, such as SRCCOPY, is refused before
  // Transfer would look up the null handle.
  if (platform::Rop3UsesSource(platform::Rop3Index(rop))) {
    if (!LookupDc(hdc)) return FALSE;
    return platform::Fail(ERROR_INVALID_PARAMETER);
  }
  return Transfer(hdc, x, y, width, height, nullptr, 0, 0, 0, 0, rop, nullptr, 0, 0, false);
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int xs, int ys, DWORD rop) {
  return Transfer(dest, x, y, width, height, source, xs, ys, width, height, rop, nullptr, 0, 0, false);
}

// The source size goes through the source DC's own mapping. A negative size on one side mirrors
// the image, on both sides it cancels out.
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int xs, int ys, int ws, int hs, DWORD rop) {
  return Transfer(dest, x, y, width, height, source, xs, ys, ws, hs, rop, nullptr, 0, 0, true);
}

BOOL MaskBlt(HDC dest, int x, int y, int width, int height, HDC source, int xs, int ys, HBITMAP mask, int xm, int ym,
             DWORD rop) {
  // Without a mask the foreground ROP applies everywhere, so the background ROP is dropped:
  // 0xAACC0020 becomes 0x00CC0020.
  if (mask == nullptr) rop &= 0x00FFFFFF;
  return Transfer(dest, x, y, width, height, source, xs, ys, width, height, rop, mask, xm, ym, false);
}

int StretchDIBits(HDC hdc, int x, int y, int width, int height, int xs, int ys, int ws, int hs, const void* bits,
                  const BITMAPINFO* info, UINT usage, DWORD rop) {
  auto dc = LookupDc(hdc);
  if (!dc) return 0;
  BlitRequest r;
  r.dest = dc.get();
  r.rop = platform::Rop3Index(rop);
  platform::DeviceRectangle(*dc, x, y, width, height, &r.x, &r.y, &r.width, &r.height);
  KeptDib& kept = ThreadKeptDib();
  platform::DibFormat& format = kept.format;
  platform::DibPixels& pixels = kept.pixels;
  BlitSource source;
  platform::MonoDibRows mono;
  if (platform::Rop3UsesSource(r.rop)) {
    if (!LoadDib(bits, info, usage, &format, &pixels, &mono)) return 0;
    if (mono.bits)
      source.monoDib = &mono;
    else
      source.dib = &pixels;
    // The DIB as the caller packed it travels with the request, which the engine hands whole to a
    // printer device.
    source.packedFormat = &format;
    source.packedBits = bits;
    r.source = &source;
    r.xSource = xs;
    // Rows of a bottom-up DIB are counted from its bottom edge.
    r.ySource = format.topDown ? ys : format.height - ys - hs;
    r.widthSource = ws;
    r.heightSource = hs;
    // With height 100 and ys 10, hs 20 gives 70 above. For hs -20 this gives 90, which the engine
    // turns into start 70 and a mirrored height of 20: the same rows upside down.
    if (!format.topDown && hs < 0) r.ySource = format.height - ys;
  }
  const BOOL drawn = platform::RunBlit(r);
  // A large image's pixels are not kept.
  constexpr size_t kKeptPixels = 1 << 20;
  // Must follow RunBlit, which reads these pixels. Capacity is tested, not size, because it is
  // what the thread would go on holding.
  if (pixels.pixels.capacity() > kKeptPixels) pixels = platform::DibPixels();
  if (!drawn) return 0;
  return std::abs(hs);
}

int SetDIBitsToDevice(HDC hdc, int x, int y, DWORD width, DWORD height, int xs, int ys, UINT startScan, UINT lines,
                      const void* bits, const BITMAPINFO* info, UINT usage) {
  auto dc = LookupDc(hdc);
  if (!dc) return 0;
  platform::DibFormat format;
  if (!platform::ReadDibFormat(info, usage, &format)) return 0;
  if (lines == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF || startScan >= static_cast<UINT>(format.height))
    return 0;
  // With height 100 and startScan 90, 20 lines are cut to 10.
  lines = std::min<UINT>(lines, static_cast<UINT>(format.height) - startScan);
  // The rows in memory are a DIB of their own, `lines` high.
  platform::DibFormat chunk = format;
  chunk.height = static_cast<LONG>(lines);
  // The size read from the header may cover the whole image. For compressed data it cannot be
  // worked out from the row count, so it stays.
  if (chunk.compression == BI_RGB || chunk.compression == BI_BITFIELDS) chunk.imageSize = chunk.stride * lines;
  platform::DibPixels pixels;
  if (bits == nullptr || !platform::DecodeDib(chunk, bits, 0, &pixels)) return 0;
  // Source rows counted from the bottom (from the top for top-down DIBs).
  const LONG first = std::max<LONG>(ys, static_cast<LONG>(startScan));
  const LONG end = std::min<LONG>(ys + static_cast<LONG>(height), static_cast<LONG>(startScan + lines));
  // No overlap draws nothing, yet the lines still count as handled.
  if (end <= first) return static_cast<int>(lines);
  BlitSource source;
  source.dib = &pixels;
  BlitRequest r;
  r.dest = dc.get();
  r.rop = platform::Rop3Index(SRCCOPY);
  r.source = &source;
  r.xSource = xs;
  const LONG count = end - first;
  LONG destTop;
  if (format.topDown) {
    // In that example the source starts at row 0 of the band and is drawn at y + 10.
    r.ySource = first - static_cast<LONG>(startScan);
    destTop = y + (first - ys);
  } else {
    // Here the band's top row is number 29, so the five rows from 25 up are skipped: ySource is 5
    // and destTop is y.
    r.ySource = static_cast<LONG>(startScan + lines) - end;
    destTop = y + (ys + static_cast<LONG>(height) - end);
  }
  platform::DeviceRectangle(*dc, x, destTop, static_cast<int>(width), count, &r.x, &r.y, &r.width, &r.height);
  r.widthSource = r.width;
  r.heightSource = r.height;
  if (!platform::RunBlit(r)) return 0;
  return static_cast<int>(lines);
}

namespace {

// The surface and device point of a logical point the clip lets through.
platform::Surface* VisiblePixel(HDC hdc, int x, int y, POINT* device) {
  auto dc = LookupDc(hdc);
  if (!dc) return nullptr;
  *device = POINT{x, y};
  LPtoDP(hdc, device, 1);
  platform::Surface* surface = dc->Target();
  // PtVisible takes the logical point and maps it itself, so it gets x and y, not the converted
  // point.
  return surface != nullptr && PtVisible(hdc, x, y) ? surface : nullptr;
}

COLORREF ColourOf(const platform::Surface& surface, DWORD value) {
  return surface.BitsPerPixel() == 32 ? platform::ColorOfPixel(value) : surface.palette[value & 1];
}

}  // namespace

COLORREF GetPixel(HDC hdc, int x, int y) {
  POINT p;
  platform::Surface* surface = VisiblePixel(hdc, x, y, &p);
  return surface ? ColourOf(*surface, surface->Get(p.x, p.y)) : CLR_INVALID;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF colour) {
  POINT p;
  platform::Surface* surface = VisiblePixel(hdc, x, y, &p);
  if (surface == nullptr) return CLR_INVALID;
  // The colour is first reduced to what the surface can hold, and that is what is returned: on a
  // one-bit surface, one of its two palette colours.
  const DWORD v = platform::SurfaceValueOfColor(*surface, colour);
  surface->Put(p.x, p.y, v);
  return ColourOf(*surface, v);
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  auto dc = LookupDc(hdc);
  auto object = platform::LookupBrush(brush);
  if (!dc || !object) return 0;
  if (rect == nullptr) return platform::Fail(ERROR_INVALID_PARAMETER);
  BlitRequest r;
  r.dest = dc.get();
  r.rop = platform::Rop3Index(PATCOPY);
  // Takes the place of the brush selected in the DC, which the engine uses when this is null.
  r.brush = object.get();
  // Sizes keep their sign. The engine would turn a negative one round and fill it, hence the test
  // below.
  platform::DeviceRectangle(*dc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, &r.x, &r.y,
                            &r.width, &r.height);
  // An empty or inverted rectangle fills nothing.
  if (r.width <= 0 || r.height <= 0) return 1;
  return platform::RunBlit(r);
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  if (rect == nullptr) return platform::Fail(ERROR_INVALID_PARAMETER);
  if (rect->right <= rect->left || rect->bottom <= rect->top) return LookupDc(hdc) ? 1 : 0;
  // Each side is one logical unit thick and lies inside the rectangle: for 0, 0, 10, 5 the right
  // side is 9, 0, 10, 5. Corners are filled twice, which is harmless only because FillRect
  // overwrites.
  const RECT sides[4] = {{rect->left, rect->top, rect->right, rect->top + 1},
                         {rect->left, rect->bottom - 1, rect->right, rect->bottom},
                         {rect->left, rect->top, rect->left + 1, rect->bottom},
                         {rect->right - 1, rect->top, rect->right, rect->bottom}};
  for (const RECT& side : sides)
    if (!FillRect(hdc, &side, brush)) return 0;
  return 1;
}

BOOL InvertRect(HDC hdc, const RECT* rect) {
  if (rect == nullptr) return platform::Fail(ERROR_INVALID_PARAMETER);
  // Unlike FillRect, an inverted rectangle is not skipped: its negative sizes are turned round and
  // the area is inverted.
  return PatBlt(hdc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, DSTINVERT);
}
