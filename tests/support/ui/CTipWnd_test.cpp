// CTipWnd: where a tip goes and how big it is, and what it paints.
#include "support/ui/CTipWnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/text_extent.h"
#include "platform/gdi/text_metrics.h"
#include "platform/user/metrics.h"
#include "platform/user/painting.h"
#include "platform/user/system_parameters.h"
#include "platform/user/window.h"
#include "support/ui/WindowPlacement.h"
#include "tests/support/png_pixels.h"
#include "tests/support/support_fixture.h"

namespace vqxtest {
namespace {

// Compares tip windows with sizes the fixture measures for itself, so the sizing in CTipWnd is
// never checked against its own answer alone. SetUp reads the work area and builds the system
// status font; WidthFor and LineHeight select that font into a screen DC to work out the expected
// sizes. A test creates a tip, gives it text with ShowText, then reads its rectangle through Where
// or its painted pixels through a PNG. The expected numbers hold only while the fixture uses the
// same font and the same rounding as the tip.
class TipTest : public SupportTest {
 protected:
  void SetUp() override {
    SupportTest::SetUp();
    GetWorkArea(&work_);
    NONCLIENTMETRICS metrics{};
    metrics.cbSize = sizeof(metrics);
    ASSERT_TRUE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0));
    font_ = CreateFontIndirect(&metrics.lfStatusFont);
  }
  void TearDown() override {
    DeleteObject(font_);
    SupportTest::TearDown();
  }
  // The width a tip takes for a line, measured here in the status font.
  int WidthFor(LPCTSTR line) const {
    // The screen DC is only borrowed: the earlier font goes back in before the release, so font_
    // is selected nowhere when TearDown deletes it.
    const HDC screen = GetDC(nullptr);
    const HGDIOBJ previous = SelectObject(screen, font_);
    SIZE extent{};
    EXPECT_TRUE(GetTextExtentPoint32(screen, line, static_cast<int>(std::basic_string<TCHAR>(line).size()), &extent));
    SelectObject(screen, previous);
    ReleaseDC(nullptr, screen);
    // Integer arithmetic, multiplied before dividing: a text 100 wide with 1-pixel borders gives
    // 102 * 105 / 100 = 107. The tests compare widths exactly, so the order of these steps
    // matters.
    return (extent.cx + 2 * GetSystemMetrics(SM_CXBORDER)) * 105 / 100;
  }
  int LineHeight() const {
    const HDC screen = GetDC(nullptr);
    const HGDIOBJ previous = SelectObject(screen, font_);
    TEXTMETRIC metrics{};
    EXPECT_TRUE(GetTextMetrics(screen, &metrics));
    SelectObject(screen, previous);
    ReleaseDC(nullptr, screen);
    return metrics.tmHeight + metrics.tmExternalLeading;
  }
  static RECT Where(const CTipWnd& tip) {
    RECT rect{};
    GetWindowRect(tip.GetSafeHwnd(), &rect);
    return rect;
  }

  RECT work_{};
  HFONT font_ = nullptr;
};

TEST_F(TipTest, ATipIsPlacedByItsAnchorAndKeptInTheWorkArea) {
  const LPCTSTR text = TEXT("Page 3 of 12");
  const int width = WidthFor(text);
  ASSERT_GT(width, 20);
  // A fifth of the line height, rounded down, plus two borders: a line height of 16 and 1-pixel
  // borders give 3 + 2 = 5.
  const int margin = LineHeight() / 5 + 2 * GetSystemMetrics(SM_CYBORDER);
  // The anchor is the tip's left edge, middle or right edge, depending on the alignment. In the
  // last case a left-aligned tip would run past the work area, so it is pushed back until its
  // right edge meets the area's. That needs a width above 10, which the assertion on width
  // ensures.
  struct Case {
    int anchor;
    int alignment;
    int left;
  } cases[] = {
      {300, CTipWnd::kAlignLeft, 300},
      {300, CTipWnd::kAlignCentre, 300 - width / 2},
      {300, CTipWnd::kAlignRight, 300 - width},
      {static_cast<int>(work_.right) - 10, CTipWnd::kAlignLeft, static_cast<int>(work_.right) - width},
  };
  for (const Case& c : cases) {
    // Each case needs its own tip, because a second Create on the same object leaves the first
    // placement in force.
    CTipWnd tip;
    ASSERT_TRUE(tip.Create(c.anchor, 40, c.alignment));
    EXPECT_FALSE(IsWindowVisible(tip.GetSafeHwnd())) << "made hidden";
    tip.ShowText(text);
    const RECT rect = Where(tip);
    EXPECT_EQ(rect.left, c.left) << c.anchor << " " << c.alignment;
    EXPECT_EQ(rect.right - rect.left, width);
    EXPECT_EQ(rect.top, 40) << "the top stays";
    EXPECT_EQ(rect.bottom - rect.top, tip.LineHeight() + margin);
    EXPECT_TRUE(IsWindowVisible(tip.GetSafeHwnd()));
    EXPECT_NE(GetActiveWindow(), tip.GetSafeHwnd()) << "shown without activating";
  }
  // The margin is asked of a tip that has its window. The lambda returns a value, so it can use
  // EXPECT_TRUE but not ASSERT_TRUE, which returns nothing.
  EXPECT_EQ(margin, [&] {
    CTipWnd tip;
    EXPECT_TRUE(tip.Create(0, 0, 0));
    return tip.Margin();
  }());
}

TEST_F(TipTest, ATipWiderThanTheWorkAreaStartsAtItsLeftEdge) {
  CTipWnd tip;
  ASSERT_TRUE(tip.Create(200, 10, CTipWnd::kAlignLeft));
  // Both edges cannot fit here. The left one wins, so the start of the text stays readable and the
  // overflow falls on the right.
  const std::basic_string<TCHAR> wide(400, TEXT('W'));
  tip.ShowText(wide.c_str());
  EXPECT_EQ(Where(tip).left, work_.left);
  EXPECT_GT(Where(tip).right, work_.right);
}

TEST_F(TipTest, LinesStackAndTheWidestSetsTheWidth) {
  CTipWnd tip;
  ASSERT_TRUE(tip.Create(100, 100, CTipWnd::kAlignLeft));
  // The second call succeeds but must change nothing: the left edge is still expected at 100, not
  // worked out from 500 and right alignment.
  ASSERT_TRUE(tip.Create(500, 500, CTipWnd::kAlignRight)) << "made once";
  EXPECT_EQ(tip.LineHeight(), LineHeight());
  // Both "\r\n" and a bare "\n" end a line, so this makes three lines, and the middle one sets the
  // width.
  tip.ShowText(TEXT("one\r\nthe widest line\nthree"));
  const RECT rect = Where(tip);
  EXPECT_EQ(rect.left, 100);
  EXPECT_EQ(rect.right - rect.left, WidthFor(TEXT("the widest line")));
  EXPECT_EQ(rect.bottom - rect.top, 3 * tip.LineHeight() + tip.Margin());
}

TEST_F(TipTest, AFixedTipKeepsItsRectangleAndNoWindowMeansNothing) {
  CTipWnd unmade;
  unmade.ShowText(TEXT("nothing"));
  EXPECT_EQ(unmade.GetSafeHwnd(), nullptr);

  CTipWnd tip;
  ASSERT_TRUE(tip.CreateAt(RECT{10, 20, 210, 60}));
  tip.ShowText(TEXT("a much longer text than the rectangle would ever hold"));
  const RECT rect = Where(tip);
  EXPECT_EQ(rect.left, 10);
  EXPECT_EQ(rect.right, 210);
  EXPECT_EQ(rect.bottom, 60);
}

// The dark pixels' bounds in the picture.
RECT InkBounds(const PngPixels& picture, int inset) {
  RECT ink{picture.width, picture.height, -1, -1};
  for (int y = inset; y < picture.height - inset; ++y) {
    for (int x = inset; x < picture.width - inset; ++x) {
      const COLORREF c = picture.At(x, y);
      // A pixel is dark when its channels average below 100: (99, 99, 99) sums to 297 and counts,
      // (100, 100, 100) does not.
      if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 100) {
        ink.left = std::min<LONG>(ink.left, x);
        ink.top = std::min<LONG>(ink.top, y);
        ink.right = std::max<LONG>(ink.right, x + 1);
        ink.bottom = std::max<LONG>(ink.bottom, y + 1);
      }
    }
  }
  return ink;
}

TEST_F(TipTest, OneLineIsCentredAndSeveralAreLeftAligned) {
  CTipWnd single;
  ASSERT_TRUE(single.Create(50, 50, CTipWnd::kAlignLeft));
  single.ShowText(TEXT("Centred"));
  const std::string one = TestPicturePath("tip_one_line");
  ASSERT_TRUE(platform::WriteWindowPng(single.GetSafeHwnd(), one.c_str()));
  PngPixels picture;
  ASSERT_TRUE(ReadPngPixels(one, &picture));
  const RECT rect = Where(single);
  ASSERT_EQ(picture.width, rect.right - rect.left);
  EXPECT_EQ(picture.At(2, 2), kTipColour) << "the tip colour inside the border";
  EXPECT_EQ(picture.At(picture.width - 3, picture.height - 3), kTipColour);
  const RECT ink = InkBounds(picture, 1);
  ASSERT_LT(ink.left, ink.right) << "the text is drawn";
  // For centred ink, left plus right equals the width, and the difference is twice the offset. A
  // limit of 4 therefore allows 2 pixels sideways, and the 6 below allows 3 vertically.
  EXPECT_LE(std::abs((ink.left + ink.right) - picture.width), 4) << "centred across";
  EXPECT_LE(std::abs((ink.top + ink.bottom) - picture.height), 6) << "centred down";

  CTipWnd lines;
  ASSERT_TRUE(lines.Create(50, 50, CTipWnd::kAlignLeft));
  lines.ShowText(TEXT("Left\r\naligned lines"));
  const std::string two = TestPicturePath("tip_two_lines");
  ASSERT_TRUE(platform::WriteWindowPng(lines.GetSafeHwnd(), two.c_str()));
  ASSERT_TRUE(ReadPngPixels(two, &picture));
  const RECT inkTwo = InkBounds(picture, 1);
  ASSERT_LT(inkTwo.left, inkTwo.right);
  EXPECT_LE(inkTwo.left, 1 + 2 * GetSystemMetrics(SM_CXBORDER) + 2) << "from the left edge";
  // Ink taller than one line height cannot come from a single line.
  EXPECT_GT(inkTwo.bottom - inkTwo.top, lines.LineHeight()) << "two lines";
  EXPECT_EQ(picture.At(picture.width - 3, 2), kTipColour);
}

}  // namespace
}  // namespace vqxtest
