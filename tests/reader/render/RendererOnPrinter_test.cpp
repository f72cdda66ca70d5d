// The renderer on a printer DC whose driver answers every escape query (the
// recording test driver): the rules it keeps for PostScript printers, where
// a two-colour image drawn with SRCAND over black turns into SRCPAINT over
// white, and clips sent as path escapes instead of clip regions.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/base/error.h"
#include "platform/ddi/printer_dc.h"
#include "platform/gdi/dc.h"
#include "platform/kernel/module.h"
#include "reader/render/CVqRenderer.h"
#include "testing/SpoolBuilder.h"
#include "tests/common/machine_fixture.h"
#include "tests/fixtures/SpoolerSetup.h"
#include "tests/platform/ddi/recording_driver.h"
#include "tests/reader/render/render_fixture.h"
#include "tests/reader/vqfile_fixture.h"

using namespace fixtures;

namespace vqxtest {
namespace {

constexpr char16_t kPrinter[] = u"Recorder";
constexpr uint8_t kSrcAnd = 0x88;
constexpr uint8_t kSrcCopy = 0xCC;
constexpr ROP4 kSrcPaint4 = 0xEEEE;
constexpr ROP4 kSrcAnd4 = 0x8888;
constexpr ULONG kWhitePixel = 0xFFFFFF;

class RendererOnPrinterTest : public VqFileTest {
 protected:
  void SetUp() override {
    VqFileTest::SetUp();
    // Path escapes are used on the NT family only.
    UseWindowsProfile(ProfileNamed("winxp"));
    module_ = LoadLibraryW(u"vqxtestdrv.dll");
    ASSERT_NE(nullptr, module_) << GetLastError();
    auto state = reinterpret_cast<decltype(&::RecordingDriverState)>(GetProcAddress(module_, "RecordingDriverState"));
    ASSERT_NE(nullptr, state);
    driver_ = state();
    driver_->Reset();
    InstallPrinterOnModule(kPrinter, u"Recording Driver", u"vqxtestdrv.dll");
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
    VqFileTest::TearDown();
  }

  // Draws page 0 of the job `records` makes onto a page of the printer, at
  // the page's own size; what the driver was handed is in driver_.
  void DrawOnPrinter(const std::function<void(SpoolBuilder&)>& records) {
    ASSERT_TRUE(renderer_.Open(Put(SquarePageJob(records)).c_str(), 0, 0, nullptr)) << Reports();
    HDC dc = CreateDCW(u"WINSPOOL", kPrinter, nullptr, nullptr);
    ASSERT_NE(nullptr, dc) << GetLastError();
    DOCINFOW info{sizeof(DOCINFOW), u"Played", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &info), 0);
    ASSERT_GT(StartPage(dc), 0);
    driver_->calls.clear();
    const RECT target{0, 0, kRenderPageSize, kRenderPageSize};
    EXPECT_EQ(1, renderer_.DrawPage(0, dc, &target, 1, 0, nullptr));
    EXPECT_EQ(1, renderer_.IsPostScriptPassthrough());
    EXPECT_GT(EndPage(dc), 0);
    EXPECT_GT(EndDoc(dc), 0);
    EXPECT_TRUE(DeleteDC(dc));
    renderer_.Close();
  }

  // The blits that carried an image.
  std::vector<RecordedCall> ImageBlits() const {
    std::vector<RecordedCall> out;
    for (const RecordedCall& call : driver_->calls) {
      if ((call.index == INDEX_DrvBitBlt || call.index == INDEX_DrvStretchBlt || call.index == INDEX_DrvCopyBits) &&
          call.hasSource) {
        out.push_back(call);
      }
    }
    return out;
  }

  HMODULE module_ = nullptr;
  vqxtest::RecordingDriverState* driver_ = nullptr;
  CTestRenderer renderer_;
};

// Four pixels of one row, the first and third of colour 0.
Bytes TwoColourDib(uint32_t colour0, uint32_t colour1) {
  return PackedDib(4, 1, 1, {colour0, colour1}, {0x50, 0, 0, 0});
}

TEST_F(RendererOnPrinterTest, ABlackOnBlackImageAndedOntoAPostScriptPrinterIsPaintedOverWhite) {
  struct Case {
    const char* what;
    uint8_t rop;
    uint32_t colour0, colour1;
    ROP4 drawn;
    bool colour0White;
  };
  const Case cases[] = {
      {"SRCAND, both colours black", kSrcAnd, 0x000000, 0x000000, kSrcPaint4, true},
      {"SRCAND with a white colour keeps its operation", kSrcAnd, 0x000000, 0xFFFFFF, kSrcAnd4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DrawOnPrinter([&](SpoolBuilder& b) {
      b.Dib(c.rop, {0, 0, 4, 1}, {0, 0, 4, 1}, TwoColourDib(c.colour0, c.colour1));
    });
    const std::vector<RecordedCall> blits = ImageBlits();
    ASSERT_FALSE(blits.empty());
    EXPECT_EQ(blits[0].rop, c.drawn);
    ASSERT_GE(blits[0].sourceColours.size(), 4u);
    // Pixels 1 and 3 are of colour 1; 0 and 2 of colour 0.
    EXPECT_EQ(blits[0].sourceColours[1] & 0xFFFFFF, c.colour1 & 0xFFFFFF);
    EXPECT_EQ((blits[0].sourceColours[0] & 0xFFFFFF) == kWhitePixel, c.colour0White);
  }
}

TEST_F(RendererOnPrinterTest, ClipsGoToAPrinterThatTakesThemAsPathEscapes) {
  DrawOnPrinter([](SpoolBuilder& b) {
    b.ClipRects({{2, 2, 20, 20}, {30, 30, 50, 50}});
    b.Dib(kSrcCopy, {0, 0, 4, 1}, {0, 0, 60, 60}, TwoColourDib(0x000000, 0xFFFFFF));
  });
  std::vector<DWORD> escapes;
  for (const RecordedCall& call : driver_->calls) {
    if (call.index == INDEX_DrvEscape && call.job != QUERYESCSUPPORT) escapes.push_back(call.job);
  }
  // The page's clip saved, the two rectangles captured as a path and made
  // the clip, and the saved clip restored when the page ends.
  const std::vector<DWORD> expected = {kEscapeClipToPath, kEscapeBeginPath, kEscapeEndPath, kEscapeClipToPath};
  ASSERT_GE(escapes.size(), expected.size());
  EXPECT_TRUE(std::search(escapes.begin(), escapes.end(), expected.begin(), expected.end()) != escapes.end())
      << "escapes: " << ::testing::PrintToString(escapes);
  EXPECT_EQ(escapes.back(), static_cast<DWORD>(kEscapeClipToPath)) << "the clip restored at the page's end";
}

}  // namespace
}  // namespace vqxtest
