// The renderer's text: glyph bitmaps (row order, raster operations, grey
// palettes), the face-name blocks, and text runs drawn on memory DCs:
// where they land, blank trimming, one-bit devices, anti-aliasing over a
// fill and rotated runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/base/memory.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/font.h"
#include "platform/gdi/objects.h"
#include "reader/render/CVqRenderer.h"
#include "reader/render/GlyphBitmaps.h"
#include "support/base/ProductInfo.h"
#include "support/system/files/TempFontList.h"
#include "testing/SpoolBuilder.h"
#include "tests/platform/gdi/canvas.h"
#include "tests/reader/render/render_fixture.h"
#include "tests/reader/vqfile_fixture.h"

using namespace fixtures;

namespace vqxtest {
namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr uint8_t kPatCopy = 0xF0;

// --- Glyph bitmaps ----------------------------------------------------------------

TEST(SwapRowsTest, RowsAreExchangedAndInvertedOnce) {
  // Five rows of five bytes (more than one DWORD): row r holds r + 1.
  struct Case {
    bool invert;
    int pairs;  // the renderer's count: (height + 1) / 2 inverted, height / 2 not
  } cases[] = {{false, 2}, {true, 3}};
  for (const Case& c : cases) {
    BYTE rows[5][5];
    for (int r = 0; r < 5; ++r) std::memset(rows[r], r + 1, 5);
    for (int i = 0; i < c.pairs; ++i) SwapRows(rows[i], rows[4 - i], 5, c.invert ? TRUE : FALSE);
    for (int r = 0; r < 5; ++r) {
      const BYTE original = static_cast<BYTE>(5 - r);
      const BYTE expected = c.invert ? static_cast<BYTE>(~original) : original;
      for (int k = 0; k < 5; ++k) EXPECT_EQ(rows[r][k], expected) << "invert " << c.invert << " row " << r;
    }
  }
}

TEST(GreyInfoTest, LevelsRunFromWhiteToBlack) {
  struct Case {
    int top, level;
    BYTE grey;
  } cases[] = {{16, 0, 255}, {16, 1, 240}, {16, 8, 128}, {16, 16, 0}, {64, 0, 255}, {64, 32, 128}, {64, 64, 0}};
  BYTE info[kGreyInfoSize];
  for (const Case& c : cases) {
    FillGreyInfo(info, c.top);
    BITMAPINFOHEADER header;
    std::memcpy(&header, info, sizeof header);
    EXPECT_EQ(header.biSize, 40u);
    EXPECT_EQ(header.biPlanes, 1);
    EXPECT_EQ(header.biBitCount, 8);
    EXPECT_EQ(header.biWidth, 0);
    EXPECT_EQ(header.biClrUsed, 0u);
    const BYTE* entry = info + 40 + 4 * c.level;
    EXPECT_EQ(entry[0], c.grey) << c.top << "/" << c.level;
    EXPECT_EQ(entry[1], c.grey);
    EXPECT_EQ(entry[2], c.grey);
    EXPECT_EQ(entry[3], 0);
  }
}

// A 3 x 3 one-bit glyph, rows top-down: a bar on top, a dot in the middle.
std::vector<BYTE> BarAndDot() { return {0xE0, 0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0}; }

GLYPHMETRICS Box(UINT width, UINT height) {
  GLYPHMETRICS gm{};
  gm.gmBlackBoxX = width;
  gm.gmBlackBoxY = height;
  gm.gmptGlyphOrigin = POINT{1, 3};  // one right, three above the origin
  return gm;
}

// Coloured text keeps its colour over coloured ground (red over blue is
// red, not their AND, black).
TEST(DrawGlyphBitmapTest, OneBitGlyphsAreAndedOrOredInTheirRowOrder) {
  struct Case {
    COLORREF background, text, ink;
  } cases[] = {{kBlue, kRed, kRed}, {kWhite, kRed, kRed}, {kBlack, kWhite, kWhite}, {kBlue, kBlack, kBlack}};
  for (const Case& c : cases) {
    Canvas canvas(8, 8);
    canvas.Fill(c.background);
    std::vector<BYTE> bits = BarAndDot();
    GlyphBitmapInfo info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biPlanes = 1;
    info.header.biBitCount = 1;
    DrawGlyphBitmap(canvas.dc(), POINT{2, 5}, bits.data(), Box(3, 3), reinterpret_cast<BITMAPINFO*>(&info), c.text);
    // The glyph's top-left pixel is at (2 + 1, 5 - 3).
    const std::vector<std::string> rows = canvas.Rows({{c.background, '.'}, {c.ink, '#'}});
    EXPECT_EQ(rows[2], "...###..") << c.text;
    EXPECT_EQ(rows[3], "....#...") << c.text;
    EXPECT_EQ(rows[4], "........") << c.text;
  }
}

TEST(DrawGlyphBitmapTest, OneBitGlyphsOfEveryHeightLandRowForRow) {
  // Glyphs of one-DWORD and two-DWORD rows, odd and even heights, dark and
  // white text: each pixel is ink exactly where its bit of the top-down
  // row from GetGlyphOutline is set.
  struct Colours {
    COLORREF background, text;
  };
  unsigned seed = 7;
  for (UINT width : {5u, 32u, 33u})
    for (UINT height = 1; height <= 6; ++height)
      for (const Colours colours : {Colours{kBlue, kRed}, Colours{kBlack, kWhite}}) {
        const UINT stride = (width + 31) / 32 * 4;
        std::vector<BYTE> bits(stride * height);
        for (BYTE& b : bits) seed = seed * 1103515245u + 12345u, b = static_cast<BYTE>(seed >> 16);
        const std::vector<BYTE> original = bits;
        Canvas canvas(40, 8);
        canvas.Fill(colours.background);
        GlyphBitmapInfo info{};
        info.header.biSize = sizeof(BITMAPINFOHEADER);
        info.header.biPlanes = 1;
        info.header.biBitCount = 1;
        GLYPHMETRICS gm = Box(width, height);
        gm.gmptGlyphOrigin = POINT{0, static_cast<LONG>(height)};
        DrawGlyphBitmap(canvas.dc(), POINT{0, static_cast<LONG>(height)}, bits.data(), gm,
                        reinterpret_cast<BITMAPINFO*>(&info), colours.text);
        const COLORREF ink = colours.text;
        for (UINT y = 0; y < height; ++y)
          for (UINT x = 0; x < width; ++x) {
            const bool set = (original[y * stride + x / 8] >> (7 - x % 8)) & 1;
            ASSERT_EQ(canvas.Pixel(static_cast<int>(x), static_cast<int>(y)), set ? ink : colours.background)
                << width << " x " << height << " at " << x << ", " << y << ", text " << colours.text;
          }
      }
}

// A run's one-bit glyphs gathered and drawn at once give the pixels of
// drawing them one by one: glyphs that overlap, at every bit offset, with
// bits set past their width, in dark, white and coloured text; glyphs
// spread further than the gathering takes are drawn in groups.
TEST(GlyphRunMaskTest, ARunDrawnAtOnceLooksAsDrawnGlyphByGlyph) {
  struct Colours {
    COLORREF background, text;
  };
  struct Placed {
    POINT at;
    GLYPHMETRICS metrics;
    std::vector<BYTE> bits;
  };
  unsigned seed = 11;
  const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  for (const bool spread : {false, true}) {
    std::vector<Placed> run;
    for (int i = 0, x = 3; i < 40; ++i) {
      Placed glyph;
      glyph.metrics.gmBlackBoxX = 1 + next() % 40;
      glyph.metrics.gmBlackBoxY = 1 + next() % 12;
      glyph.metrics.gmptGlyphOrigin = POINT{static_cast<LONG>(next() % 5) - 2, static_cast<LONG>(next() % 10)};
      glyph.at = POINT{x, 20};
      x += spread && i % 8 == 7 ? 900 : static_cast<int>(next() % 9);  // overlapping, or a long way on
      const size_t stride = (glyph.metrics.gmBlackBoxX + 31) / 32 * 4;
      glyph.bits.resize(stride * glyph.metrics.gmBlackBoxY);
      for (BYTE& b : glyph.bits) b = static_cast<BYTE>(next());
      run.push_back(std::move(glyph));
    }
    for (const Colours colours : {Colours{kWhite, kBlack}, Colours{kBlack, kWhite}, Colours{kBlue, kRed}}) {
      GlyphBitmapInfo info{};
      info.header.biSize = sizeof(BITMAPINFOHEADER);
      info.header.biPlanes = 1;
      info.header.biBitCount = 1;
      Canvas oneByOne(4000, 40), atOnce(4000, 40);
      oneByOne.Fill(colours.background);
      atOnce.Fill(colours.background);
      CGlyphRunMask mask;
      int refused = 0;
      for (const Placed& glyph : run) {
        std::vector<BYTE> bits = glyph.bits;  // drawing reorders them
        DrawGlyphBitmap(oneByOne.dc(), glyph.at, bits.data(), glyph.metrics, reinterpret_cast<BITMAPINFO*>(&info),
                        colours.text);
        if (!mask.Add(glyph.at, glyph.bits.data(), glyph.metrics)) {
          ++refused;
          mask.Draw(atOnce.dc(), reinterpret_cast<BITMAPINFO*>(&info), colours.text);
          ASSERT_TRUE(mask.Add(glyph.at, glyph.bits.data(), glyph.metrics));
        }
      }
      mask.Draw(atOnce.dc(), reinterpret_cast<BITMAPINFO*>(&info), colours.text);
      EXPECT_EQ(refused, spread ? 4 : 0);
      for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 4000; ++x)
          ASSERT_EQ(atOnce.Pixel(x, y), oneByOne.Pixel(x, y))
              << "at " << x << ", " << y << ", text " << colours.text << (spread ? ", spread" : "");
    }
  }
}

TEST(DrawGlyphBitmapTest, GreyGlyphsBlendIntoTheBackgroundWithoutABox) {
  Canvas canvas(8, 8);
  canvas.Fill(kBlue);
  BYTE info[kGreyInfoSize];
  FillGreyInfo(info, kGrey4TopLevel);
  // Two rows of four bytes: levels 16, 8 / 0, 0.
  std::vector<BYTE> bits = {16, 8, 0, 0, 0, 0, 0, 0};
  DrawGlyphBitmap(canvas.dc(), POINT{0, 3}, bits.data(), Box(2, 2), reinterpret_cast<BITMAPINFO*>(info), kBlack);
  EXPECT_EQ(canvas.Pixel(1, 0), kBlack);
  EXPECT_EQ(canvas.Pixel(2, 0), RGB(0, 0, 128));  // half covered: half the blue
  EXPECT_EQ(canvas.Pixel(1, 1), kBlue);           // an empty pixel of the box
  // A red glyph over white takes the text colour.
  canvas.Fill(kWhite);
  bits = {16, 8, 0, 0, 0, 0, 0, 0};
  DrawGlyphBitmap(canvas.dc(), POINT{0, 3}, bits.data(), Box(2, 2), reinterpret_cast<BITMAPINFO*>(info), kRed);
  EXPECT_EQ(canvas.Pixel(1, 0), kRed);
  EXPECT_EQ(canvas.Pixel(2, 0), RGB(255, 128, 128));
}

// --- Face names ----------------------------------------------------------------------

class FaceNameBlocksTest : public VqFileTest {
 protected:
  void TearDown() override {
    if (list_) GlobalFree(list_);
    VqFileTest::TearDown();
  }
  void Add(const std::string& own, const std::string& unique) {
    TempFontEntry entry{++id_, own.c_str(), unique.c_str(), "", ""};
    ASSERT_TRUE(AppendTempFont(&list_, entry));
  }
  std::vector<std::string> Send() {
    std::vector<std::string> blocks;
    EXPECT_TRUE(SendFaceNameBlocks(
        list_, [&](const BYTE* block, int size) { blocks.emplace_back(reinterpret_cast<const char*>(block), size); }));
    return blocks;
  }
  HGLOBAL list_ = nullptr;
  DWORD id_ = 0;
};

TEST_F(FaceNameBlocksTest, TwoFontsGoInOneBlock) {
  EXPECT_TRUE(Send().empty());
  Add("Own One", "U1");
  Add("Own Two", "U2");
  const std::vector<std::string> blocks = Send();
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0], std::string("\x01\x00U1\0Own One\0U2\0Own Two\0\0", 25));
}

TEST_F(FaceNameBlocksTest, ALongListIsSplitBetweenPairs) {
  const std::string own(60, 'o');
  for (int i = 0; i < 1000; ++i) Add(own, "Unique" + std::to_string(i));
  const std::vector<std::string> blocks = Send();
  ASSERT_GE(blocks.size(), 2u);
  std::string joined;
  for (const std::string& block : blocks) {
    EXPECT_LE(block.size(), static_cast<size_t>(kFaceNameBlockLimit + kFaceNameBlockSlack));
    EXPECT_EQ(block.substr(0, 2), std::string("\x01\x00", 2));
    ASSERT_GE(block.size(), 4u);
    EXPECT_EQ(block.substr(block.size() - 2), std::string("\0\0", 2));  // a pair's end, then the closing NUL
    joined += block.substr(2, block.size() - 3);
  }
  std::string expected;
  for (int i = 0; i < 1000; ++i) expected += "Unique" + std::to_string(i) + '\0' + own + '\0';
  EXPECT_EQ(joined, expected);
}

// The glyph fetch of one call against asking for the size and then the
// bits, on a table of glyphs: small ones in each format, ones larger than
// the first room, a space, a character of the A form, and a DC that is
// gone (no glyph at all).
class FetchGlyphBitmapTest : public MachineTest {};

TEST_F(FetchGlyphBitmapTest, GivesWhatTheSizeThenTheBitsGive) {
  struct Case {
    const char* name;
    UINT code;
    bool narrow;
    UINT format;
    LONG height;  // 0: no font selected
  } cases[] = {
      {"small one-bit", u'g', false, GGO_BITMAP, -25},
      {"small grey 4", u'W', false, GGO_GRAY4_BITMAP, -25},
      {"small grey 8", u'@', false, GGO_GRAY8_BITMAP, -25},
      {"beyond the room", u'W', false, GGO_GRAY8_BITMAP, -300},
      {"one-bit beyond the room", u'M', false, GGO_BITMAP, -600},
      {"a space", u' ', false, GGO_BITMAP, -25},
      {"the A form", 'Q', true, GGO_GRAY4_BITMAP, -40},
      {"a DC that is gone", u'g', false, GGO_BITMAP, 0},
  };
  MAT2 identity{};
  identity.eM11 = identity.eM22 = FixedFromLong(0x10000);
  bool beyond = false;
  for (const Case& c : cases) {
    Canvas canvas(8, 8);
    HDC dc = canvas.dc();
    HFONT font = nullptr;
    if (c.height != 0) {
      LOGFONTW description = {};
      description.lfHeight = c.height;
      std::memcpy(description.lfFaceName, u"DejaVu Sans", sizeof(u"DejaVu Sans"));
      font = CreateFontIndirectW(&description);
      SelectObject(dc, font);
    } else {
      dc = CreateCompatibleDC(nullptr);
      DeleteDC(dc);
    }
    const auto outline = [&](GLYPHMETRICS* gm, DWORD size, void* buffer) {
      return c.narrow ? GetGlyphOutlineA(dc, c.code, c.format, gm, size, buffer, &identity)
                      : GetGlyphOutlineW(dc, c.code, c.format, gm, size, buffer, &identity);
    };
    GLYPHMETRICS expectedMetrics{};
    DWORD expectedSize = outline(&expectedMetrics, 0, nullptr);
    std::vector<BYTE> expected;
    if (expectedSize != 0 && expectedSize != GDI_ERROR) {
      expected.resize(expectedSize);
      ASSERT_EQ(outline(&expectedMetrics, expectedSize, expected.data()), expectedSize) << c.name;
    }
    beyond = beyond || (expectedSize != GDI_ERROR && expectedSize > kGlyphRoom);
    GLYPHMETRICS metrics{};
    std::vector<BYTE> bits;
    const DWORD size = FetchGlyphBitmap(dc, c.code, c.narrow, c.format, &metrics, identity, &bits);
    EXPECT_EQ(size, expectedSize) << c.name;
    if (size != 0 && size != GDI_ERROR) {
      ASSERT_GE(bits.size(), size) << c.name;
      EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bits.begin())) << c.name;
      EXPECT_EQ(std::memcmp(&metrics, &expectedMetrics, sizeof metrics), 0) << c.name;
    }
    if (font) {
      SelectObject(canvas.dc(), GetStockObject(SYSTEM_FONT));
      DeleteObject(font);
    }
  }
  EXPECT_TRUE(beyond) << "a glyph of the table must be larger than the first room";
}

// --- Runs on a page ---------------------------------------------------------------------

class RendererTextTest : public VqFileTest {
 protected:
  // A page with a 16-unit DejaVu Sans font (turned by `escapement` tenths
  // of a degree) in the text state, then what `records` writes.
  void Open(const std::function<void(SpoolBuilder&)>& records, const TextStateFields& extra = {}, int escapement = 0) {
    ASSERT_TRUE(renderer_.Open(Put(SquarePageJob([&](SpoolBuilder& b) {
                                 FontRecord font;
                                 const float size = 16.0f / 2048;
                                 font.heightVector = Point16{0, -16};
                                 font.widthVector = Point16{0, 0};
                                 if (escapement == 900) {
                                   font.transform[0] = font.transform[3] = 0;
                                   font.transform[1] = -size;
                                   font.transform[2] = size;
                                 } else {
                                   font.transform[0] = font.transform[3] = size;
                                 }
                                 TextStateFields state = extra;
                                 state.mask = static_cast<uint8_t>(state.mask | 0x80 | 0x40 | 0x20 | 0x08);
                                 state.font = b.Font(font);
                                 b.TextState(state);
                                 records(b);
                               })).c_str(),
                               0, 0, nullptr))
        << Reports();
  }
  int Draw(Canvas& canvas, const std::string& picture) { return DrawOnCanvas(renderer_, canvas, picture); }

  CTestRenderer renderer_;
};

// The bounds of the pixels that are neither `background` nor `except`.
bool Ink(const Canvas& canvas, COLORREF background, RECT* box, COLORREF except = kWhite) {
  bool any = false;
  *box = RECT{canvas.width(), canvas.height(), -1, -1};
  for (int y = 0; y < canvas.height(); ++y)
    for (int x = 0; x < canvas.width(); ++x) {
      const COLORREF c = canvas.Pixel(x, y);
      if (c == background || c == except) continue;
      any = true;
      box->left = std::min<LONG>(box->left, x), box->top = std::min<LONG>(box->top, y);
      box->right = std::max<LONG>(box->right, x), box->bottom = std::max<LONG>(box->bottom, y);
    }
  return any;
}

TEST_F(RendererTextTest, RunsOfBothRecordsLandOnTheirBaseline) {
  for (const bool textEx : {false, true}) {
    for (const int bits : {32, 1}) {
      Open([&](SpoolBuilder& b) {
        if (textEx) {
          TextRun run;
          run.wide = u"HH";
          run.position = Point16{10, 40};
          run.wideAdvances = {12, 12};
          b.TextEx(run);
        } else {
          b.Text("HH", Point16{10, 40}, {12, 12});
        }
      });
      Canvas canvas(kRenderPageSize, kRenderPageSize, bits);
      ASSERT_EQ(Draw(canvas, std::string(textEx ? "textex_" : "text_") + std::to_string(bits)), 1);
      RECT ink;
      ASSERT_TRUE(Ink(canvas, kWhite, &ink)) << textEx << " " << bits;
      // Capital H at 16 pixels: about 12 high, standing on row 39.
      EXPECT_NEAR(ink.bottom, 39, 1) << textEx << " " << bits;
      EXPECT_NEAR(ink.top, 40 - 12, 1) << textEx << " " << bits;
      EXPECT_NEAR(ink.left, 11, 1) << textEx << " " << bits;
      EXPECT_NEAR(ink.right, 10 + 12 + 10, 2) << textEx << " " << bits;
      renderer_.Close();
    }
  }
}

// Glyph output on a memory DC is off on a Japanese NT system. The answer is
// kept between runs: it must follow each change of the system's language
// or level, as comparing afresh gives it.
TEST_F(RendererTextTest, GlyphOutputFollowsTheSystemLanguage) {
  Open([](SpoolBuilder&) {});
  Canvas canvas(kRenderPageSize, kRenderPageSize, 32);
  ASSERT_EQ(Draw(canvas, ""), 1);
  const struct {
    const char* language;
    int ntLevel;
  } systems[] = {{"English", 3},  {"Japanese", 3}, {"Japanese", 0}, {"JAPANESE", 4}, {"Japanese (Japan)", 3},
                 {"Japanese", 3}, {"English", 3},  {"", 3},         {"japanese", 1}};
  ProductInfoRecord& info = MutableProductInfo();
  for (const auto& system : systems) {
    std::snprintf(info.SystemLanguageName, sizeof info.SystemLanguageName, "%s", system.language);
    info.NtLevel = system.ntLevel;
    const bool japaneseNt = lstrcmpiA(system.language, "Japanese") == 0 && system.ntLevel != 0;
    EXPECT_EQ(renderer_.UsesGlyphOutput(), !japaneseNt) << system.language << " NT " << system.ntLevel;
  }
  renderer_.Close();
}

// The red columns of the row just above the baseline, as text.
std::string RedColumns(const Canvas& canvas, int y) {
  std::string row;
  for (int x = 0; x < canvas.width(); ++x) row += canvas.Pixel(x, y) == kRed ? 'r' : '.';
  return row;
}

TEST_F(RendererTextTest, BlanksAreCutAndEachSideDrawnAsOneSpace) {
  // An opaque red background shows where the single spaces are drawn.
  TextStateFields opaque;
  opaque.background = kRed;
  opaque.backgroundMode = 2;
  Open([](SpoolBuilder& b) { b.Text("  AB  ", Point16{4, 40}, {10, 10, 10, 10, 10, 10}); }, opaque);
  Canvas canvas(kRenderPageSize, kRenderPageSize);
  ASSERT_EQ(Draw(canvas, "blanks"), 1);
  const std::string row = RedColumns(canvas, 38);
  // A space of DejaVu Sans at 16 pixels is 5 wide: cells at 4 and at 4 + 40.
  EXPECT_EQ(row.substr(0, 24), std::string(4, '.') + std::string(5, 'r') + std::string(15, '.')) << row;
  EXPECT_EQ(row.substr(44, 5), std::string(5, 'r')) << row;
  EXPECT_EQ(row.substr(49), std::string(kRenderPageSize - 49, '.')) << row;
  renderer_.Close();

  // Only blanks: the leading space alone.
  Open([](SpoolBuilder& b) { b.Text("   ", Point16{4, 40}, {10, 10, 10}); }, opaque);
  Canvas blanks(kRenderPageSize, kRenderPageSize);
  ASSERT_EQ(Draw(blanks, "only_blanks"), 1);
  EXPECT_EQ(RedColumns(blanks, 38), std::string(4, '.') + std::string(5, 'r') + std::string(kRenderPageSize - 9, '.'));
}

// Coloured text by the option, where it applies (text drawn as text, here
// on a Japanese system): as it is (its opaque cell painted), as filled
// paths (no cell), or in black, the DC's colour given back after the run.
TEST_F(RendererTextTest, ColouredTextIsDrawnAsTheOptionSays) {
  ProductInfoRecord& info = MutableProductInfo();
  std::snprintf(info.SystemLanguageName, sizeof info.SystemLanguageName, "%s", "Japanese");
  info.NtLevel = 3;
  constexpr COLORREF kYellow = RGB(255, 255, 0);
  TextStateFields red;
  red.colour = kRed;
  red.background = kYellow;
  red.backgroundMode = 2;
  const struct {
    int type;
    COLORREF ink;
    bool cell;
  } options[] = {{0, kRed, true}, {1, kRed, false}, {2, kBlack, true}};
  for (const auto& o : options) {
    SCOPED_TRACE(o.type);
    renderer_.SetColoredTextType(o.type);
    Open(
        [](SpoolBuilder& b) {
          TextRun run;
          run.wide = u"HH";
          run.position = Point16{10, 40};
          run.wideAdvances = {12, 12};
          b.TextEx(run);
          // A one-bit bitmap of clear bits after it: painted in the DC's
          // text colour, which is the state's again.
          b.DeviceBitmap(0xCC, {0, 0, 8, 1}, {0, 56, 8, 64}, 8, 1, 2, 1, {0x00, 0x00});
        },
        red);
    Canvas canvas(kRenderPageSize, kRenderPageSize);
    ASSERT_EQ(Draw(canvas, "coloured_text_" + std::to_string(o.type)), 1);
    int ink = 0, other = 0, cell = 0;
    for (int y = 0; y < 56; ++y)
      for (int x = 0; x < kRenderPageSize; ++x) {
        const COLORREF c = canvas.Pixel(x, y);
        ink += c == o.ink;
        other += c == (o.ink == kRed ? kBlack : kRed);
        cell += c == kYellow;
      }
    EXPECT_GT(ink, 20);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(cell > 0, o.cell);
    EXPECT_EQ(canvas.Pixel(4, 60), kRed) << "the state's colour afterwards";
    renderer_.Close();
  }
}

TEST_F(RendererTextTest, AntiAliasedGlyphsBlendOverAFill) {
  // Anti-aliasing 4 and 8 blend; a value without a grey format draws no glyph.
  for (const int value : {4, 8, 3}) {
    ASSERT_EQ(renderer_.SetAntiAlias(value), 1);
    ASSERT_NE(renderer_.GetGreyInfo4(), nullptr);
    ASSERT_NE(renderer_.GetGreyInfo8(), nullptr);
    Open([](SpoolBuilder& b) {
      b.DrawState(FillBrush(0x40000000 | kBlue));
      b.FillRect(kPatCopy, {0, 0, kRenderPageSize, kRenderPageSize});
      TextRun run;
      run.wide = u"O";
      run.position = Point16{10, 40};
      run.wideAdvances = {14};
      b.TextEx(run);
    });
    Canvas canvas(kRenderPageSize, kRenderPageSize);
    ASSERT_EQ(Draw(canvas, "antialias_" + std::to_string(value)), 1);
    int black = 0, blended = 0, white = 0;
    for (int y = 0; y < 56; ++y)
      for (int x = 0; x < kRenderPageSize; ++x) {
        const COLORREF c = canvas.Pixel(x, y);
        black += c == kBlack;
        white += c == kWhite;
        blended += c != kBlack && c != kBlue && c != kWhite;
      }
    EXPECT_EQ(black > 0, value != 3) << value;
    EXPECT_EQ(blended > 0, value != 3) << value;
    EXPECT_EQ(white, 0) << "no white glyph boxes with " << value;
    renderer_.Close();
  }
}

TEST_F(RendererTextTest, TurnedRunsGoUpTheirBaselineOnMemoryDcs) {
  for (const bool textEx : {false, true}) {
    Open(
        [&](SpoolBuilder& b) {
          if (textEx) {
            TextRun run;
            run.wide = u"HHH";
            run.position = Point16{40, 56};
            run.wideAdvances = {12, 12, 12};
            b.TextEx(run);
          } else {
            b.Text("HHH", Point16{40, 56}, {12, 12, 12});
          }
        },
        {}, 900);
    Canvas canvas(kRenderPageSize, kRenderPageSize);
    ASSERT_EQ(Draw(canvas, textEx ? "turned_textex" : "turned_text"), 1);
    RECT ink;
    ASSERT_TRUE(Ink(canvas, kWhite, &ink));
    // Upwards from (40, 56): the letters' tops point left, to x 40 - 12.
    std::string picture;
    for (const std::string& r : canvas.Rows({{kWhite, '.'}})) picture += r + "\n";
    EXPECT_GT(ink.bottom - ink.top, 2 * (ink.right - ink.left)) << textEx << "\n" << picture;
    EXPECT_NEAR(ink.bottom, 55, 2) << textEx << "\n" << picture;
    EXPECT_NEAR(ink.top, 56 - 36, 2) << textEx;
    EXPECT_NEAR(ink.left, 40 - 12, 2) << textEx;
    renderer_.Close();
  }
}

}  // namespace
}  // namespace vqxtest
