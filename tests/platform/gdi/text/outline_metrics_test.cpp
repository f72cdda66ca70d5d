// Outline text metrics and font enumeration, against FreeType reading the
// same font files' tables.
#include "platform/gdi/outline_metrics.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/base/muldiv.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"
#include "platform/gdi/objects.h"
#include "tests/common/machine_fixture.h"

namespace {

// One font checked from both sides. `face` is the name asked of GDI and `file` is what FreeType
// opens, so the two must mean the same font or the comparison fails.
struct Case {
  const char* face;
  const char* file;
  // Em height in pixels, kept positive here and negated when the font is created.
  LONG em;
};

// Serves both TEST_P and TEST_F. GetParam() may be called only in the TEST_P body, as a plain
// TEST_F has no parameter.
class OutlineMetricsTest : public vqxtest::MachineTest, public ::testing::WithParamInterface<Case> {
 protected:
  // The DC goes first because the font is still selected into it. The null checks cover a test
  // that ends before DcWith has run.
  void TearDown() override {
    if (dc_) DeleteDC(dc_);
    if (font_) DeleteObject(font_);
    MachineTest::TearDown();
  }
  // The fixture keeps both handles and frees them in TearDown, so callers must not delete the
  // returned DC. Call it once per test: a second call would overwrite the handles and leak the
  // first pair.
  HDC DcWith(const char* face, LONG height) {
    LOGFONTA description = {};
    description.lfHeight = height;
    description.lfCharSet = ANSI_CHARSET;
    // The count leaves the last element at the zero set by the initializer, so even a name that is
    // cut short stays terminated.
    std::strncpy(description.lfFaceName, face, LF_FACESIZE - 1);
    font_ = CreateFontIndirectA(&description);
    dc_ = CreateCompatibleDC(nullptr);
    SelectObject(dc_, font_);
    return dc_;
  }
  HFONT font_ = nullptr;
  HDC dc_ = nullptr;
};

TEST_P(OutlineMetricsTest, EqualFreeTypesTablesAtTheEmHeight) {
  const Case& c = GetParam();
  FT_Library library;
  FT_Face face;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  ASSERT_EQ(FT_New_Face(library, c.file, 0, &face), 0) << c.file;
  // These tables belong to the face and stay valid only until FT_Done_Face, so every comparison
  // comes before it. A table the font lacks comes back null, hence the assertion below.
  const auto* head = static_cast<TT_Header*>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD));
  const auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  const auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  const auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
  ASSERT_TRUE(head && hhea && os2 && post);
  const int units = face->units_per_EM;
  // Font units to pixels, rounded to nearest as MulDiv does. With 2048 units and an em of 37, a
  // value of 1420 gives 25.65 and so 26, where plain integer division would give 25.
  const auto scale = [&](long value) { return MulDiv(static_cast<int>(value), c.em, units); };

  // A negative height asks for the em height, which is what makes em / units the right scale. A
  // positive one would ask for the cell height.
  HDC dc = DcWith(c.face, -c.em);
  const UINT size = GetOutlineTextMetricsA(dc, 0, nullptr);
  ASSERT_GT(size, sizeof(OUTLINETEXTMETRICA));
  std::vector<BYTE> block(size);
  auto* m = reinterpret_cast<OUTLINETEXTMETRICA*>(block.data());
  ASSERT_EQ(GetOutlineTextMetricsA(dc, size, m), size);
  EXPECT_EQ(m->otmSize, size);
  EXPECT_EQ(m->otmEMSquare, static_cast<UINT>(units));
  EXPECT_EQ(m->otmAscent, scale(os2->sTypoAscender));
  EXPECT_EQ(m->otmDescent, scale(os2->sTypoDescender));
  EXPECT_EQ(m->otmLineGap, static_cast<UINT>(scale(os2->sTypoLineGap)));
  EXPECT_EQ(m->otmrcFontBox.left, scale(head->xMin));
  EXPECT_EQ(m->otmrcFontBox.bottom, scale(head->yMin));
  EXPECT_EQ(m->otmrcFontBox.right, scale(head->xMax));
  EXPECT_EQ(m->otmrcFontBox.top, scale(head->yMax));
  EXPECT_EQ(m->otmMacAscent, scale(hhea->Ascender));
  EXPECT_EQ(m->otmMacDescent, scale(hhea->Descender));
  EXPECT_EQ(m->otmsUnderscorePosition, scale(post->underlinePosition));
  EXPECT_EQ(m->otmsUnderscoreSize, scale(post->underlineThickness));
  EXPECT_EQ(m->otmsStrikeoutPosition, scale(os2->yStrikeoutPosition));
  // The table holds degrees in 16.16 and the metrics hold tenths of a degree, cut toward zero. An
  // angle of -12 degrees is stored as -786432, and times 10 / 65536 that is -120.
  EXPECT_EQ(m->otmItalicAngle, static_cast<int>(static_cast<double>(post->italicAngle) * 10 / 65536));
  EXPECT_EQ(m->otmsCapEmHeight, static_cast<UINT>(scale(os2->sCapHeight)));
  EXPECT_EQ(m->otmfsType, os2->fsType);
  // The text metrics inside are GetTextMetrics'.
  TEXTMETRICA text;
  ASSERT_TRUE(GetTextMetricsA(dc, &text));
  EXPECT_EQ(m->otmTextMetrics.tmHeight, text.tmHeight);
  EXPECT_EQ(m->otmTextMetrics.tmAscent, text.tmAscent);
  EXPECT_EQ(m->otmTextMetrics.tmAveCharWidth, text.tmAveCharWidth);
  EXPECT_EQ(m->otmTextMetrics.tmLastChar, text.tmLastChar);
  EXPECT_EQ(m->otmTextMetrics.tmPitchAndFamily, text.tmPitchAndFamily);
  // The names follow the structure, at offsets from its start.
  const auto name = [&](LPSTR offset) {
    // The field is typed as a pointer but carries a byte offset, so it must be added to the
    // block's start and never dereferenced itself.
    const size_t at = reinterpret_cast<uintptr_t>(offset);
    EXPECT_GE(at, sizeof(OUTLINETEXTMETRICA));
    EXPECT_LT(at, size);
    return std::string(reinterpret_cast<const char*>(block.data() + at));
  };
  EXPECT_EQ(name(m->otmpFamilyName), face->family_name);
  EXPECT_EQ(name(m->otmpStyleName), face->style_name);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}

// The em of 37 makes rounding matter, since few values divide evenly there. Cantarell brings in a
// font with CFF outlines.
INSTANTIATE_TEST_SUITE_P(
    Fonts, OutlineMetricsTest,
    ::testing::Values(Case{"Liberation Serif", "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf",
                           1000},
                      Case{"DejaVu Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 1000},
                      Case{"DejaVu Sans Mono", "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", 37},
                      Case{"Cantarell", "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf", 1000}));

TEST_F(OutlineMetricsTest, SizesAndBadArguments) {
  HDC dc = DcWith("DejaVu Sans", -16);
  const UINT size = GetOutlineTextMetricsW(dc, 0, nullptr);
  ASSERT_GT(size, sizeof(OUTLINETEXTMETRICW));
  OUTLINETEXTMETRICW only{};
  // Room for the structure alone: its numbers, and the size it needs.
  EXPECT_EQ(GetOutlineTextMetricsW(dc, sizeof only, &only), size);
  EXPECT_EQ(only.otmEMSquare, 2048u);
  // One byte short of the structure is refused outright, with no partial fill reported.
  EXPECT_EQ(GetOutlineTextMetricsW(dc, sizeof only - 1, &only), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(GetOutlineTextMetricsA(nullptr, 0, nullptr), 0u);
}

// --- Enumeration ------------------------------------------------------------------

struct Seen {
  std::string face;
  std::string style;
  BYTE charSet;
  DWORD type;
  LONG height;
  // Units per em as the enumeration reports them, not a pixel size.
  UINT sizeEm;
};

// The enumeration passes pointers to longer structures that begin with the declared ones, so the
// casts reach the style name and the em size. `value` carries the address of the caller's vector.
// Returning 1 asks for the next font.
int Collect(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD type, LPARAM value) {
  const auto* ex = reinterpret_cast<const ENUMLOGFONTEXA*>(font);
  const auto* ntm = reinterpret_cast<const NEWTEXTMETRICEXA*>(metrics);
  reinterpret_cast<std::vector<Seen>*>(value)->push_back({font->lfFaceName, reinterpret_cast<const char*>(ex->elfStyle),
                                                          font->lfCharSet, type, font->lfHeight, ntm->ntmTm.ntmSizeEM});
  return 1;
}

// `value` points to a counter that must start at 0. The first call makes it 1 and returns 1 to go
// on; the second makes it 2 and returns 0 to stop.
int StopAtSecond(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM value) {
  return ++*reinterpret_cast<int*>(value) < 2 ? 1 : 0;
}

class FontEnumTest : public vqxtest::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    dc_ = CreateCompatibleDC(nullptr);
  }
  void TearDown() override {
    DeleteDC(dc_);
    MachineTest::TearDown();
  }
  std::vector<Seen> Enumerate(const char* face, BYTE charSet) {
    LOGFONTA asked = {};
    asked.lfCharSet = charSet;
    std::strncpy(asked.lfFaceName, face, LF_FACESIZE - 1);
    std::vector<Seen> seen;
    // The result is the callback's last return value, which is 1 for Collect. It is also expected
    // to be 1 when nothing matches and Collect never runs, as with the unknown family below.
    EXPECT_EQ(EnumFontFamiliesExA(dc_, &asked, Collect, reinterpret_cast<LPARAM>(&seen), 0), 1);
    return seen;
  }
  HDC dc_ = nullptr;
};

TEST_F(FontEnumTest, AFamilyListsEachStyleInTheSetAskedFor) {
  const std::vector<Seen> seen = Enumerate("Liberation Sans", ANSI_CHARSET);
  // A set, so a style listed twice would pass; what is checked is that these four names and no
  // others appear.
  std::set<std::string> styles;
  for (const Seen& s : seen) {
    EXPECT_EQ(s.face, "Liberation Sans");
    EXPECT_EQ(s.charSet, ANSI_CHARSET);
    EXPECT_EQ(s.type, static_cast<DWORD>(TRUETYPE_FONTTYPE));
    EXPECT_EQ(s.sizeEm, 2048u);
    styles.insert(s.style);
  }
  EXPECT_EQ(styles, (std::set<std::string>{"Regular", "Bold", "Italic", "Bold Italic"}));
}

TEST_F(FontEnumTest, EveryFamilyOncePerCharacterSet) {
  // An empty face name asks for all families, and DEFAULT_CHARSET for every character set of each.
  const std::vector<Seen> seen = Enumerate("", DEFAULT_CHARSET);
  std::map<std::string, std::set<int>> sets;
  // Keyed by face and character set without the style, so a family listed once for each style
  // would be counted more than once and fail.
  std::map<std::pair<std::string, int>, int> calls;
  for (const Seen& s : seen) {
    sets[s.face].insert(s.charSet);
    ++calls[{s.face, s.charSet}];
  }
  for (const auto& call : calls) EXPECT_EQ(call.second, 1) << call.first.first << " " << call.first.second;
  EXPECT_TRUE(sets["IPAGothic"].count(SHIFTJIS_CHARSET));
  EXPECT_TRUE(sets["Liberation Mono"].count(RUSSIAN_CHARSET));
  EXPECT_FALSE(sets["Liberation Mono"].count(SHIFTJIS_CHARSET));
  // Without this flag the type check below would pass unnoticed if the font were not listed at
  // all.
  bool cantarell = false;
  for (const Seen& s : seen) {
    if (s.face == "Cantarell") {
      cantarell = true;
      EXPECT_EQ(s.type, 0u) << "CFF outlines are no TrueType font";
    }
  }
  EXPECT_TRUE(cantarell);
}

TEST_F(FontEnumTest, HiddenResourcesAreNotListedAndTheCallbackStops) {
  std::filesystem::create_directories(HostPath("C:\\Temp"));
  std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", HostPath("C:\\Temp\\m.ttf"));
  // The font is already installed, so the later checks compare against this count rather than
  // zero.
  const size_t before = Enumerate("DejaVu Sans Mono", DEFAULT_CHARSET).size();
  ASSERT_GT(before, 0u);
  // The first argument, 1, marks the resource as hidden.
  ASSERT_TRUE(CreateScalableFontResourceA(1, "C:\\Temp\\m.fot", "C:\\Temp\\m.ttf", nullptr));
  ASSERT_EQ(AddFontResourceA("C:\\Temp\\m.fot"), 1);
  EXPECT_EQ(Enumerate("DejaVu Sans Mono", DEFAULT_CHARSET).size(), before) << "a hidden resource is not listed";
  ASSERT_EQ(AddFontResourceA("C:\\Temp\\m.ttf"), 1);
  EXPECT_GT(Enumerate("DejaVu Sans Mono", DEFAULT_CHARSET).size(), before) << "a plain file added is";
  int count = 0;
  LOGFONTA all = {};
  all.lfCharSet = DEFAULT_CHARSET;
  EXPECT_EQ(EnumFontFamiliesExA(dc_, &all, StopAtSecond, reinterpret_cast<LPARAM>(&count), 0), 0);
  EXPECT_EQ(count, 2);
  // A null description yields 0 before any callback: StopAtSecond would otherwise write through
  // the null `value`.
  EXPECT_EQ(EnumFontFamiliesExA(dc_, nullptr, StopAtSecond, 0, 0), 0);
  EXPECT_EQ(Enumerate("No Such Family", DEFAULT_CHARSET).size(), 0u);
}

}  // namespace
