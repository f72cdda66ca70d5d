// Which font file a face name finds: the Windows core faces find their
// metric-compatible Liberation fonts through fontconfig, a substitute with
// CFF outlines gives way to a TrueType font of the same language, and a
// CFF family asked for by name is still chosen. The tests' fontconfig
// configuration (tests/fixtures/fonts.conf) fixes the fonts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/base/codepage.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"
#include "platform/gdi/objects.h"
#include "tests/common/machine_fixture.h"

namespace {

struct Choice {
  const char* face;
  BYTE charSet;
  LONG weight;
  BYTE italic;
  const char* family;  // what GetTextFace reports
  bool trueType;       // glyf outlines (the 'glyf' table is there)
};

class FontChoiceTest : public vqxtest::MachineTest, public ::testing::WithParamInterface<Choice> {};

TEST_P(FontChoiceTest, FaceNameFindsItsFont) {
  const Choice& c = GetParam();
  LOGFONTA description = {};
  description.lfHeight = -20;
  description.lfWeight = c.weight;
  description.lfItalic = c.italic;
  description.lfCharSet = c.charSet;
  std::strncpy(description.lfFaceName, c.face, LF_FACESIZE - 1);
  HFONT font = CreateFontIndirectA(&description);
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, font);
  WCHAR family[LF_FACESIZE] = {};
  ASSERT_GT(GetTextFaceW(dc, LF_FACESIZE, family), 0);
  EXPECT_EQ(platform::Utf8FromUtf16(family), c.family) << c.face;
  const DWORD glyf = GetFontData(dc, VQX_FONT_TABLE('g', 'l', 'y', 'f'), 0, nullptr, 0);
  EXPECT_EQ(glyf != GDI_ERROR, c.trueType) << c.face;
  TEXTMETRICA metrics;
  ASSERT_TRUE(GetTextMetricsA(dc, &metrics));
  EXPECT_EQ(metrics.tmWeight >= 600, c.weight >= 600);
  DeleteDC(dc);
  DeleteObject(font);
}

INSTANTIATE_TEST_SUITE_P(
    Faces, FontChoiceTest,
    ::testing::Values(Choice{"Arial", ANSI_CHARSET, FW_NORMAL, 0, "Liberation Sans", true},
                      Choice{"arial", ANSI_CHARSET, FW_BOLD, 1, "Liberation Sans", true},
                      Choice{"Times New Roman", ANSI_CHARSET, FW_NORMAL, 0, "Liberation Serif", true},
                      Choice{"Courier New", DEFAULT_CHARSET, FW_NORMAL, 0, "Liberation Mono", true},
                      Choice{"DejaVu Sans Mono", ANSI_CHARSET, FW_NORMAL, 0, "DejaVu Sans Mono", true},
                      // The configured substitute has CFF outlines: the
                      // Japanese TrueType font behind it is taken.
                      Choice{"MS Gothic", SHIFTJIS_CHARSET, FW_NORMAL, 0, "IPAGothic", true},
                      // Asked for by name, the CFF family is what there is.
                      Choice{"Cantarell", ANSI_CHARSET, FW_NORMAL, 0, "Cantarell", false}));

}  // namespace
