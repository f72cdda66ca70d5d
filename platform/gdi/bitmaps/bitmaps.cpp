// Bitmap objects: creation, bits, DIB sections, GetDIBits and SetDIBits.
#include "platform/gdi/bitmaps.h"

#include <algorithm>
#include <cstring>

#include "platform/base/error.h"
#include "platform/gdi/bitmaps/dib_codec.h"
#include "platform/gdi/dc/device_context.h"
#include "platform/gdi/objects.h"

using platform::BitmapObject;
using platform::Surface;

namespace {

// Takes the result of Surface::Create unchecked: a null surface becomes ERROR_NOT_ENOUGH_MEMORY
// and a null handle here, so the creating functions share one failure path. Otherwise ownership of
// the surface passes to the new BitmapObject.
HBITMAP Insert(std::unique_ptr<Surface> surface, bool dibSection) {
  if (!surface) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return static_cast<HBITMAP>(
      platform::InsertGdiObject(std::make_shared<BitmapObject>(std::move(surface), dibSection)));
}

HBITMAP StockBitmapHandle() {
  HGDIOBJ handle = nullptr;
  (void)platform::StockBitmap(&handle);
  return static_cast<HBITMAP>(handle);
}

// Zero fails here, so a caller that gives the stock bitmap for a zero size must test for that
// first.
bool SizeOk(int width, int height) {
  return width > 0 && height > 0 && width <= platform::kMaxSurfaceSide && height <= platform::kMaxSurfaceSide;
}

// The colour of a surface pixel as 0x00RRGGBB.
DWORD ColourAt(const Surface& s, LONG x, LONG y) {
  // A 1-bit surface holds palette indexes, not colours, so its value goes through the palette; a
  // 32-bit value is already in the result's form.
  const DWORD v = s.Get(x, y);
  return s.BitsPerPixel() == 32 ? v : platform::PixelOfColor(s.palette[v & 1]);
}

// Writes decoded rows into a surface: DIB row r (top-down) to surface row
// `top` + r, colours converted to the surface's values.
void PutPixels(Surface& s, const platform::DibPixels& pixels, LONG top) {
  for (LONG r = 0; r < pixels.height; ++r) {
    const LONG y = top + r;
    // Rows that fall off the surface are skipped and the width is cut to the narrower side, so the
    // image and the surface may differ in size.
    if (y < 0 || y >= s.Height()) continue;
    const LONG width = std::min(pixels.width, s.Width());
    for (LONG x = 0; x < width; ++x) {
      // The index steps by the decoded width, not the clipped one, since that is how the decoded
      // rows are laid out.
      const size_t i = static_cast<size_t>(r) * pixels.width + x;
      // An empty `defined` means every pixel counts; otherwise unflagged pixels leave the surface
      // as it was.
      if (!pixels.defined.empty() && !pixels.defined[i]) continue;
      s.Put(x, y, platform::SurfaceValueOfColor(s, platform::ColorOfPixel(pixels.pixels[i])));
    }
  }
}

}  // namespace

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  if (width == 0 || height == 0) return StockBitmapHandle();
  // The product can wrap for huge arguments, but the test below also demands exactly one plane, so
  // an accepted depth equals bitsPerPixel.
  const UINT depth = planes * bitsPerPixel;
  if (!SizeOk(width, height) || planes != 1 ||
      (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto surface = Surface::Create(width, height, depth == 1 ? 1 : 32, 2);
  // Insert is called with null just to set the error.
  if (!surface) return Insert(nullptr, false);
  if (bits != nullptr) {
    // WORD-aligned rows of the given depth, read as DIB rows would be.
    const size_t stride = (static_cast<size_t>(width) * depth + 15) / 16 * 2;
    // Each row is decoded as a top-down DIB one row high, which lets the WORD stride replace the
    // DWORD one of a real DIB. For 3 pixels of 24 bits the stride is (72 + 15) / 16 * 2 = 10
    // bytes, where a DIB row would take 12.
    platform::DibFormat format;
    format.width = width;
    format.height = 1;
    format.topDown = true;
    format.bitsPerPixel = static_cast<int>(depth);
    format.stride = static_cast<DWORD>(stride);
    format.imageSize = static_cast<DWORD>(stride);
    const COLORREF mono[2] = {0x000000, 0xFFFFFF};
    format.colours = platform::StandardColourTable(static_cast<int>(depth), mono);
    if (depth == 16) format.masks[0] = 0x7C00, format.masks[1] = 0x03E0, format.masks[2] = 0x001F;
    const BYTE* in = static_cast<const BYTE*>(bits);
    platform::DibPixels row;
    for (LONG y = 0; y < height; ++y) {
      // Returning early frees the half-filled surface, still owned by the local pointer.
      if (!platform::DecodeDib(format, in + static_cast<size_t>(y) * stride, 1, &row)) return nullptr;
      PutPixels(*surface, row, y);
    }
  }
  return Insert(std::move(surface), false);
}

HBITMAP CreateBitmapIndirect(const BITMAP* bitmap) {
  if (bitmap == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // bmWidthBytes is not passed on: CreateBitmap works out the row length from width and depth, so
  // the bits must be packed to the next WORD.
  return CreateBitmap(bitmap->bmWidth, bitmap->bmHeight, bitmap->bmPlanes, bitmap->bmBitsPixel, bitmap->bmBits);
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
  auto dc = platform::LookupDc(hdc);
  if (!dc) return nullptr;
  if (width == 0 || height == 0) return StockBitmapHandle();
  if (!SizeOk(width, height)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const Surface* target = dc->Target();
  // A DC without a target surface gets 32 bits.
  const int depth = target ? target->BitsPerPixel() : 32;
  return Insert(Surface::Create(width, height, depth, 2), false);
}

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD) {
  // Cleared before any check, so each failure below leaves the caller with a null address.
  if (bits) *bits = nullptr;
  if (hdc != nullptr && !platform::LookupDc(hdc)) return nullptr;
  platform::DibFormat format;
  if (!platform::ReadDibFormat(info, usage, &format)) return nullptr;
  // The caller writes pixels straight into the surface's memory with no conversion step, so only
  // layouts the surface itself uses can be accepted: 32 bits with red, green and blue at these
  // masks, or plain 1 bit.
  const bool standard32 =
      format.bitsPerPixel == 32 &&
      (format.compression == BI_RGB || (format.compression == BI_BITFIELDS && format.masks[0] == 0xFF0000 &&
                                        format.masks[1] == 0xFF00 && format.masks[2] == 0xFF));
  const bool mono = format.bitsPerPixel == 1 && format.compression == BI_RGB;
  if (section != nullptr || (!standard32 && !mono)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto surface = Surface::Create(format.width, format.height, format.bitsPerPixel, 4, !format.topDown);
  if (!surface) return Insert(nullptr, true);
  if (mono) {
    // Colours missing from a short table become black.
    surface->palette[0] = format.colours.size() > 0 ? platform::ColorOfPixel(format.colours[0]) : 0;
    surface->palette[1] = format.colours.size() > 1 ? platform::ColorOfPixel(format.colours[1]) : 0;
  }
  // The address is read before the surface is moved into Insert, because the local pointer is
  // empty afterwards. The move hands over the surface without relocating its pixels, so the
  // address stays good.
  BYTE* address = surface->Bits();
  HBITMAP handle = Insert(std::move(surface), true);
  if (handle && bits) *bits = address;
  return handle;
}

HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT usage) {
  if (header == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const LONG height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
  HBITMAP bitmap = CreateCompatibleBitmap(hdc, header->biWidth, height);
  if (bitmap == nullptr || !(init & CBM_INIT)) return bitmap;
  // The size comes from `header` but the layout of the bits from `info`. If no row is written, the
  // new bitmap is deleted, since the caller would get no handle to free it with.
  if (SetDIBits(hdc, bitmap, 0, static_cast<UINT>(height), bits, info, usage) == 0) {
    DeleteObject(bitmap);
    return nullptr;
  }
  return bitmap;
}

LONG GetBitmapBits(HBITMAP handle, LONG size, void* bits) {
  auto bitmap = platform::LookupBitmap(handle);
  if (!bitmap || size < 0) return 0;
  const Surface& s = *bitmap->surface;
  const size_t stride = (static_cast<size_t>(s.Width()) * s.BitsPerPixel() + 15) / 16 * 2;
  const size_t total = stride * s.Height();
  // A null buffer asks for the size needed; `size` is then ignored unless negative.
  if (bits == nullptr) return static_cast<LONG>(total);
  const size_t wanted = std::min(total, static_cast<size_t>(size));
  BYTE* out = static_cast<BYTE*>(bits);
  // The last row may be partial: with a stride of 16, 3 rows and a size of 40, the copies are 16,
  // 16 and 8 bytes.
  for (LONG y = 0; y < s.Height() && static_cast<size_t>(y) * stride < wanted; ++y)
    std::memcpy(out + y * stride, s.Row(y), std::min(stride, wanted - y * stride));
  return static_cast<LONG>(wanted);
}

LONG SetBitmapBits(HBITMAP handle, DWORD size, const void* bits) {
  auto bitmap = platform::LookupBitmap(handle);
  if (!bitmap || bits == nullptr) return 0;
  Surface& s = *bitmap->surface;
  const size_t stride = (static_cast<size_t>(s.Width()) * s.BitsPerPixel() + 15) / 16 * 2;
  const size_t wanted = std::min(stride * s.Height(), static_cast<size_t>(size));
  const BYTE* in = static_cast<const BYTE*>(bits);
  // The bytes go in raw, without colour conversion, and a short buffer leaves the remaining rows
  // unchanged.
  for (LONG y = 0; y < s.Height() && static_cast<size_t>(y) * stride < wanted; ++y)
    std::memcpy(s.Row(y), in + y * stride, std::min(stride, wanted - y * stride));
  return static_cast<LONG>(wanted);
}

int GetDIBits(HDC hdc, HBITMAP handle, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage) {
  auto bitmap = platform::LookupBitmap(handle);
  if (!platform::LookupDc(hdc) || !bitmap) return 0;
  // biSize must cover the full header because the colour table's address is computed from it
  // below.
  if (info == nullptr || usage != DIB_RGB_COLORS || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER))
    return platform::Fail(ERROR_INVALID_PARAMETER);
  const Surface& s = *bitmap->surface;
  BITMAPINFOHEADER& h = info->bmiHeader;
  // This query returns before the colour table is touched, so the caller needs room for the header
  // alone.
  if (bits == nullptr && h.biBitCount == 0) {
    h.biWidth = s.Width();
    h.biHeight = s.Height();
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(s.BitsPerPixel());
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>((static_cast<size_t>(s.Width()) * s.BitsPerPixel() + 31) / 32 * 4 * s.Height());
    h.biClrUsed = h.biClrImportant = 0;
    return 1;
  }
  const int depth = h.biBitCount;
  if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32)
    return platform::Fail(ERROR_INVALID_PARAMETER);
  const std::vector<DWORD> table = platform::StandardColourTable(depth, s.palette);
  RGBQUAD* colours = reinterpret_cast<RGBQUAD*>(reinterpret_cast<BYTE*>(info) + h.biSize);
  // The whole table is written whatever biClrUsed says, so `info` must have room for it. An entry
  // 0x00112233 is stored as blue 0x33, green 0x22, red 0x11.
  for (size_t i = 0; i < table.size(); ++i)
    colours[i] =
        RGBQUAD{static_cast<BYTE>(table[i]), static_cast<BYTE>(table[i] >> 8), static_cast<BYTE>(table[i] >> 16), 0};
  // Rows are as long as the bitmap is wide; biWidth is not read, so the caller's buffer must be
  // sized from the bitmap.
  const DWORD stride = static_cast<DWORD>((static_cast<size_t>(s.Width()) * depth + 31) / 32 * 4);
  h.biCompression = BI_RGB;
  h.biSizeImage = stride * static_cast<DWORD>(s.Height());
  if (bits == nullptr) return 1;
  const bool topDown = h.biHeight < 0;
  // This also keeps the subtraction below from wrapping.
  if (start >= static_cast<UINT>(s.Height())) return 0;
  lines = std::min<UINT>(lines, static_cast<UINT>(s.Height()) - start);
  std::vector<DWORD> row(s.Width());
  BYTE* out = static_cast<BYTE*>(bits);
  for (UINT i = 0; i < lines; ++i) {
    const UINT scan = start + i;  // from the bottom (from the top for top-down)
    // In a bitmap of 10 rows with start 2, the first row out is y = 7 for a bottom-up layout and y
    // = 2 for a top-down one.
    const LONG y = topDown ? static_cast<LONG>(scan) : s.Height() - 1 - static_cast<LONG>(scan);
    for (LONG x = 0; x < s.Width(); ++x) row[x] = ColourAt(s, x, y);
    BYTE* target = out + static_cast<size_t>(i) * stride;
    // Clearing the row first gives its padding bytes a defined value.
    std::memset(target, 0, stride);
    platform::EncodeDibRow(row.data(), s.Width(), depth, table, target);
  }
  return static_cast<int>(lines);
}

int SetDIBits(HDC hdc, HBITMAP handle, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
  auto bitmap = platform::LookupBitmap(handle);
  if ((hdc != nullptr && !platform::LookupDc(hdc)) || !bitmap) return 0;
  platform::DibFormat format;
  if (!platform::ReadDibFormat(info, usage, &format)) return 0;
  if (bits == nullptr || lines == 0 || start >= static_cast<UINT>(format.height))
    return platform::Fail(ERROR_INVALID_PARAMETER);
  lines = std::min<UINT>(lines, static_cast<UINT>(format.height) - start);
  const bool rle = format.compression == BI_RLE8 || format.compression == BI_RLE4;
  // `bits` begins at row `start`, so an uncompressed chunk is cut to the rows passed and the
  // decoder does not expect a whole image. RLE rows have no fixed length, so that format stays
  // whole.
  platform::DibFormat chunk = format;
  if (!rle) {
    chunk.height = static_cast<LONG>(lines);
    chunk.imageSize = chunk.stride * lines;
  }
  platform::DibPixels pixels;
  if (!platform::DecodeDib(chunk, bits, 0, &pixels)) return 0;
  // The chunk's top row is DIB row start + lines - 1 from the bottom.
  const LONG top = rle || format.topDown ? static_cast<LONG>(start) * (rle ? 0 : 1)
                                         : format.height - static_cast<LONG>(start + lines);
  // For a bottom-up DIB of 10 rows with start 2 and 3 lines, top is 10 - 5 = 5 and surface rows 5
  // to 7 are written; top-down, top is 2. RLE is placed from row 0 whatever `start` is.
  PutPixels(*bitmap->surface, pixels, top);
  // The count is of the rows taken from the DIB after clamping, including those PutPixels clipped
  // away.
  return static_cast<int>(lines);
}
