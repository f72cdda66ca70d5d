// DrawText's lines, alignment and measuring, the focus rectangle, and the
// DC of a window's client area.
#include "platform/user/text_drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/font.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/text_extent.h"
#include "platform/gdi/text_metrics.h"
#include "platform/user/painting.h"
#include "tests/platform/user/window_fixture.h"

namespace vqxtest {
namespace {

// Draws into a 300 by 100 bitmap behind a memory DC and reads the pixels back, so text is judged
// by where its ink falls and by measured extents, not by glyph shapes. SetUp selects the bitmap
// and font before it reads the metrics, and the expected sizes come from those metrics and from
// Width. Clear has to run before a drawing whose ink is examined, since Ink counts each pixel that
// is not white. The last test leaves the bitmap and uses two windows, drawing through the child's
// DC and reading through its parent's.
class TextDrawingTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    const HDC screen = GetDC(nullptr);
    dc_ = CreateCompatibleDC(screen);
    // Made from the screen DC, because a new memory DC holds a monochrome bitmap and one
    // compatible with it would be monochrome too.
    bitmap_ = CreateCompatibleBitmap(screen, 300, 100);
    ReleaseDC(nullptr, screen);
    SelectObject(dc_, bitmap_);
    LOGFONTA description{};
    // A negative height sets the character height, not the cell height, so the tests use tmHeight
    // and never assume 20.
    description.lfHeight = -20;
    std::strcpy(description.lfFaceName, "DejaVu Sans");
    font_ = CreateFontIndirectA(&description);
    SelectObject(dc_, font_);
    ASSERT_TRUE(GetTextMetricsA(dc_, &metrics_));
  }
  void TearDown() override {
    // The DC goes first, since a bitmap still selected into a DC cannot be deleted.
    DeleteDC(dc_);
    DeleteObject(bitmap_);
    DeleteObject(font_);
    WindowTest::TearDown();
  }
  void Clear() { PatBlt(dc_, 0, 0, 300, 100, WHITENESS); }
  // The columns and rows with ink.
  RECT Ink() const {
    // Starts inside out, so the first inked pixel sets all four edges. A blank bitmap keeps right
    // at -1.
    RECT ink{300, 100, -1, -1};
    for (int y = 0; y < 100; ++y) {
      for (int x = 0; x < 300; ++x) {
        if (GetPixel(dc_, x, y) != RGB(255, 255, 255)) {
          ink = RECT{std::min<LONG>(ink.left, x), std::min<LONG>(ink.top, y), std::max<LONG>(ink.right, x + 1),
                     std::max<LONG>(ink.bottom, y + 1)};
        }
      }
    }
    return ink;
  }
  int Width(const char* text) const {
    SIZE size{};
    GetTextExtentPoint32A(dc_, text, static_cast<int>(std::strlen(text)), &size);
    return size.cx;
  }
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HFONT font_ = nullptr;
  TEXTMETRICA metrics_{};
};

TEST_F(TextDrawingTest, LinesAreMeasuredStackedAndAligned) {
  RECT measure{10, 10, 10, 10};
  // "\r\n" counts as one break, so there are three lines. DT_CALCRECT draws nothing and stores the
  // size in the rectangle.
  EXPECT_EQ(DrawTextA(dc_, "ab\r\nwider line\nc", -1, &measure, DT_CALCRECT), 3 * metrics_.tmHeight);
  EXPECT_EQ(measure.right - measure.left, Width("wider line"));
  EXPECT_EQ(measure.bottom - measure.top, 3 * metrics_.tmHeight);
  RECT single{0, 0, 0, 0};
  DrawTextA(dc_, "a\nb", -1, &single, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(single.bottom, metrics_.tmHeight) << "one line";
  EXPECT_EQ(single.right, Width("ab"));
  RECT prefixed{0, 0, 0, 0};
  // A single ampersand takes no width and a doubled one measures as one.
  DrawTextA(dc_, "&File && more", -1, &prefixed, DT_CALCRECT);
  EXPECT_EQ(prefixed.right, Width("File & more"));
  DrawTextA(dc_, "&File", -1, &prefixed, DT_CALCRECT | DT_NOPREFIX);
  EXPECT_EQ(prefixed.right, Width("&File"));

  const struct {
    UINT format;
    int left;
  } cases[] = {{DT_LEFT, 0}, {DT_CENTER, 150 - Width("Mm") / 2}, {DT_RIGHT, 300 - Width("Mm")}};
  for (const auto& c : cases) {
    Clear();
    RECT rect{0, 0, 300, 100};
    DrawTextA(dc_, "Mm", 2, &rect, c.format | DT_SINGLELINE | DT_VCENTER);
    const RECT ink = Ink();
    // Three pixels of slack allow for the blank margin beside the first glyph.
    EXPECT_NEAR(ink.left, c.left, 3) << c.format;
    EXPECT_NEAR((ink.top + ink.bottom) / 2, 50, metrics_.tmHeight / 2) << "centred down";
  }
  Clear();
  // The rectangle is lower than a line and the format lacks DT_NOCLIP, so the glyphs must be cut
  // at row 5.
  RECT clipped{0, 0, 300, 5};
  DrawTextA(dc_, "Mm", -1, &clipped, 0);
  EXPECT_LE(Ink().bottom, 5) << "nothing below the rectangle";
}

TEST_F(TextDrawingTest, TheFocusRectangleIsDottedAndUndoneByASecond) {
  Clear();
  // Right and bottom are exclusive: the frame's last column is 19 and its last row 15.
  const RECT rect{10, 10, 20, 16};
  ASSERT_TRUE(DrawFocusRect(dc_, &rect));
  EXPECT_EQ(GetPixel(dc_, 10, 10), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc_, 11, 10), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc_, 12, 15), RGB(0, 0, 0)) << "the bottom edge";
  EXPECT_EQ(GetPixel(dc_, 15, 13), RGB(255, 255, 255)) << "inside";
  EXPECT_EQ(GetPixel(dc_, 20, 10), RGB(255, 255, 255)) << "outside";
  DrawFocusRect(dc_, &rect);
  EXPECT_EQ(Ink().right, -1) << "gone again";
}

TEST_F(TextDrawingTest, AWindowsDcDrawsOnItsClientArea) {
  ASSERT_NE(RecordingClass("canvas"), 0);
  const HWND top = CreateWindowExA(0, "canvas", "", WS_POPUP, 0, 0, 100, 80, nullptr, nullptr, Module(), nullptr);
  const HWND child =
      CreateWindowExA(0, "canvas", "", WS_CHILD | WS_VISIBLE, 20, 30, 40, 20, top, nullptr, Module(), nullptr);
  // Larger than either window, so only clipping can limit the fills.
  const RECT all{0, 0, 100, 100};
  const HDC white = GetWindowDC(top);
  FillRect(white, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  ReleaseWindowDC(top, white);
  const HDC dc = GetDC(child);
  ASSERT_NE(dc, nullptr);
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(ReleaseDC(child, dc), 1);
  const HDC whole = GetWindowDC(top);
  EXPECT_EQ(GetPixel(whole, 20, 30), RGB(0, 0, 0)) << "the child's corner";
  // The child's last pixel: 20 + 40 - 1 = 59 across and 30 + 20 - 1 = 49 down.
  EXPECT_EQ(GetPixel(whole, 59, 49), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(whole, 60, 50), RGB(255, 255, 255)) << "clipped to the child";
  EXPECT_EQ(GetPixel(whole, 19, 30), RGB(255, 255, 255));
  ReleaseWindowDC(top, whole);
  EXPECT_EQ(GetDC(reinterpret_cast<HWND>(0x1234)), nullptr);
  DestroyWindow(top);
}

}  // namespace
}  // namespace vqxtest
