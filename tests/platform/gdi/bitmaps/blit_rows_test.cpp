// The blit engine's row paths against its per-pixel compositor: every
// transfer of a table (ROPs, sources of each kind, odd sizes, stretching,
// mirroring, clipping, rectangles reaching outside either surface, both
// destination depths) run both ways on the same noise must leave the same
// bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/gdi/bitmaps/blit_engine.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/drawing/raster_ops.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/regions.h"
#include "platform/gdi/text_out.h"
#include "tests/common/machine_fixture.h"
#include "tests/platform/gdi/canvas.h"

namespace {

using vqxtest::Canvas;

class BlitRowsTest : public vqxtest::MachineTest {};

// A repeatable noise of colours; `salt` tells surfaces apart.
COLORREF Noise(int x, int y, int salt) {
  unsigned v = static_cast<unsigned>(x * 73856093 ^ y * 19349663 ^ salt * 83492791);
  v ^= v >> 13, v *= 0x5bd1e995u, v ^= v >> 15;
  return v & 0xFFFFFF;
}

void FillNoise(const Canvas& canvas, int salt) {
  for (int y = 0; y < canvas.height(); ++y)
    for (int x = 0; x < canvas.width(); ++x) SetPixel(canvas.dc(), x, y, Noise(x, y, salt));
}

std::vector<BYTE> Bytes(const Canvas& canvas) {
  const platform::Surface& s = *platform::LookupDc(canvas.dc())->Target();
  return std::vector<BYTE>(s.Bits(), s.Bits() + s.ByteSize());
}

enum class Source { None, Deep, Mono, Dib, MonoDib };

struct Geometry {
  const char* name;
  LONG x, y, width, height;
  LONG xs, ys, ws, hs;
  int clip;  // 0 none, 1 a rectangle, 2 two rectangles
  int stretchMode;
};

// Destination 29 x 13, sources 23 x 11.
const Geometry kGeometries[] = {
    {"one pixel", 3, 4, 1, 1, 2, 2, 1, 1, 0, COLORONCOLOR},
    {"odd width", 1, 2, 17, 7, 3, 1, 17, 7, 0, BLACKONWHITE},
    {"whole, clipped to a rectangle", 0, 0, 23, 11, 0, 0, 23, 11, 1, BLACKONWHITE},
    {"two clip rectangles", 2, 1, 21, 10, 1, 0, 21, 10, 2, BLACKONWHITE},
    {"beyond the destination", -5, -3, 40, 20, 0, 0, 40, 20, 0, BLACKONWHITE},
    {"source beyond its surface", 0, 0, 20, 10, 10, 5, 20, 10, 0, BLACKONWHITE},
    {"source left of and above it", 4, 2, 15, 9, -6, -4, 15, 9, 1, BLACKONWHITE},
    {"enlarged", 1, 1, 27, 12, 2, 1, 11, 5, 0, BLACKONWHITE},
    {"enlarged by a fraction", 0, 1, 26, 11, 1, 2, 7, 4, 2, HALFTONE},
    {"shrunk, halftone", 0, 0, 9, 5, 0, 0, 23, 11, 0, HALFTONE},
    {"shrunk, colour on colour", 2, 3, 9, 5, 1, 0, 21, 11, 1, COLORONCOLOR},
    {"mirrored across", 20, 0, -17, 9, 2, 1, 17, 9, 0, BLACKONWHITE},
    {"mirrored source, both ways", 1, 1, 15, 9, 18, 10, -15, -9, 2, COLORONCOLOR},
};

const BYTE kRops[] = {0xCC, 0x88, 0xEE, 0x66, 0xF0, 0x5A, 0x55, 0x00, 0xFF, 0xAA, 0x33, 0xB8, 0xE2, 0x0F};

void SetClip(HDC dc, int clip) {
  if (clip == 0) return;
  HRGN region = CreateRectRgn(2, 1, 19, 9);
  if (clip == 2) {
    HRGN other = CreateRectRgn(12, 5, 27, 12);
    CombineRgn(region, region, other, RGN_OR);
    DeleteObject(other);
  }
  SelectClipRgn(dc, region);
  DeleteObject(region);
}

struct Case {
  int destDepth;
  Source source;
  BYTE rop;
  const Geometry* geometry;
  HBRUSH brush;
  std::string Name() const {
    static const char* sources[] = {"no source", "32-bit source", "1-bit source", "DIB source", "1-bit DIB rows"};
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02X", rop);
    return std::to_string(destDepth) + "-bit destination, " + sources[static_cast<int>(source)] + ", ROP " + hex +
           ", " + geometry->name;
  }
};

// Runs one case both ways and compares the destinations' bytes.
void ExpectSameBothWays(const Case& c, const Canvas& deep, const Canvas& mono, const platform::DibPixels& dib,
                        const platform::MonoDibRows& monoDib) {
  const Geometry& g = *c.geometry;
  Canvas rows(29, 13, c.destDepth), pixels(29, 13, c.destDepth);
  FillNoise(rows, 1);
  FillNoise(pixels, 1);
  for (const Canvas* canvas : {&rows, &pixels}) {
    SetClip(canvas->dc(), g.clip);
    SetStretchBltMode(canvas->dc(), g.stretchMode);
    SelectObject(canvas->dc(), c.brush);
    SetTextColor(canvas->dc(), RGB(0x12, 0x34, 0x56));
    SetBkColor(canvas->dc(), RGB(0xAB, 0xCD, 0xEF));
  }
  platform::BlitSource source;
  source.background = RGB(0x80, 0x80, 0x80);
  if (c.source == Source::Deep) source.surface = platform::LookupDc(deep.dc())->Target();
  if (c.source == Source::Mono) source.surface = platform::LookupDc(mono.dc())->Target();
  if (c.source == Source::Dib) source.dib = &dib;
  if (c.source == Source::MonoDib) source.monoDib = &monoDib;
  const auto request = [&](const Canvas& canvas) {
    platform::BlitRequest r;
    r.dest = platform::LookupDc(canvas.dc()).get();
    r.x = g.x, r.y = g.y, r.width = g.width, r.height = g.height;
    r.rop = c.rop;
    if (c.source != Source::None) {
      r.source = &source;
      r.xSource = g.xs, r.ySource = g.ys, r.widthSource = g.ws, r.heightSource = g.hs;
    }
    return r;
  };
  const auto rowsDc = platform::LookupDc(rows.dc());
  const auto pixelsDc = platform::LookupDc(pixels.dc());
  platform::BlitRequest fast = request(rows), slow = request(pixels);
  fast.dest = rowsDc.get(), slow.dest = pixelsDc.get();
  ASSERT_TRUE(platform::RunBlit(fast));
  ASSERT_TRUE(platform::RunBlitPerPixel(slow));
  EXPECT_EQ(Bytes(rows), Bytes(pixels)) << c.Name();
}

// A bottom-up one-bit DIB of 23 x 11 noise bits whose colours have their
// unused byte set.
struct MonoDibFixture {
  std::vector<BYTE> bits;
  platform::MonoDibRows rows;
  MonoDibFixture() : bits(4 * 11) {
    for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<BYTE>(Noise(static_cast<int>(i), 7, 6));
    rows.bits = bits.data();
    rows.stride = 4;
    rows.width = 23, rows.height = 11;
    rows.colours[0] = platform::PixelOfColor(RGB(0x21, 0x43, 0x65)) | 0x7F000000;
    rows.colours[1] = platform::PixelOfColor(RGB(0xFE, 0xDC, 0xBA)) | 0x7F000000;
  }
};

TEST_F(BlitRowsTest, RowPathsLeaveTheBytesOfThePerPixelCompositor) {
  Canvas deep(23, 11), mono(23, 11, 1);
  FillNoise(deep, 2);
  FillNoise(mono, 3);
  // Decoded DIB pixels whose unused byte is set: only colour bits may land.
  platform::DibPixels dib;
  dib.width = 23, dib.height = 11;
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 23; ++x) dib.pixels.push_back(platform::PixelOfColor(Noise(x, y, 4)) | 0x5A000000);
  const MonoDibFixture monoDib;
  HBRUSH solid = CreateSolidBrush(RGB(0x3C, 0x99, 0xD2));
  HBRUSH hatched = CreateHatchBrush(HS_DIAGCROSS, RGB(0x10, 0x20, 0x30));
  HBRUSH none = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  for (int depth : {32, 1})
    for (Source source : {Source::None, Source::Deep, Source::Mono, Source::Dib, Source::MonoDib})
      for (BYTE rop : kRops) {
        const bool usesSource = platform::Rop3UsesSource(rop);
        if (usesSource == (source == Source::None)) continue;
        for (const Geometry& g : kGeometries)
          for (HBRUSH brush : {solid, hatched, none})
            ExpectSameBothWays(Case{depth, source, rop, &g, brush}, deep, mono, dib, monoDib.rows);
      }
  DeleteObject(solid);
  DeleteObject(hatched);
}

TEST_F(BlitRowsTest, OneBitDibRowsDrawAsTheirDecodedPixels) {
  // A one-bit DIB read where it lies against the same DIB decoded, both
  // row orders, over every ROP and geometry of the table; white and black
  // colours are the ones the row path leaves pixels alone for.
  MonoDibFixture fixture;
  struct Colours {
    COLORREF zero, one;
  };
  for (const Colours colours :
       {Colours{RGB(0x21, 0x43, 0x65), RGB(0xFF, 0xFF, 0xFF)}, Colours{RGB(0, 0, 0), RGB(0xFE, 0xDC, 0xBA)}})
    for (bool topDown : {false, true}) {
      platform::MonoDibRows rows = fixture.rows;
      rows.topDown = topDown;
      rows.colours[0] = platform::PixelOfColor(colours.zero);
      rows.colours[1] = platform::PixelOfColor(colours.one);
      platform::DibFormat format;
      format.width = 23, format.height = 11, format.topDown = topDown, format.bitsPerPixel = 1;
      format.compression = BI_RGB, format.stride = 4, format.imageSize = 44;
      format.colours = {rows.colours[0], rows.colours[1]};
      platform::DibPixels decoded;
      ASSERT_TRUE(platform::DecodeDib(format, fixture.bits.data(), 0, &decoded));
      platform::BlitSource raw, pixels;
      raw.monoDib = &rows;
      pixels.dib = &decoded;
      for (int depth : {32, 1})
        for (BYTE rop : kRops) {
          if (!platform::Rop3UsesSource(rop)) continue;
          for (const Geometry& g : kGeometries) {
            Canvas a(29, 13, depth), b(29, 13, depth);
            FillNoise(a, 8);
            FillNoise(b, 8);
            const auto run = [&](const Canvas& canvas, const platform::BlitSource& source) {
              SetClip(canvas.dc(), g.clip);
              SetStretchBltMode(canvas.dc(), g.stretchMode);
              const auto dc = platform::LookupDc(canvas.dc());
              platform::BlitRequest r;
              r.dest = dc.get();
              r.x = g.x, r.y = g.y, r.width = g.width, r.height = g.height;
              r.rop = rop;
              r.source = &source;
              r.xSource = g.xs, r.ySource = g.ys, r.widthSource = g.ws, r.heightSource = g.hs;
              return platform::RunBlit(r);
            };
            ASSERT_TRUE(run(a, raw));
            ASSERT_TRUE(run(b, pixels));
            EXPECT_EQ(Bytes(a), Bytes(b)) << depth << "-bit, ROP " << int{rop} << ", " << g.name << ", top-down "
                                          << topDown << ", colour 0 " << colours.zero;
          }
        }
    }
}

// A memory DC holding a 32-bit DIB section of noise, top-down or
// bottom-up, whose pixels have their unused byte set (what an application
// may leave there).
class NoiseSection {
 public:
  NoiseSection(int width, int height, bool topDown) : dc_(CreateCompatibleDC(nullptr)) {
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{40, width, topDown ? -height : height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    old_ = SelectObject(dc_, bitmap_);
    auto* pixels = static_cast<DWORD*>(bits);
    for (int i = 0; i < width * height; ++i) pixels[i] = Noise(i, 11, 12) | static_cast<DWORD>(i % 3) << 24;
  }
  ~NoiseSection() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  NoiseSection(const NoiseSection&) = delete;
  NoiseSection& operator=(const NoiseSection&) = delete;
  HDC dc() const { return dc_; }
  std::vector<BYTE> Bytes() const {
    const platform::Surface& s = *platform::LookupDc(dc_)->Target();
    return std::vector<BYTE>(s.Bits(), s.Bits() + s.ByteSize());
  }

 private:
  HDC dc_;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

// Clip rectangles (left, top, right, bottom) of a transfer at (x, y) of
// `width` columns; none for an empty list.
using Clips = std::vector<RECT>;

void SetClips(HDC dc, const Clips& clips) {
  if (clips.empty()) return;
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  for (const RECT& clip : clips) {
    if (clip.left == clip.right) continue;  // a clip of nothing
    HRGN part = CreateRectRgn(clip.left, clip.top, clip.right, clip.bottom);
    CombineRgn(region, region, part, RGN_OR);
    DeleteObject(part);
  }
  SelectClipRgn(dc, region);
  DeleteObject(region);
}

TEST_F(BlitRowsTest, OneBitRowsAtEveryBitOffsetWidthAndEdge) {
  // Glyph-like transfers, one source pixel a pixel: a one-bit DIB's rows
  // from every bit offset of a byte, over widths on either side of whole
  // bytes, placed inside the surface, across each of its edges and cut by
  // clip edges that fall inside the source's bytes (one rectangle, two,
  // none left); both row orders of the destination, the ROPs glyphs are
  // drawn with; each against the per-pixel compositor, which finds the
  // visible boxes through a region.
  constexpr int kWidth = 40, kHeight = 12;
  std::vector<BYTE> bits(8 * 9);
  for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<BYTE>(Noise(static_cast<int>(i), 3, 9));
  platform::MonoDibRows mono;
  mono.bits = bits.data();
  mono.stride = 8;
  mono.width = 64, mono.height = 9;
  mono.colours[0] = platform::PixelOfColor(RGB(0, 0, 0)) | 0x11000000;
  mono.colours[1] = platform::PixelOfColor(RGB(0xFF, 0xFF, 0xFF)) | 0x22000000;
  platform::BlitSource source;
  source.monoDib = &mono;
  for (bool topDown : {true, false})
    for (BYTE rop : {BYTE{0xCC}, BYTE{0x88}, BYTE{0xEE}})
      for (LONG offset = 0; offset < 16; ++offset)
        for (LONG width : {1, 2, 3, 7, 8, 9, 15, 16, 17, 23, 24, 25}) {
          struct Placement {
            const char* name;
            LONG x, y;
            Clips clips;
          };
          const Placement placements[] = {
              {"inside", 3, 2, {}},
              {"across the left and top edges", -2, -1, {}},
              {"across the right and bottom edges", kWidth - width + 2, kHeight - 7, {}},
              {"clipped inside its bytes", 5, 1, {{6, 2, 5 + width - 1, 8}}},
              {"between two clip rectangles", 1, 2, {{0, 0, 9, kHeight}, {12, 4, kWidth, 7}}},
              {"in a clip reaching outside the surface", -1, 4, {{-5, 3, 4 + width / 2, kHeight + 9}}},
              {"clipped to nothing", 3, 2, {{7, 3, 7, 3}}},
          };
          for (const Placement& at : placements) {
            NoiseSection fast(kWidth, kHeight, topDown), slow(kWidth, kHeight, topDown);
            const auto run = [&](const NoiseSection& section, bool perPixel) {
              SetClips(section.dc(), at.clips);
              const auto dc = platform::LookupDc(section.dc());
              platform::BlitRequest r;
              r.dest = dc.get();
              r.x = at.x, r.y = at.y, r.width = width, r.height = 9;
              r.rop = rop;
              r.source = &source;
              r.xSource = offset, r.ySource = 0, r.widthSource = width, r.heightSource = 9;
              return perPixel ? platform::RunBlitPerPixel(r) : platform::RunBlit(r);
            };
            ASSERT_TRUE(run(fast, false));
            ASSERT_TRUE(run(slow, true));
            ASSERT_EQ(fast.Bytes(), slow.Bytes())
                << (topDown ? "top-down" : "bottom-up") << ", ROP " << int{rop} << ", bit offset " << offset
                << ", width " << width << ", " << at.name;
          }
        }
}

TEST_F(BlitRowsTest, FillsSetTheirBoxOnEitherRowOrder) {
  // Operations that take neither source nor destination fill each visible
  // box in one go: on both row orders, inside, across the edges and
  // between clip rectangles, the bytes are the per-pixel compositor's.
  constexpr int kWidth = 23, kHeight = 11;
  HBRUSH brush = CreateSolidBrush(RGB(0x3C, 0x99, 0xD2));
  struct Fill {
    const char* name;
    LONG x, y, width, height;
    Clips clips;
  };
  const Fill fills[] = {
      {"the whole surface", 0, 0, kWidth, kHeight, {}},
      {"inside", 3, 2, 9, 5, {}},
      {"beyond every edge", -4, -3, kWidth + 9, kHeight + 7, {}},
      {"one row", 0, 10, kWidth, 1, {}},
      {"two clip rectangles", 0, 0, kWidth, kHeight, {{1, 1, 8, 4}, {5, 6, 20, 10}}},
  };
  for (bool topDown : {true, false})
    for (BYTE rop : {BYTE{0x00}, BYTE{0xFF}, BYTE{0xF0}, BYTE{0x0F}})
      for (const Fill& fill : fills) {
        NoiseSection fast(kWidth, kHeight, topDown), slow(kWidth, kHeight, topDown);
        const auto run = [&](const NoiseSection& section, bool perPixel) {
          SetClips(section.dc(), fill.clips);
          SelectObject(section.dc(), brush);
          const auto dc = platform::LookupDc(section.dc());
          platform::BlitRequest r;
          r.dest = dc.get();
          r.x = fill.x, r.y = fill.y, r.width = fill.width, r.height = fill.height;
          r.rop = rop;
          return perPixel ? platform::RunBlitPerPixel(r) : platform::RunBlit(r);
        };
        ASSERT_TRUE(run(fast, false));
        ASSERT_TRUE(run(slow, true));
        EXPECT_EQ(fast.Bytes(), slow.Bytes())
            << (topDown ? "top-down" : "bottom-up") << ", ROP " << int{rop} << ", " << fill.name;
        SelectObject(fast.dc(), GetStockObject(WHITE_BRUSH));
        SelectObject(slow.dc(), GetStockObject(WHITE_BRUSH));
      }
  DeleteObject(brush);
}

TEST_F(BlitRowsTest, DeviceRectanglesOfWholeShiftsAreTheMappedOnes) {
  // Text mapping without a world transform shifts by whole pixels, which
  // is worked out in integers; the same DC with an identity world
  // transform goes through the matrix. Both give the same rectangle,
  // including rectangles cut to the far-off limit.
  struct Origins {
    int windowX, windowY, viewportX, viewportY;
  };
  struct Rectangle {
    int x, y, width, height;
  };
  const Origins origins[] = {{0, 0, 0, 0}, {10, -7, 3, 40}, {-300000, 5, 200000, -9}, {0, 0, 1 << 29, -(1 << 29)}};
  const Rectangle rectangles[] = {{0, 0, 1, 1},
                                  {-12, 33, 17, 9},
                                  {5, 6, -4, -3},
                                  {(1 << 29) - 5, 0, 20, 20},
                                  {-(1 << 30), -(1 << 30), 1 << 30, 3},
                                  {0x7FFFFFF0, -0x7FFFFFF0, 0x7FFFFFFF, 0x7FFFFFFF}};
  Canvas canvas(4, 4);
  for (const Origins& o : origins)
    for (const Rectangle& r : rectangles) {
      SetWindowOrgEx(canvas.dc(), o.windowX, o.windowY, nullptr);
      SetViewportOrgEx(canvas.dc(), o.viewportX, o.viewportY, nullptr);
      LONG shifted[4], mapped[4];
      ASSERT_EQ(SetGraphicsMode(canvas.dc(), GM_COMPATIBLE), GM_COMPATIBLE);
      platform::DeviceRectangle(*platform::LookupDc(canvas.dc()), r.x, r.y, r.width, r.height, &shifted[0], &shifted[1],
                                &shifted[2], &shifted[3]);
      SetGraphicsMode(canvas.dc(), GM_ADVANCED);
      platform::DeviceRectangle(*platform::LookupDc(canvas.dc()), r.x, r.y, r.width, r.height, &mapped[0], &mapped[1],
                                &mapped[2], &mapped[3]);
      SetGraphicsMode(canvas.dc(), GM_COMPATIBLE);
      for (int i = 0; i < 4; ++i)
        EXPECT_EQ(shifted[i], mapped[i]) << i << " of " << r.x << ", " << r.y << ", " << r.width << ", " << r.height
                                         << " with origins " << o.windowX << ", " << o.viewportX;
    }
}

TEST_F(BlitRowsTest, RleDibsWithUndefinedPixelsLeaveThemAlone) {
  // An RLE DIB's skipped pixels are not drawn; such a source goes the
  // per-pixel way, and the result must be the same either way.
  platform::DibPixels dib;
  dib.width = 6, dib.height = 2;
  dib.pixels.assign(12, 0x000000);
  dib.defined = {1, 0, 1, 0, 0, 1, 0, 1, 1, 1, 0, 0};
  Canvas rows(6, 2), pixels(6, 2);
  rows.Fill(RGB(0, 0, 255));
  pixels.Fill(RGB(0, 0, 255));
  platform::BlitSource source;
  source.dib = &dib;
  const auto run = [&](const Canvas& canvas, bool perPixel) {
    const auto dc = platform::LookupDc(canvas.dc());
    platform::BlitRequest r;
    r.dest = dc.get();
    r.width = 6, r.height = 2, r.widthSource = 6, r.heightSource = 2;
    r.rop = 0xCC;
    r.source = &source;
    return perPixel ? platform::RunBlitPerPixel(r) : platform::RunBlit(r);
  };
  ASSERT_TRUE(run(rows, false));
  ASSERT_TRUE(run(pixels, true));
  EXPECT_EQ(Bytes(rows), Bytes(pixels));
  EXPECT_EQ(rows.Pixel(1, 0), RGB(0, 0, 255));
  EXPECT_EQ(rows.Pixel(0, 0), RGB(0, 0, 0));
}

TEST_F(BlitRowsTest, CopyOntoItselfReadsTheSurfaceAsItWasBefore) {
  // Overlapping source and destination on one surface, each way: the
  // result is the per-pixel copy from a snapshot.
  struct Shift {
    int dx, dy;
  };
  for (const Shift shift : {Shift{3, 2}, Shift{-3, -2}, Shift{5, 0}, Shift{0, -1}}) {
    Canvas canvas(31, 15), expected(31, 15), snapshot(31, 15);
    FillNoise(canvas, 5);
    FillNoise(expected, 5);
    FillNoise(snapshot, 5);
    ASSERT_TRUE(BitBlt(canvas.dc(), 4 + shift.dx, 4 + shift.dy, 21, 9, canvas.dc(), 4, 4, SRCCOPY));
    platform::BlitSource source;
    source.surface = platform::LookupDc(snapshot.dc())->Target();
    const auto dc = platform::LookupDc(expected.dc());
    platform::BlitRequest r;
    r.dest = dc.get();
    r.x = 4 + shift.dx, r.y = 4 + shift.dy, r.width = 21, r.height = 9;
    r.source = &source;
    r.xSource = 4, r.ySource = 4, r.widthSource = 21, r.heightSource = 9;
    r.rop = 0xCC;
    ASSERT_TRUE(platform::RunBlitPerPixel(r));
    EXPECT_EQ(Bytes(canvas), Bytes(expected)) << shift.dx << ", " << shift.dy;
  }
}

}  // namespace
