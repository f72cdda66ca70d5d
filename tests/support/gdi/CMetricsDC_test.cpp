// CMetricsDC and CScreenDC: the cached metrics follow every font selected
// through the class (also through a CDC pointer); the outline metrics block
// and the character width are the GDI stand-in's.
#include "support/gdi/CMetricsDC.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"
#include "platform/gdi/objects.h"
#include "support/gdi/CScreenDC.h"
#include "tests/support/support_fixture.h"

namespace {

// Owns the fonts its tests select. The DCs are locals of the test bodies and are gone before
// TearDown runs, so no font is deleted while one of them still has it selected.
class MetricsDcTest : public vqxtest::SupportTest {
 protected:
  HFONT Font(const char* face, LONG height) {
    LOGFONTA description = {};
    description.lfHeight = height;
    description.lfCharSet = ANSI_CHARSET;
    // The description starts as zeros and at most 31 characters are copied, so the face stays
    // terminated.
    std::strncpy(description.lfFaceName, face, LF_FACESIZE - 1);
    fonts_.push_back(CreateFontIndirectA(&description));
    return fonts_.back();
  }
  void TearDown() override {
    for (HFONT font : fonts_) DeleteObject(font);
    vqxtest::SupportTest::TearDown();
  }
  std::vector<HFONT> fonts_;
};

TEST_F(MetricsDcTest, SelectionThroughTheBaseRereadsTheMetrics) {
  CScreenDC screen;
  ASSERT_NE(screen.GetSafeHdc(), nullptr);
  // Selecting through the base pointer reaches the metrics code only if SelectObject is virtual;
  // otherwise the cached values would go stale unnoticed.
  CDC* base = &screen;
  HGDIOBJ previous = base->SelectObject(Font("Liberation Serif", -1000));
  ASSERT_NE(previous, nullptr);
  // Read straight from the same DC, so the cache is compared with what GDI reports for the
  // selected font.
  TEXTMETRIC direct;
  ASSERT_TRUE(GetTextMetrics(screen.GetSafeHdc(), &direct));
  EXPECT_EQ(screen.textMetrics.tmAscent, direct.tmAscent);
  EXPECT_EQ(screen.lineHeight, direct.tmHeight + direct.tmExternalLeading);
  const LONG ascent = screen.textMetrics.tmAscent;
  // Half the height must give another ascent, which shows that the metrics are read at each
  // selection and not just at the first.
  base->SelectObject(Font("Liberation Serif", -500));
  EXPECT_NE(screen.textMetrics.tmAscent, ascent);
  int width = 0;
#ifdef UNICODE
  ASSERT_TRUE(GetCharWidthW(screen.GetSafeHdc(), 'W', 'W', &width));
#else
  ASSERT_TRUE(GetCharWidthA(screen.GetSafeHdc(), 'W', 'W', &width));
#endif
  EXPECT_EQ(screen.CharWidth('W'), width);
  EXPECT_GT(width, 0);
  base->SelectObject(previous);
}

TEST_F(MetricsDcTest, OutlineMetricsComeInABlockOfTheirOwnSize) {
  CScreenDC screen;
  screen.SelectObject(Font("DejaVu Sans", -1000));
  OutlineMetricsPtr metrics = screen.NewOutlineMetrics();
  ASSERT_TRUE(metrics);
  // With a null buffer, GetOutlineTextMetrics returns the bytes it needs, including the names
  // stored behind the structure.
  EXPECT_EQ(metrics->otmSize, GetOutlineTextMetrics(screen.GetSafeHdc(), 0, static_cast<OUTLINETEXTMETRIC*>(nullptr)));
  EXPECT_EQ(metrics->otmEMSquare, 2048u);
  EXPECT_LT(metrics->otmsUnderscorePosition, 0);
  // A detached DC has none, and a failed selection keeps what was read.
  CMetricsDC detached;
  EXPECT_FALSE(detached.NewOutlineMetrics());
  // With no DC there is nothing to select into: the result is null and the line height keeps its
  // initial 0.
  EXPECT_EQ(detached.SelectObject(Font("DejaVu Sans", -10)), nullptr);
  EXPECT_EQ(detached.lineHeight, 0);
}

}  // namespace
