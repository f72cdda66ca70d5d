// Pens, brushes, palettes and stock objects; typed handle lookups.
#include "platform/gdi/objects/gdi_objects.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <mutex>

#include "platform/base/error.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/bitmaps/dib_codec.h"
#include "platform/gdi/dc/device_context.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/regions.h"
#include "platform/gdi/text/font_object.h"

namespace platform {
namespace {

// The largest brush pattern, and the most user style entries.
constexpr LONG kMaxPatternSide = 1024;
constexpr DWORD kMaxStyleEntries = 16;

// Looks up a handle and casts it to T once its kind matches `kind` or `other`. Font as `other`
// stands for "no second kind", so a font handle is still refused. The cast is unchecked: the kinds
// passed must be ones that only T's constructor sets.
template <typename T>
std::shared_ptr<T> LookupKind(HGDIOBJ handle, GdiKind kind, GdiKind other = GdiKind::Font) {
  auto found = LookupGdiObject(handle);
  // The test goes through the GdiObject pointer, because PenObject hides Kind() with one that
  // returns the line style.
  if (!found || (found->Kind() != kind && (other == GdiKind::Font || found->Kind() != other))) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return std::static_pointer_cast<T>(found);
}

// Makes a plain pen, not an extended one, and repeats the colour in its solid LOGBRUSH so that
// both descriptions agree. The pen has no handle until it is inserted.
std::shared_ptr<PenObject> MakePen(DWORD style, DWORD width, COLORREF colour, bool stock) {
  auto pen = std::make_shared<PenObject>(false, stock);
  pen->style = style;
  pen->width = width;
  pen->colour = colour;
  pen->brush = LOGBRUSH{BS_SOLID, colour, 0};
  return pen;
}

// The brush has no handle yet, so a caller can still fill in its pattern before InsertGdiObject
// makes it visible to other threads.
std::shared_ptr<BrushObject> MakeBrush(UINT style, COLORREF colour, ULONG_PTR hatch, bool stock) {
  return std::make_shared<BrushObject>(LOGBRUSH{style, colour, hatch}, stock);
}

}  // namespace

std::shared_ptr<BitmapObject> LookupBitmap(HGDIOBJ h) { return LookupKind<BitmapObject>(h, GdiKind::Bitmap); }
std::shared_ptr<BrushObject> LookupBrush(HGDIOBJ h) { return LookupKind<BrushObject>(h, GdiKind::Brush); }
// Pens from CreatePen and from ExtCreatePen have different kinds but share one class, so both are
// accepted here.
std::shared_ptr<PenObject> LookupPen(HGDIOBJ h) { return LookupKind<PenObject>(h, GdiKind::Pen, GdiKind::ExtPen); }
std::shared_ptr<RegionObject> LookupRegion(HGDIOBJ h) { return LookupKind<RegionObject>(h, GdiKind::Region); }
std::shared_ptr<PaletteObject> LookupPalette(HGDIOBJ h) { return LookupKind<PaletteObject>(h, GdiKind::Palette); }

int RegionKind(const pixman_region32_t& region) {
  // The cast is for a pixman signature without const; counting the rectangles does not change the
  // region. An L-shaped region needs two rectangles and so is COMPLEXREGION.
  const int n = pixman_region32_n_rects(const_cast<pixman_region32_t*>(&region));
  return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Each call gives the same bitmap and handle; call_once keeps two threads from making it twice.
// `handle` is written unconditionally and must not be null.
std::shared_ptr<BitmapObject> StockBitmap(HGDIOBJ* handle) {
  static std::shared_ptr<BitmapObject> bitmap;
  static HGDIOBJ stockHandle = nullptr;
  static std::once_flag once;
  std::call_once(once, [] {
    bitmap = std::make_shared<BitmapObject>(Surface::Create(1, 1, 1, 2), false, true);
    stockHandle = InsertGdiObject(bitmap);
  });
  *handle = stockHandle;
  return bitmap;
}

// The default palette: the 20 static colours of the system palette, the
// first ten and the last ten of its 256 entries.
std::shared_ptr<PaletteObject> DefaultPalette() {
  // Entries 0 to 9 here are system entries 0 to 9, and entries 10 to 19 are system entries 246 to
  // 255.
  static const PALETTEENTRY kStatic[20] = {
      {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
      {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
      {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},
      {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0}};
  auto palette = std::make_shared<PaletteObject>(true);
  palette->entries.assign(std::begin(kStatic), std::end(kStatic));
  return palette;
}

const StockObjects& StockObjectTable() {
  // Made on first use; afterwards finding it is one load (drawing calls ask
  // for it on every brush).
  static const StockObjects stock = [] {
    StockObjects made;
    auto add = [&made](int index, std::shared_ptr<GdiObject> object) {
      // The copy has to come before the move on the next line, which leaves `object` empty. The
      // reference kept here holds the stock object for the life of the process.
      made.objects[index] = object;
      made.handles[index] = InsertGdiObject(std::move(object));
    };
    add(WHITE_BRUSH, MakeBrush(BS_SOLID, 0xFFFFFF, 0, true));
    add(LTGRAY_BRUSH, MakeBrush(BS_SOLID, 0xC0C0C0, 0, true));
    add(GRAY_BRUSH, MakeBrush(BS_SOLID, 0x808080, 0, true));
    add(DKGRAY_BRUSH, MakeBrush(BS_SOLID, 0x404040, 0, true));
    add(BLACK_BRUSH, MakeBrush(BS_SOLID, 0x000000, 0, true));
    add(NULL_BRUSH, MakeBrush(BS_NULL, 0, 0, true));
    add(WHITE_PEN, MakePen(PS_SOLID, 0, 0xFFFFFF, true));
    add(BLACK_PEN, MakePen(PS_SOLID, 0, 0x000000, true));
    add(NULL_PEN, MakePen(PS_NULL, 0, 0, true));
    add(DEFAULT_PALETTE, DefaultPalette());
    // The DC brush and pen take the DC's colours when drawn.
    add(DC_BRUSH, MakeBrush(BS_SOLID, 0xFFFFFF, 0, true));
    add(DC_PEN, MakePen(PS_SOLID, 0, 0, true));
    HGDIOBJ font = nullptr;
    auto system = StockSystemFont(&font);
    // The seven font indices share one object and one handle, so these stock fonts cannot be told
    // apart by handle.
    for (int index : {OEM_FIXED_FONT, ANSI_FIXED_FONT, ANSI_VAR_FONT, SYSTEM_FONT, DEVICE_DEFAULT_FONT,
                      SYSTEM_FIXED_FONT, DEFAULT_GUI_FONT}) {
      made.objects[index] = system;
      made.handles[index] = font;
    }
    return made;
  }();
  return stock;
}

// A pattern brush's colours from a bitmap (a 1-bit one keeps 0 and 1).
bool PatternFromSurface(const Surface& surface, BrushPattern* pattern) {
  // A larger bitmap is cropped, not refused: only columns and rows 0 to 1023 are read.
  const LONG w = surface.Width() < kMaxPatternSide ? surface.Width() : kMaxPatternSide;
  const LONG h = surface.Height() < kMaxPatternSide ? surface.Height() : kMaxPatternSide;
  pattern->width = w;
  pattern->height = h;
  pattern->mono = surface.BitsPerPixel() == 1;
  pattern->pixels.resize(static_cast<size_t>(w) * h);
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x) {
      const DWORD v = surface.Get(x, y);
      // Pixels are stored row after row without padding: in a pattern 8 wide, x = 3, y = 2 lands
      // at 2 * 8 + 3 = 19.
      pattern->pixels[static_cast<size_t>(y) * w + x] = pattern->mono ? (v & 1) : v;
    }
  return true;
}

}  // namespace platform

using platform::InsertGdiObject;

HGDIOBJ GetStockObject(int index) {
  // The stock numbering has a gap at 9, between NULL_PEN and OEM_FIXED_FONT. The range check also
  // keeps the index inside the 20-entry handle array.
  if (index < 0 || index > DC_PEN || index == 9) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return platform::StockObjectTable().handles[index];
}

HPEN CreatePen(int style, int width, COLORREF colour) {
  if (style < PS_SOLID || style > PS_INSIDEFRAME) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Wide pens draw styled lines solid.
  if (width > 1 && style >= PS_DASH && style <= PS_DASHDOTDOT) style = PS_SOLID;
  // A negative width becomes 0. A dashed pen of width 3 has become solid by now, while one of
  // width 1 keeps its dashes.
  return static_cast<HPEN>(InsertGdiObject(
      platform::MakePen(static_cast<DWORD>(style), width < 0 ? 0 : static_cast<DWORD>(width), colour, false)));
}

HPEN CreatePenIndirect(const LOGPEN* pen) {
  if (pen == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Only the x of lopnWidth counts; its y is ignored.
  return CreatePen(static_cast<int>(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor);
}

HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* styles) {
  const DWORD kind = style & PS_STYLE_MASK;
  const bool geometric = (style & PS_TYPE_MASK) == PS_GEOMETRIC;
  const bool user = kind == PS_USERSTYLE;
  // `bad` gathers the checks in an order that matters: a null brush sets it first, and the
  // short-circuits below then keep the brush from being read.
  bool bad = brush == nullptr || kind > PS_ALTERNATE || (style & PS_TYPE_MASK) > PS_GEOMETRIC;
  // A cosmetic pen must be one unit wide with a solid brush and cannot be PS_INSIDEFRAME;
  // PS_ALTERNATE in turn is refused for geometric pens.
  bad = bad || (!geometric && (width != 1 || brush->lbStyle != BS_SOLID || kind == PS_INSIDEFRAME));
  bad = bad || (geometric && kind == PS_ALTERNATE) || width > 0x7FFFFFFF;
  // A user style needs 1 to 16 entries and a non-null array; the other styles must come with a
  // count of 0. PS_USERSTYLE with {4, 2} passes, PS_DASH with the same two entries fails.
  bad = bad || (user ? (styleCount == 0 || styleCount > platform::kMaxStyleEntries || !styles) : styleCount != 0);
  if (!bad && brush->lbStyle != BS_SOLID && brush->lbStyle != BS_NULL && brush->lbStyle != BS_HATCHED) bad = true;
  if (bad) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto pen = std::make_shared<platform::PenObject>(true);
  pen->style = style;
  pen->width = width;
  pen->colour = brush->lbColor;
  pen->brush = *brush;
  // A null brush makes the pen draw nothing. Only the style bits are replaced, so type, caps and
  // joins stay: PS_GEOMETRIC | PS_DASH (0x10001) becomes 0x10005.
  if (brush->lbStyle == BS_NULL) pen->style = (style & ~PS_STYLE_MASK) | PS_NULL;
  if (brush->lbStyle == BS_HATCHED) {
    if (brush->lbHatch > HS_DIAGCROSS) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    // This brush gets no handle of its own; the pen owns it, and it goes when the pen does.
    pen->brushObject = platform::MakeBrush(BS_HATCHED, brush->lbColor, brush->lbHatch, false);
  }
  // The entries are copied, so the caller's array need not outlive the call.
  if (user) pen->userStyle.assign(styles, styles + styleCount);
  return static_cast<HPEN>(InsertGdiObject(pen));
}

HBRUSH CreateSolidBrush(COLORREF colour) {
  return static_cast<HBRUSH>(InsertGdiObject(platform::MakeBrush(BS_SOLID, colour, 0, false)));
}

HBRUSH CreateHatchBrush(int hatch, COLORREF colour) {
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return static_cast<HBRUSH>(
      InsertGdiObject(platform::MakeBrush(BS_HATCHED, colour, static_cast<ULONG_PTR>(hatch), false)));
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  auto source = platform::LookupBitmap(bitmap);
  if (!source) return nullptr;
  auto brush = platform::MakeBrush(BS_PATTERN, 0, 0, false);
  // The pixels are copied into the brush, so later drawing on the bitmap, or deleting it, does not
  // change the brush.
  platform::PatternFromSurface(*source->surface, &brush->pattern);
  // A DIB section's colours are its own, not the DC's text and background.
  if (brush->pattern.mono && source->dibSection) {
    // Each 0 or 1 is replaced by the colour at that place in the section's palette. Clearing
    // `mono` goes with it: left set, the new values would be taken for text and background bits.
    brush->pattern.mono = false;
    for (DWORD& v : brush->pattern.pixels) v = platform::PixelOfColor(source->surface->palette[v & 1]);
  }
  return static_cast<HBRUSH>(InsertGdiObject(brush));
}

HBRUSH CreateDIBPatternBrushPt(const void* packedDib, UINT usage) {
  platform::DibFormat format;
  const BITMAPINFO* info = static_cast<const BITMAPINFO*>(packedDib);
  if (!platform::ReadDibFormat(info, usage, &format)) return nullptr;
  // Unlike the cropping in PatternFromSurface, a DIB over 1024 on either side is refused, and this
  // happens before any pixels are decoded.
  if (format.width > platform::kMaxPatternSide || format.height > platform::kMaxPatternSide) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The DIB may lie anywhere in a record: its header size is read as bytes.
  DWORD headerSize;
  std::memcpy(&headerSize, packedDib, sizeof headerSize);
  // Works out what lies between the header and the pixels. With a 40-byte header, a 16-colour
  // table puts the pixels at 40 + 64 = 104, and BI_BITFIELDS puts them at 40 + 12 = 52, after
  // three DWORD masks. A header of 52 bytes or more holds those masks itself.
  const size_t tableBytes = format.bitsPerPixel <= 8                                ? format.colours.size() * 4
                            : format.compression == BI_BITFIELDS && headerSize < 52 ? 12
                                                                                    : 0;
  const BYTE* bits = static_cast<const BYTE*>(packedDib) + headerSize + tableBytes;
  platform::DibPixels pixels;
  if (!platform::DecodeDib(format, bits, 0, &pixels)) return nullptr;
  auto brush = platform::MakeBrush(BS_DIBPATTERN, 0, 0, false);
  brush->pattern.width = pixels.width;
  brush->pattern.height = pixels.height;
  // `mono` keeps its default of false, so even a 1-bit DIB is painted in its own colours and not
  // in the DC's.
  brush->pattern.pixels = std::move(pixels.pixels);
  return static_cast<HBRUSH>(InsertGdiObject(brush));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
  if (brush == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // lbHatch changes meaning with the style: a hatch number, a bitmap handle, or the address of a
  // packed DIB. For BS_DIBPATTERNPT the low word of lbColor carries the colour-table usage.
  switch (brush->lbStyle) {
    case BS_SOLID:
      return CreateSolidBrush(brush->lbColor);
    case BS_NULL:
      return static_cast<HBRUSH>(InsertGdiObject(platform::MakeBrush(BS_NULL, 0, 0, false)));
    case BS_HATCHED:
      return CreateHatchBrush(static_cast<int>(brush->lbHatch), brush->lbColor);
    case BS_PATTERN:
      return CreatePatternBrush(reinterpret_cast<HBITMAP>(brush->lbHatch));
    case BS_DIBPATTERNPT:
      return CreateDIBPatternBrushPt(reinterpret_cast<const void*>(brush->lbHatch), LOWORD(brush->lbColor));
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

HPALETTE CreatePalette(const LOGPALETTE* palette) {
  if (palette == nullptr || palette->palVersion != 0x300 || palette->palNumEntries == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto object = std::make_shared<platform::PaletteObject>();
  // palPalEntry is the start of a trailing array, so the caller's block must really hold
  // palNumEntries entries. They are copied into the palette.
  object->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
  return static_cast<HPALETTE>(InsertGdiObject(object));
}

HPALETTE CreateHalftonePalette(HDC hdc) {
  // A null DC is accepted. Any other must be valid, but it has no influence on the colours.
  if (hdc != nullptr && !platform::LookupDc(hdc)) return nullptr;
  auto object = std::make_shared<platform::PaletteObject>();
  for (DWORD v : platform::StandardColourTable(8, nullptr))
    object->entries.push_back(
        PALETTEENTRY{static_cast<BYTE>(v >> 16), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v), 0});
  return static_cast<HPALETTE>(InsertGdiObject(object));
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries) {
  auto object = platform::LookupPalette(palette);
  if (!object) return 0;
  const size_t size = object->entries.size();
  // With a null buffer the result is the palette's full size, whatever `start` and `count` say.
  if (!entries) return static_cast<UINT>(size);
  if (start >= size) return 0;
  // `start` is below `size` by now, so the subtraction cannot wrap. From 20 entries, start 15 and
  // count 10 copy 5.
  const size_t copied = std::min<size_t>(count, size - start);
  std::copy_n(object->entries.begin() + static_cast<std::ptrdiff_t>(start), copied, entries);
  return static_cast<UINT>(copied);
}

HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL) {
  auto dc = platform::LookupDc(hdc);
  auto object = platform::LookupPalette(palette);
  if (!dc || !object) return nullptr;
  HGDIOBJ old = dc->state.paletteHandle;
  // The DC keeps its own reference, so the palette outlives its handle while selected. Object and
  // handle are replaced together so that the next call returns the right previous handle.
  dc->state.palette = object;
  dc->state.paletteHandle = palette;
  return static_cast<HPALETTE>(old);
}

// Only checks the DC: no colours are mapped, so the count of changed entries is 0 for every valid
// one.
UINT RealizePalette(HDC hdc) {
  if (!platform::LookupDc(hdc)) return GDI_ERROR;
  return 0;
}
