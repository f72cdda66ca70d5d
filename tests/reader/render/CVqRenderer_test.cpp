// The GDI renderer drawing jobs of the spool-file builder onto memory DCs of
// the GDI stand-in: clips and their save and restore, fills with raster
// operations, pens, brushes, paths, dithered fills on one-bit surfaces, and
// the DC's state and object count around a page. Every page drawn is also
// written to build/test-pictures/.
#include "reader/render/CVqRenderer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/gdi/dc.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/objects/gdi_object.h"
#include "platform/gdi/regions.h"
#include "platform/gdi/text_out.h"
#include "support/base/ProductInfo.h"
#include "testing/SpoolBuilder.h"
#include "tests/platform/gdi/canvas.h"
#include "tests/reader/render/render_fixture.h"
#include "tests/reader/vqfile_fixture.h"

using namespace fixtures;

namespace vqxtest {
namespace {

constexpr int kSize = kRenderPageSize;
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr uint8_t kPatCopy = 0xF0;
constexpr uint8_t kDstInvert = 0x55;
constexpr uint8_t kPatInvert = 0x5A;

constexpr uint32_t kBlackBrush = 0x80000004;
uint32_t Colour(COLORREF colour) { return 0x40000000 | colour; }

void Paint(HDC dc, RECT rect, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  ::FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

// A page with its top-left 16 x 16 filled black.
void BlackCorner(SpoolBuilder& b) {
  b.DrawState(FillBrush(kBlackBrush));
  b.FillRect(0xF0, {0, 0, 16, 16});
}

class RendererTest : public VqFileTest {
 protected:
  // A one-page job whose 64 x 64 page (spool units = device pixels at a
  // 64 x 64 target) holds what `records` writes.
  void Open(const std::function<void(SpoolBuilder&)>& records) {
    ASSERT_TRUE(renderer_.Open(Put(SquarePageJob(records)).c_str(), 0, 0, nullptr)) << Reports();
  }

  int Draw(Canvas& canvas, const std::string& picture) { return DrawOnCanvas(renderer_, canvas, picture); }

  CTestRenderer renderer_;
};

TEST_F(RendererTest, FillIsClippedToTheClipRectangles) {
  Open([](SpoolBuilder& b) {
    b.DrawState(FillBrush(kBlackBrush));
    b.ClipRects({{10, 10, 20, 20}, {40, 40, 50, 50}});
    b.FillRect(kPatCopy, {0, 0, kSize, kSize});
  });
  Canvas canvas(kSize, kSize);
  ASSERT_EQ(Draw(canvas, "clipped_fill"), 1);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const bool inside = (x >= 10 && x < 20 && y >= 10 && y < 20) || (x >= 40 && x < 50 && y >= 40 && y < 50);
      ASSERT_EQ(canvas.Pixel(x, y), inside ? kBlack : kWhite) << x << "," << y;
    }
  }
  EXPECT_TRUE(renderer_.errors.empty());
}

// A clip, a save, a narrower clip (intersected with the saved one), a fill,
// a restore and an inversion: the inversion sees the first clip again.
TEST_F(RendererTest, RestoreBringsBackTheSavedClip) {
  Open([](SpoolBuilder& b) {
    b.DrawState(FillBrush(kBlackBrush));
    b.ClipRects({{0, 0, 32, kSize}});
    b.SaveClip();
    b.ClipRects({{0, 0, kSize, 32}});
    b.FillRect(kPatCopy, {0, 0, kSize, kSize});
    b.RestoreClip();
    b.FillRect(kDstInvert, {0, 0, kSize, kSize});
  });
  Canvas canvas(kSize, kSize);
  ASSERT_EQ(Draw(canvas, "saved_clip"), 1);
  EXPECT_EQ(canvas.Pixel(10, 10), kWhite);  // filled, then inverted
  EXPECT_EQ(canvas.Pixel(10, 50), kBlack);  // inverted only
  EXPECT_EQ(canvas.Pixel(50, 10), kWhite);  // outside both
  EXPECT_EQ(canvas.Pixel(50, 50), kWhite);
}

// An empty clip list at depth 0 on a DC without a clip removes the clip; a
// save of that state restores as no clip, not as a clip of nothing.
TEST_F(RendererTest, SavedNoClipRestoresAsNoClip) {
  Open([](SpoolBuilder& b) {
    b.DrawState(FillBrush(kBlackBrush));
    b.ClipRects({});
    b.SaveClip();
    b.ClipRects({{0, 0, 8, 8}});
    b.RestoreClip();
    b.FillRect(kPatCopy, {0, 0, kSize, kSize});
  });
  Canvas canvas(kSize, kSize);
  ASSERT_EQ(Draw(canvas, "saved_no_clip"), 1);
  EXPECT_EQ(canvas.Pixel(4, 4), kBlack);
  EXPECT_EQ(canvas.Pixel(60, 60), kBlack);
}

// A clip reset goes back to the clip of the last save, or at depth 0 to
// the page.
TEST_F(RendererTest, ClipResetReturnsToTheSavedClipOrThePage) {
  for (bool saved : {false, true}) {
    SCOPED_TRACE(saved);
    Open([saved](SpoolBuilder& b) {
      b.DrawState(FillBrush(kBlackBrush));
      b.ClipRects({{0, 0, 32, 32}});
      if (saved) b.SaveClip();
      b.ClipRects({{0, 0, 8, 8}});
      b.ClipReset();
      b.FillRect(kPatCopy, {0, 0, kSize, kSize});
    });
    Canvas canvas(kSize, kSize);
    ASSERT_EQ(Draw(canvas, saved ? "clip_reset_saved" : "clip_reset"), 1);
    EXPECT_EQ(canvas.Pixel(20, 20), kBlack);
    EXPECT_EQ(canvas.Pixel(50, 50), saved ? kWhite : kBlack);
    renderer_.Close();
  }
}

// Nine saves: the ninth is refused but the page goes on; nine restores pop
// the eight levels, the ninth finds none.
TEST_F(RendererTest, SaveDepthIsBoundedWithoutEndingThePage) {
  Open([](SpoolBuilder& b) {
    b.DrawState(FillBrush(kBlackBrush));
    b.ClipRects({{0, 0, 16, 16}});
    for (int i = 0; i < 9; ++i) b.SaveClip();
    b.ClipRects({{0, 0, 8, 8}});
    for (int i = 0; i < 9; ++i) b.RestoreClip();
    b.FillRect(kPatCopy, {0, 0, kSize, kSize});
  });
  Canvas canvas(kSize, kSize);
  ASSERT_EQ(Draw(canvas, "nine_saves"), 1);
  EXPECT_EQ(canvas.Pixel(12, 12), kBlack);  // the clip of before the saves
  EXPECT_EQ(canvas.Pixel(20, 20), kWhite);
  EXPECT_TRUE(renderer_.errors.empty());
  EXPECT_EQ(renderer_.GetClipDepth(), 0);
}

// Eight levels are kept, not seven or nine: a clip set after the eighth
// save comes back from it, the one set after a refused ninth does not.
TEST_F(RendererTest, TheEighthSaveIsKeptAndTheNinthRefused) {
  Open([](SpoolBuilder& b) {
    b.DrawState(FillBrush(kBlackBrush));
    b.ClipRects({{0, 0, 40, 40}});
    for (int i = 0; i < 7; ++i) b.SaveClip();
    b.ClipRects({{0, 0, 30, 30}});
    b.SaveClip();  // the eighth keeps the 30 x 30 clip
    b.ClipRects({{0, 0, 20, 20}});
    b.SaveClip();  // the ninth is refused
    b.ClipRects({{0, 0, 10, 10}});
    b.RestoreClip();
    b.FillRect(kPatCopy, {0, 0, kSize, kSize});
  });
  Canvas canvas(kSize, kSize);
  ASSERT_EQ(Draw(canvas, "eight_saves"), 1);
  EXPECT_EQ(canvas.Pixel(25, 25), kBlack);
  EXPECT_EQ(canvas.Pixel(35, 35), kWhite);
}

// A highlight drawn XOR, a mask, the highlight XOR again. Played as it
// stands, the mask's area ends black (colour ^ colour) and the rest as it
// was; reduced, the highlight is painted once inside the mask's clip.
TEST_F(RendererTest, XorSequenceReducedToAClippedFill) {
  const COLORREF kRed = RGB(255, 0, 0);
  for (bool reduce : {false, true}) {
    SCOPED_TRACE(reduce);
    renderer_.EnableXorReduction(reduce);
    Open([&](SpoolBuilder& b) {
      b.DrawState(FillBrush(Colour(kRed)));
      b.FillRect(kPatInvert, {8, 8, 56, 56});
      b.FillRect(kPatCopy, {16, 16, 32, 32});
      b.FillRect(kPatInvert, {8, 8, 56, 56});
      b.DrawState(FillBrush(kBlackBrush));
      b.FillRect(kPatCopy, {60, 60, kSize, kSize});
    });
    Canvas canvas(kSize, kSize);
    ASSERT_EQ(Draw(canvas, reduce ? "xor_reduced" : "xor_played"), 1);
    EXPECT_EQ(canvas.Pixel(20, 20), reduce ? kRed : kBlack);
    EXPECT_EQ(canvas.Pixel(40, 40), kWhite);
    EXPECT_EQ(canvas.Pixel(4, 4), kWhite);
    // The reduction's clips are gone after the sequence.
    EXPECT_EQ(canvas.Pixel(62, 62), kBlack);
    EXPECT_EQ(renderer_.GetClipDepth(), 0);
    renderer_.Close();
  }
}

TEST_F(RendererTest, FilledPathAndClosedFigure) {
  Open([](SpoolBuilder& b) {
    b.DrawState(FillBrush(kBlackBrush));
    b.Path(op::FillPath, 0, {{0x0B, {{10, 10}, {10, 30}, {30, 30}, {30, 10}}}});
  });
  Canvas canvas(kSize, kSize);
  ASSERT_EQ(Draw(canvas, "filled_path"), 1);
  EXPECT_EQ(canvas.Pixel(20, 20), kBlack);
  EXPECT_EQ(canvas.Pixel(5, 5), kWhite);
  EXPECT_EQ(canvas.Pixel(40, 20), kWhite);
}

TEST_F(RendererTest, ClipPathLimitsTheFill) {
  Open([](SpoolBuilder& b) {
    b.DrawState(FillBrush(kBlackBrush));
    b.Path(op::ClipPath, 0, {{0x0B, {{0, 0}, {0, 20}, {20, 20}, {20, 0}}}});
    b.FillRect(kPatCopy, {10, 10, kSize, kSize});
  });
  Canvas canvas(kSize, kSize);
  ASSERT_EQ(Draw(canvas, "clip_path"), 1);
  EXPECT_EQ(canvas.Pixel(15, 15), kBlack);
  EXPECT_EQ(canvas.Pixel(5, 5), kWhite);
  EXPECT_EQ(canvas.Pixel(30, 30), kWhite);
}

// A 4-pixel dashed pen: geometric on NT (dashes of 12, gaps of 4, flat
// caps), cosmetic on Windows 9x, where a wide cosmetic dash draws solid.
TEST_F(RendererTest, DashedPenByPlatform) {
  for (bool win9x : {false, true}) {
    SCOPED_TRACE(win9x);
    MutableProductInfo().Win9xLevel = win9x ? 2 : 0;
    MutableProductInfo().NtLevel = win9x ? 0 : 3;
    Open([](SpoolBuilder& b) {
      DrawStateFields pen;
      pen.mask = kStateLineStyle | kStatePenBrush | kStatePenWidth | kStateEndCap;
      pen.lineStyle = 0x03;  // dash
      pen.penBrush = kBlackBrush;
      pen.penWidth = 4;
      pen.endCap = 2;  // flat
      b.DrawState(pen);
      b.Path(op::StrokePath, 0, {{0x03, {{0, 32}, {kSize, 32}}}});
    });
    Canvas canvas(kSize, kSize);
    ASSERT_EQ(Draw(canvas, win9x ? "dashed_pen_9x" : "dashed_pen_nt"), 1);
    std::string row;
    for (int x = 0; x < kSize; ++x) row += canvas.Pixel(x, 32) == kBlack ? '#' : '.';
    const std::string dashes = "############....";
    EXPECT_EQ(row, win9x ? std::string(kSize, '#') : dashes + dashes + dashes + dashes);
    EXPECT_EQ(canvas.Pixel(10, 26), kWhite);
    renderer_.Close();
  }
}

// A dashed pen recorded one pixel wide is the application's cosmetic pen:
// drawn as GDI draws that pen (dashes of 18, gaps of 6) on both platforms,
// where a geometric pen of one pixel would close its gaps with its caps.
TEST_F(RendererTest, AOnePixelDashedPenIsCosmetic) {
  for (bool win9x : {false, true}) {
    SCOPED_TRACE(win9x);
    MutableProductInfo().Win9xLevel = win9x ? 2 : 0;
    MutableProductInfo().NtLevel = win9x ? 0 : 3;
    Open([](SpoolBuilder& b) {
      DrawStateFields pen;
      pen.mask = kStateLineStyle | kStatePenBrush | kStatePenWidth;
      pen.lineStyle = 0x03;  // dash
      pen.penBrush = kBlackBrush;
      pen.penWidth = 1;
      b.DrawState(pen);
      b.Path(op::StrokePath, 0, {{0x03, {{0, 32}, {kSize, 32}}}});
    });
    Canvas canvas(kSize, kSize);
    ASSERT_EQ(Draw(canvas, win9x ? "thin_dashed_pen_9x" : "thin_dashed_pen_nt"), 1);
    std::string row;
    for (int x = 0; x < 48; ++x) row += canvas.Pixel(x, 32) == kBlack ? '#' : '.';
    EXPECT_EQ(row, "##################......##################......");
    renderer_.Close();
  }
}

TEST_F(RendererTest, HatchedRectangleHasItsLines) {
  Open([](SpoolBuilder& b) {
    const uint32_t hatched = b.Brush(BS_HATCHED, kBlack, HS_HORIZONTAL, kWhite);
    b.DrawState(FillBrush(hatched));
    b.FillRect(kPatCopy, {0, 0, kSize, kSize});
  });
  Canvas canvas(kSize, kSize);
  ASSERT_EQ(Draw(canvas, "hatched_fill"), 1);
  int blackRows = 0;
  for (int y = 0; y < kSize; ++y) {
    const COLORREF first = canvas.Pixel(0, y);
    for (int x = 1; x < kSize; ++x) ASSERT_EQ(canvas.Pixel(x, y), first) << x << "," << y;
    blackRows += first == kBlack ? 1 : 0;
  }
  EXPECT_EQ(blackRows, kSize / 8);
}

// The dithered brush of monochrome devices: 51 white dots of 64 in every
// 8 x 8 cell for 0x808080, on a one-bit surface.
TEST_F(RendererTest, DitherBrushSpreadsTheGreysDots) {
  Canvas canvas(32, 16, 1);
  HBRUSH brush = renderer_.MakeDitherBrush(RGB(128, 128, 128));
  ASSERT_NE(brush, nullptr);
  const RECT all{0, 0, 32, 16};
  ::FillRect(canvas.dc(), &all, brush);
  DeleteObject(brush);
  canvas.Picture("renderer_dither_grey");
  for (int cell = 0; cell < 8; ++cell) {
    int white = 0;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) white += canvas.Pixel((cell % 4) * 8 + x, (cell / 4) * 8 + y) == kWhite ? 1 : 0;
    EXPECT_EQ(white, 51) << cell;
  }
}

TEST_F(RendererTest, ShapesDrawWithThePenAndBrush) {
  Open([](SpoolBuilder& b) {
    b.DrawState(FillBrush(kBlackBrush));
    b.Shape(6, {{4, 4}, {28, 28}});                       // rectangle
    b.Shape(3, {{36, 36}, {60, 60}});                     // ellipse
    b.Shape(7, {{36, 4}, {60, 28}, {12, 12}});            // round rectangle
    b.Shape(5, {{0, 32}, {32, 64}, {32, 48}, {16, 32}});  // pie: the upper right quarter
  });
  Canvas canvas(kSize, kSize);
  ASSERT_EQ(Draw(canvas, "shapes"), 1);
  EXPECT_EQ(canvas.Pixel(16, 16), kBlack);
  EXPECT_EQ(canvas.Pixel(48, 48), kBlack);
  EXPECT_EQ(canvas.Pixel(37, 37), kWhite);  // outside the ellipse, inside its box
  EXPECT_EQ(canvas.Pixel(2, 2), kWhite);
  EXPECT_EQ(canvas.Pixel(48, 16), kBlack);
  EXPECT_EQ(canvas.Pixel(37, 5), kWhite);  // cut off by the rounded corner
  EXPECT_EQ(canvas.Pixel(22, 42), kBlack);
  EXPECT_EQ(canvas.Pixel(10, 54), kWhite);
}
// What a page must leave as it found: selected objects, clip, modes; and no
// GDI object more or less, also when playback fails half-way.
TEST_F(RendererTest, DcStateAndObjectCountSurviveAPage) {
  for (bool failing : {false, true}) {
    SCOPED_TRACE(failing);
    Open([failing](SpoolBuilder& b) {
      DrawStateFields state;
      state.mask = kStateFillBrush | kStateFillRop2 | kStateFillMode | kStateLineStyle | kStatePenBrush;
      state.fillBrush = Colour(RGB(10, 200, 30));
      state.fillRop2 = R2_XORPEN;
      state.fillMode = 1;
      state.lineStyle = 0x03;
      state.penBrush = Colour(RGB(200, 0, 0));
      b.DrawState(state);
      b.ClipRects({{0, 0, 40, 40}});
      b.SaveClip();
      b.ClipRects({{0, 0, 20, 20}});
      b.FillRect(kPatCopy, {0, 0, kSize, kSize});
      // A brush reference the file never defines ends the page there.
      if (failing) b.DrawState(FillBrush(0x00001234));
      b.Shape(6, {{4, 4}, {28, 28}});
    });
    Canvas canvas(kSize, kSize);
    HRGN clip = CreateRectRgn(1, 2, 30, 40);
    SelectClipRgn(canvas.dc(), clip);
    DeleteObject(clip);
    const HGDIOBJ brush = GetCurrentObject(canvas.dc(), OBJ_BRUSH);
    const HGDIOBJ pen = GetCurrentObject(canvas.dc(), OBJ_PEN);
    const HGDIOBJ font = GetCurrentObject(canvas.dc(), OBJ_FONT);
    const int rop2 = GetROP2(canvas.dc());
    const int fillMode = GetPolyFillMode(canvas.dc());
    const UINT align = GetTextAlign(canvas.dc());
    const size_t objects = platform::GdiObjectCount();

    EXPECT_EQ(Draw(canvas, failing ? "state_failing" : "state"), failing ? 0 : 1);

    EXPECT_EQ(GetCurrentObject(canvas.dc(), OBJ_BRUSH), brush);
    EXPECT_EQ(GetCurrentObject(canvas.dc(), OBJ_PEN), pen);
    EXPECT_EQ(GetCurrentObject(canvas.dc(), OBJ_FONT), font);
    EXPECT_EQ(GetROP2(canvas.dc()), rop2);
    EXPECT_EQ(GetPolyFillMode(canvas.dc()), fillMode);
    EXPECT_EQ(GetTextAlign(canvas.dc()), align);
    HRGN after = CreateRectRgn(0, 0, 0, 0);
    ASSERT_EQ(GetClipRgn(canvas.dc(), after), 1);
    HRGN expected = CreateRectRgn(1, 2, 30, 40);
    EXPECT_TRUE(EqualRgn(after, expected));
    DeleteObject(after);
    DeleteObject(expected);
    EXPECT_EQ(platform::GdiObjectCount(), objects);
    // The fill (clipped by the DC's own clip too), then the rectangle's XOR
    // of the same colour, which the failing page never reaches.
    EXPECT_EQ(canvas.Pixel(10, 10), failing ? RGB(10, 200, 30) : kBlack);
    EXPECT_EQ(canvas.Pixel(25, 25), kWhite);
    EXPECT_EQ(canvas.Pixel(0, 0), kWhite);
    renderer_.Close();
  }
}

// The screen's DC is no memory DC: a forced offscreen page is drawn into a
// white one-bit bitmap that is copied to the target's corner.
TEST_F(RendererTest, ForcedOffscreenPageIsCopiedToTheTarget) {
  Open(BlackCorner);
  HDC screen = GetDC(nullptr);
  Paint(screen, {90, 90, 180, 180}, RGB(0, 0, 255));
  const RECT target{100, 100, 100 + kSize, 100 + kSize};
  ASSERT_EQ(renderer_.DrawPage(0, screen, &target, 1, 1, nullptr), 1);
  // The first page on the screen makes what the stand-in makes once for it;
  // the second must leave no object behind.
  const size_t objects = platform::GdiObjectCount();
  ASSERT_EQ(renderer_.DrawPage(0, screen, &target, 1, 1, nullptr), 1);
  EXPECT_EQ(GetPixel(screen, 105, 105), kBlack);
  EXPECT_EQ(GetPixel(screen, 140, 140), kWhite);
  EXPECT_EQ(GetPixel(screen, 95, 95), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(screen, 170, 170), RGB(0, 0, 255));
  EXPECT_EQ(platform::GdiObjectCount(), objects);
  ReleaseDC(nullptr, screen);
}

// A cache bitmap is drawn over (its old content stays), comes back as the
// same handle, and nothing reaches the DC.
TEST_F(RendererTest, CacheBitmapIsDrawnOverAndHandedBack) {
  Open(BlackCorner);
  HDC screen = GetDC(nullptr);
  Paint(screen, {0, 0, 200, 200}, RGB(0, 0, 255));
  HBITMAP bitmap = CreateCompatibleBitmap(screen, kSize, kSize);
  HDC memory = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(memory, bitmap);
  Paint(memory, {0, 0, kSize, kSize}, RGB(255, 0, 0));
  SelectObject(memory, old);

  HBITMAP cache = bitmap;
  const RECT target{10, 10, 10 + kSize, 10 + kSize};
  ASSERT_EQ(renderer_.DrawPage(0, screen, &target, 1, 0, &cache), 1);
  EXPECT_EQ(cache, bitmap);
  EXPECT_EQ(GetPixel(screen, 15, 15), RGB(0, 0, 255));
  old = SelectObject(memory, bitmap);
  EXPECT_EQ(GetPixel(memory, 5, 5), kBlack);
  EXPECT_EQ(GetPixel(memory, 40, 40), RGB(255, 0, 0));
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(bitmap);
  ReleaseDC(nullptr, screen);
}

TEST_F(RendererTest, BlankPageDrawsNothing) {
  SpoolBuilder builder;
  builder.StartDoc();
  builder.BlankPage();
  builder.EndDoc();
  ASSERT_TRUE(renderer_.Open(Put(builder.Finish()).c_str(), 0, 0, nullptr)) << Reports();
  Canvas canvas(kSize, kSize);
  const size_t objects = platform::GdiObjectCount();
  HBITMAP cache = reinterpret_cast<HBITMAP>(static_cast<uintptr_t>(0x1234));
  const RECT target{0, 0, kSize, kSize};
  EXPECT_EQ(renderer_.DrawPage(0, canvas.dc(), &target, 1, 1, &cache), 1);
  EXPECT_EQ(cache, reinterpret_cast<HBITMAP>(static_cast<uintptr_t>(0x1234)));
  EXPECT_EQ(platform::GdiObjectCount(), objects);
  EXPECT_EQ(canvas.Pixel(10, 10), kWhite);
}

}  // namespace
}  // namespace vqxtest
