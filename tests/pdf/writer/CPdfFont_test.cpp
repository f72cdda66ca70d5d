// The font layer of the PDF writer: font keys and the identity of fonts,
// the measuring font and what its first selection loads (TrueType data,
// code page, face names, metrics in points), the Type 1 decision through a
// fake Adobe Type Manager, and the codes of sub-fonts. Fonts come from the
// tests' fontconfig set; FreeType-backed GDI measures them.
#include "pdf/writer/CPdfFont.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "formats/ttf/CCompositeGlyph.h"
#include "pdf/writer/AtmClient.h"
#include "pdf/writer/CPdfFile.h"
#include "platform/gdi/font.h"
#include "platform/kernel/paths.h"
#include "platform/user/messagebox.h"
#include "support/base/ProductInfo.h"
#include "tests/fixtures/TtfBuilder.h"
#include "tests/pdf/pdf_fixture.h"
#include "tests/pdf/pdf_text_fixture.h"

namespace vqxtest {
namespace {

// The key drops the blanks of the face and appends the style after a comma. Bold begins above
// weight 400, so 401 already counts as bold; a leading @ stays, and an empty face leaves the style
// alone.
TEST(MakeFontKeyTest, FaceWithoutBlanksAndTheStyle) {
  struct Case {
    const char* face;
    LONG weight;
    BYTE italic;
    const char* key;
  };
  const Case cases[] = {
      {"Times New Roman", 700, 1, "TimesNewRoman,BoldItalic"},
      {"Times New Roman", 400, 0, "TimesNewRoman"},
      {"Arial", 401, 0, "Arial,Bold"},
      {"Arial", 400, 1, "Arial,Italic"},
      {"@MS Mincho", 400, 0, "@MSMincho"},
      {"", 700, 0, ",Bold"},
  };
  for (const Case& c : cases) EXPECT_EQ(std::string(MakeFontKey(Describe(c.face, c.weight, c.italic))), c.key);
}

// FindCode answers as the code page's own search does, for a page whose
// glyphs repeat (the lowest code wins), include 0 for codes without a
// glyph, and crowd the index: glyphs 512 apart share a slot.
TEST(FindCodeTest, AgreesWithTheCodePagesSearch) {
  // The font is built by hand and never selected, so the lookup runs on the page filled below and
  // not on a loaded font file.
  CPdfFont font(Describe("Arial"), 0, nullptr);
  font.CodePage = std::make_unique<CCodePage>();
  CCodePage& page = *font.CodePage;
  for (int index = 0; index < kCodePageSize; ++index) {
    // Index 1 gives glyph 100 + 512 + 1 = 613 and index 8 gives 100 + 8 * 512 + 1 = 4197, seven
    // times 512 apart, so both fall into one slot. Multiples of three get glyph 0.
    page.glyphs[index] = static_cast<WORD>(index % 3 == 0 ? 0 : 100 + (index % 50) * 512 + index % 7);
    page.characters[index] = static_cast<WORD>(0x400 + index);
  }
  // The last slot holds the highest glyph number, so both ends of the search are covered.
  page.glyphs[kCodePageSize - 1] = 0xFFFF;
  // The counter is an int because a WORD would wrap from 0xFFFF to 0 and the loop would not end.
  for (int glyph = 0; glyph <= 0xFFFF; ++glyph) {
    // Both searches start from the same odd values, so they must also agree on what they leave in
    // the outputs when a glyph is not found.
    int code = -1, expectedCode = -1;
    WORD character = 1, expectedCharacter = 1;
    const int expected = page.FindGlyph(static_cast<WORD>(glyph), &expectedCode, &expectedCharacter);
    ASSERT_EQ(font.FindCode(static_cast<WORD>(glyph), &code, &character), expected) << glyph;
    ASSERT_EQ(code, expectedCode) << glyph;
    ASSERT_EQ(character, expectedCharacter) << glyph;
  }
}

// The Type Manager flags are static members of CPdfFile and the binding is global too, so they
// outlive a test. TearDown puts them back, or a font of the next test could be taken for Type 1.
class PdfFontTest : public PdfTest {
 protected:
  void TearDown() override {
    CPdfFile::AtmAvailable = 0;
    CPdfFile::Type1Accepted = 0;
    // Taking the fake away is not enough: a binding once made is kept until FreeATMClient, which
    // therefore follows.
    SetATMLibraryForTesting(nullptr);
    (void)FreeATMClient();
    PdfTest::TearDown();
  }
  // GoogleTest builds a new fixture for each test, so font indices and the face name map start
  // empty.
  CPdfFile writer_;
};

TEST_F(PdfFontTest, OneFontPerKeyAndTheLaterEmbeddingModeWins) {
  const int regular = writer_.AddFont(Describe("Arial", 400, 0, -20), 1, nullptr);
  // The height is not part of the key, so -90 finds the font added with -20. The call still
  // overwrites the embedding mode, here from 1 to 0.
  EXPECT_EQ(writer_.AddFont(Describe("Arial", 400, 0, -90), 0, nullptr), regular) << "another height, the same font";
  EXPECT_EQ(writer_.GetFont(regular)->Embed, 0);
  const int bold = writer_.AddFont(Describe("Arial", 700), 1, nullptr);
  EXPECT_NE(bold, regular);
  // The @ is cut from the face name in LogFont and kept as the Vertical flag. It stays in the key,
  // which is what separates this font from plain Arial.
  const int vertical = writer_.AddFont(Describe("@Arial"), 1, nullptr);
  EXPECT_NE(vertical, regular);
  const CPdfFont* font = writer_.GetFont(vertical);
  EXPECT_STREQ(font->LogFont.lfFaceName, "Arial");
  EXPECT_EQ(font->Vertical, 1);
  EXPECT_EQ(std::string(font->FontKey), "@Arial");
  EXPECT_EQ(writer_.GetFontCount(), 3);
  // With three fonts the valid indices are 0 to 2; an index past the end gives null.
  EXPECT_EQ(writer_.GetFont(3), nullptr);
}

// The face is looked up first, so Arial takes its mapped name and ignores the ~VQ0009 passed in.
// Tahoma has no entry, but the name passed with it has one. Verdana matches neither way and keeps
// the name it was given.
TEST_F(PdfFontTest, EmbeddedFaceNamesComeFromTheMapFirst) {
  writer_.MapEmbeddedFaceName("Arial", "~VQ0001");
  writer_.MapEmbeddedFaceName("~VQ0002", "Renamed");
  writer_.MapEmbeddedFaceName("Arial", "~VQ0003");  // the later pair wins
  EXPECT_EQ(std::string(writer_.GetFont(writer_.AddFont(Describe("Arial"), 1, "~VQ0009"))->EmbeddedFaceName),
            "~VQ0003");
  EXPECT_EQ(std::string(writer_.GetFont(writer_.AddFont(Describe("Tahoma"), 1, "~VQ0002"))->EmbeddedFaceName),
            "Renamed");
  EXPECT_EQ(std::string(writer_.GetFont(writer_.AddFont(Describe("Verdana"), 1, "~VQ0004"))->EmbeddedFaceName),
            "~VQ0004");
  // An empty name with no entry for the face stays empty; nothing is made up for it.
  EXPECT_TRUE(writer_.GetFont(writer_.AddFont(Describe("Georgia"), 1, ""))->EmbeddedFaceName.IsEmpty());
}

TEST_F(PdfFontTest, TheFirstSelectionLoadsTheFont) {
  const int index = writer_.AddFont(Describe("Times New Roman", 400, 0, -33), 1, nullptr);
  LOGFONTA measured;
  ASSERT_EQ(writer_.SelectMeasuringFont(index, &measured), 1) << platform::MessageBoxLog().size();
  // The measuring font has a fixed height of -1000, an em of 1000 units, whatever height was asked
  // for; the -33 above has no effect on it.
  EXPECT_EQ(measured.lfHeight, -1000);
  EXPECT_EQ(measured.lfWidth, 0);
  CPdfFont* font = writer_.GetFont(index);
  EXPECT_EQ(font->FontType, PdfFontTrueType);
  ASSERT_TRUE(font->Ttf);
  EXPECT_TRUE(font->IsEmbeddable());
  ASSERT_TRUE(font->CodePage);
  const WORD a = font->Ttf->CharToGlyph('A');
  // Glyph 0 is the missing glyph. Ruling it out keeps the next comparison from passing on two
  // failed lookups.
  EXPECT_NE(a, 0);
  // The code page starts at code 32, so 'A', code 65, sits in slot 33.
  EXPECT_EQ(font->CodePage->glyphs['A' - 32], a);
  // The names come from the font file that was matched, hence Liberation Serif though Times New
  // Roman was asked for. The Macintosh name is single-byte and the Windows one UTF-16, both held
  // in the same byte buffer, which is why the casts differ.
  ASSERT_EQ(font->FaceNameCount, 2);
  EXPECT_EQ(font->FaceNames[0].GetPlatformKey(), kMacRomanKey);
  EXPECT_STREQ(reinterpret_cast<const char*>(font->FaceNames[0].faceName), "Liberation Serif");
  EXPECT_EQ(font->FaceNames[1].GetPlatformKey(), kWindowsUnicodeKey);
  EXPECT_EQ(font->FaceNames[1].languageID, 0x409);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(font->FaceNames[1].faceName)), u"Liberation Serif");
  // The measuring DC holds the font at em 1000.
  TEXTMETRICA tm;
  ASSERT_TRUE(GetTextMetricsA(writer_.GetMeasuringDC().GetSafeHdc(), &tm));
  EXPECT_EQ(writer_.GetMeasuringDC().textMetrics.tmAscent, tm.tmAscent);
  // 1825 * 1000 / 2048 is 891.1, rounded to 891.
  EXPECT_EQ(tm.tmAscent, 891) << "Liberation Serif's usWinAscent 1825 of 2048";
  // A second selection keeps what the first loaded.
  CPdfTtf* loaded = font->Ttf.get();
  ASSERT_EQ(writer_.SelectMeasuringFont(index, nullptr), 1);
  EXPECT_EQ(font->Ttf.get(), loaded);
}

TEST_F(PdfFontTest, NtFourMeasuresInTheDefaultCharacterSet) {
  MutableProductInfo().NtLevel = 1;
  LOGFONTA japanese = Describe("MS Gothic");
  japanese.lfCharSet = SHIFTJIS_CHARSET;
  const int index = writer_.AddFont(japanese, 0, nullptr);
  LOGFONTA measured;
  ASSERT_EQ(writer_.SelectMeasuringFont(index, &measured), 1);
  // The Shift-JIS character set asked for is replaced in the font used for measuring.
  EXPECT_EQ(measured.lfCharSet, DEFAULT_CHARSET);
  MutableProductInfo().NtLevel = 0;
}

TEST_F(PdfFontTest, ACffFontLoadsButIsNotEmbedded) {
  const int index = writer_.AddFont(Describe("Cantarell"), 1, nullptr);
  ASSERT_EQ(writer_.SelectMeasuringFont(index, nullptr), 1);
  const CPdfFont* font = writer_.GetFont(index);
  EXPECT_FALSE(font->IsEmbeddable());
  // The request was 1. Selection resets it once the loaded font proves not to be embeddable, so
  // Embed is final only after the first selection.
  EXPECT_EQ(font->Embed, 0) << "its text stays text, with a font the reader has installed";
}

TEST_F(PdfFontTest, ALongFamilyNameIsCutAfterItIsRead) {
  fixtures::FontSpec spec;
  const std::string longName(40, 'L');  // 80 bytes in UTF-16
  // Both records are family names (name ID 1), for Macintosh Roman and for Windows Unicode in US
  // English. Only the second is too long; the font can still be asked for by the first.
  spec.names = {{1, 0, 0, 1, "Short"}, {3, 1, 0x409, 1, longName}};
  const fixtures::Bytes font = fixtures::MinimalFont(spec);
  std::filesystem::create_directories(HostPath("C:\\f"));
  // The stream is a temporary, destroyed at the end of the statement, so the file is complete and
  // closed before GDI opens it.
  std::ofstream(HostPath("C:\\f\\long.ttf"), std::ios::binary)
      .write(reinterpret_cast<const char*>(font.data()), static_cast<std::streamsize>(font.size()));
  ASSERT_EQ(AddFontResourceA("C:\\f\\long.ttf"), 1);
  const int index = writer_.AddFont(Describe("Short"), 1, nullptr);
  ASSERT_EQ(writer_.SelectMeasuringFont(index, nullptr), 1);
  const CPdfFont* loaded = writer_.GetFont(index);
  ASSERT_EQ(loaded->FaceNameCount, 2);
  const char16_t* name = reinterpret_cast<const char16_t*>(loaded->FaceNames[1].faceName);
  // Of the 80 bytes 64 are kept, which is 32 characters, and the terminator comes after them.
  EXPECT_EQ(std::u16string(name), std::u16string(32, u'L')) << "64 bytes and a two-byte zero";
  EXPECT_TRUE(RemoveFontResourceA("C:\\f\\long.ttf"));
}

// --- Type 1 fonts through a fake Adobe Type Manager ---------------------------------

int fakeLoads = 0;
int fakeFinishes = 0;
// Set to 0, this plays a manager that is installed but not running.
int fakeReady = 1;
int FakeProperlyLoaded() {
  ++fakeLoads;
  return fakeReady;
}
// Every font counts as Type 1 for this fake, even those that are TrueType files, and the device
// context is ignored.
int FakeFontSelected(HDC) { return 1; }
int FakeFinish() { return ++fakeFinishes; }
const AtmEntryPoints kFakeAtm = {FakeProperlyLoaded, FakeFontSelected, FakeFinish};

TEST_F(PdfFontTest, TheBindingFindsNoManagerHereAndBindsAFakeOne) {
  EXPECT_EQ(InitATMClient(), 0) << "no ATMLIB on this platform";
  EXPECT_EQ(ATMFontSelected(writer_.GetMeasuringDC().GetSafeHdc()), 0);
  SetATMLibraryForTesting(&kFakeAtm);
  // The counters are global and other tests bind the fake as well, so they are reset before
  // counting.
  fakeLoads = fakeFinishes = 0;
  fakeReady = 0;
  EXPECT_EQ(InitATMClient(), 0) << "a manager that is not running";
  // The fake would answer 1 even for a null context, so 0 shows that the failed start left nothing
  // bound.
  EXPECT_EQ(ATMFontSelected(nullptr), 0) << "released";
  fakeReady = 1;
  ASSERT_EQ(InitATMClient(), 1);
  EXPECT_EQ(InitATMClient(), 1);
  // One load came from the manager that was not running and one from the successful call; the
  // repeated call added none.
  EXPECT_EQ(fakeLoads, 2) << "the second call after success binds nothing";
  EXPECT_EQ(ATMFontSelected(nullptr), 1);
  (void)FreeATMClient();
  EXPECT_EQ(ATMFontSelected(nullptr), 0);
  ASSERT_EQ(InitATMClient(), 1);
  EXPECT_EQ(fakeLoads, 3) << "bound anew after FreeATMClient";
  // Windows 95, 98 and Me have no way to the 16-bit manager here.
  (void)FreeATMClient();
  // The fake is still installed and ready, so the 0 below comes from the Windows version alone.
  MutableProductInfo().Win9xLevel = 2;
  EXPECT_EQ(InitATMClient(), 0);
  MutableProductInfo().Win9xLevel = 0;
}

// Type Manager's library is loaded by its full path in the system folder,
// never found by its name: one beside the program is not it.
TEST_F(PdfFontTest, TheManagersLibraryComesOnlyFromTheSystemFolder) {
  char self[PATH_MAX] = {};
  // readlink writes no terminating zero; the zeroed buffer and the byte held back supply it.
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  std::string beside = self;
  beside = beside.substr(0, beside.rfind('/')) + "/ATMLIB.so";
  // Without this check the 0 below could merely mean that there was no library to find.
  ASSERT_TRUE(std::filesystem::exists(beside)) << "a library of the name beside the program";
  EXPECT_EQ(InitATMClient(), 0);
  char system[MAX_PATH] = {};
  ASSERT_GT(GetSystemDirectoryA(system, MAX_PATH), 0u);
  // The very same file is copied, so its place is the only thing that changes between the two
  // answers.
  std::filesystem::copy_file(beside, HostPath(std::string(system) + "\\ATMLIB.so"));
  EXPECT_EQ(InitATMClient(), 1) << "the one in the system folder";
  EXPECT_EQ(ATMFontSelected(nullptr), 1);
  (void)FreeATMClient();
}

// A No leaves the font undecided, so selecting it again asks again. A Yes is remembered for the
// process, and the second font becomes Type 1 without a question.
TEST_F(PdfFontTest, TheType1QuestionIsAskedUntilItIsAnsweredYes) {
  SetATMLibraryForTesting(&kFakeAtm);
  fakeReady = 1;
  CPdfFile::AtmAvailable = InitATMClient();
  ASSERT_EQ(CPdfFile::AtmAvailable, 1);
  const int first = writer_.AddFont(Describe("Arial"), 0, nullptr);
  const int second = writer_.AddFont(Describe("Courier New"), 0, nullptr);
  platform::ClearMessageBoxLog();
  platform::ScriptMessageBoxAnswers({IDNO, IDYES});
  EXPECT_EQ(writer_.SelectMeasuringFont(first, nullptr), 0) << "No fails the selection";
  EXPECT_EQ(writer_.GetFont(first)->FontType, PdfFontUndecided);
  ASSERT_EQ(writer_.SelectMeasuringFont(first, nullptr), 1);
  EXPECT_EQ(writer_.GetFont(first)->FontType, PdfFontType1);
  ASSERT_EQ(writer_.SelectMeasuringFont(second, nullptr), 1);
  EXPECT_EQ(writer_.GetFont(second)->FontType, PdfFontType1);
  const auto boxes = platform::MessageBoxLog();
  ASSERT_EQ(boxes.size(), 2u) << "asked twice, then accepted for the process";
  EXPECT_EQ(boxes[0].text, "type1|");
}

TEST_F(PdfFontTest, UnattendedConversionsAskNothing) {
  SetATMLibraryForTesting(&kFakeAtm);
  CPdfFile::AtmAvailable = InitATMClient();
  CPdfFile::Unattended = 1;
  platform::ClearMessageBoxLog();
  const int index = writer_.AddFont(Describe("Arial"), 0, nullptr);
  ASSERT_EQ(writer_.SelectMeasuringFont(index, nullptr), 1);
  EXPECT_EQ(writer_.GetFont(index)->FontType, PdfFontType1);
  EXPECT_TRUE(platform::MessageBoxLog().empty());
  // PdfFontTest's TearDown resets the other two flags but not this one, so the test does it
  // itself.
  CPdfFile::Unattended = 0;
}

// --- Sub-font codes ---------------------------------------------------------------------

class SynthCodeTest : public PdfFontTest {
 protected:
  // Selecting the font is what loads Ttf, which the helpers and tests below use. The pointer kept
  // here belongs to writer_.
  void SetUp() override {
    PdfFontTest::SetUp();
    index_ = writer_.AddFont(Describe("DejaVu Sans"), 1, nullptr);
    ASSERT_EQ(writer_.SelectMeasuringFont(index_, nullptr), 1);
    font_ = writer_.GetFont(index_);
  }
  // A glyph without data counts as simple. The cast is there because CCompositeGlyph takes a
  // non-const pointer; nothing is written here.
  bool IsComposite(WORD glyph) {
    const BYTE* data = nullptr;
    DWORD size = 0;
    if (!font_->Ttf->GetGlyphData(glyph, &data, &size)) return false;
    CCompositeGlyph composite(const_cast<BYTE*>(data), size);
    return composite.ComponentCount() > 0;
  }
  // Simple glyphs with characters, from the Cyrillic block on.
  std::vector<WORD> SimpleGlyphs(size_t count) {
    std::vector<WORD> glyphs;
    for (WORD c = 0x0410; glyphs.size() < count && c < 0x0600; ++c) {
      const WORD g = font_->Ttf->CharToGlyph(c);
      // A composite would bring its components along and upset the count of codes. Characters may
      // share a glyph, and the round trip accepts it only for the one GlyphToChar names, so no
      // glyph appears twice. Fewer than count may come back, which callers check.
      if (g != 0 && !IsComposite(g) && font_->Ttf->GlyphToChar(g) == c) glyphs.push_back(g);
    }
    return glyphs;
  }
  // Gives each glyph a sub-font code; whether every one got one.
  bool GiveCodes(const std::vector<WORD>& glyphs) {
    int sub = -1;
    BYTE code = 0;
    WORD character = 0;
    for (WORD g : glyphs) {
      if (font_->GetSynthCode(g, g, &sub, &code, &character) != 1) return false;
    }
    return true;
  }
  int index_ = -1;
  CPdfFont* font_ = nullptr;
};

TEST_F(SynthCodeTest, TheNinetySeventhGlyphGoesToTheSecondSubFont) {
  const std::vector<WORD> glyphs = SimpleGlyphs(97);
  ASSERT_EQ(glyphs.size(), 97u);
  for (size_t i = 0; i < 96; ++i) {
    int sub = -1;
    BYTE code = 0;
    WORD character = 0;
    ASSERT_EQ(font_->GetSynthCode(glyphs[i], glyphs[i], &sub, &code, &character), 1);
    EXPECT_EQ(sub, 0);
    // Codes run from 32 for the first glyph to 127 for the 96th, which fills the sub-font.
    EXPECT_EQ(code, 32 + i);
    EXPECT_EQ(character, font_->Ttf->GlyphToChar(glyphs[i]));
  }
  int sub = -1;
  BYTE code = 0;
  WORD character = 0;
  ASSERT_EQ(font_->GetSynthCode(glyphs[96], glyphs[96], &sub, &code, &character), 1);
  EXPECT_EQ(sub, 1) << "/F1+2";
  EXPECT_EQ(code, 32);
  EXPECT_EQ(font_->GetSynthFontCount(), 2);
  // A glyph met again keeps its code.
  ASSERT_EQ(font_->GetSynthCode(glyphs[5], glyphs[5], &sub, &code, &character), 1);
  EXPECT_EQ(sub, 0);
  // The sixth glyph is still found at 32 + 5 in the first sub-font, although a second one has been
  // started.
  EXPECT_EQ(code, 37);
}

TEST_F(SynthCodeTest, ACompositeThatDoesNotFitMovesWithItsComponents) {
  const WORD eacute = font_->Ttf->CharToGlyph(0x00E9);
  ASSERT_TRUE(IsComposite(eacute));
  const std::vector<WORD> glyphs = SimpleGlyphs(95);
  ASSERT_EQ(glyphs.size(), 95u);
  int sub = -1;
  BYTE code = 0;
  WORD character = 0;
  for (WORD g : glyphs) ASSERT_EQ(font_->GetSynthCode(g, g, &sub, &code, &character), 1);
  // With 95 codes taken, one slot is left: enough for the accented letter itself but not for its
  // components too. The whole group goes to a new sub-font, where the letter gets the first code.
  ASSERT_EQ(font_->GetSynthCode(eacute, eacute, &sub, &code, &character), 1);
  EXPECT_EQ(sub, 1);
  EXPECT_EQ(code, 32);
  EXPECT_EQ(character, 0x00E9);
  CSynthPdfFont* first = font_->GetSynthFont(0);
  CSynthPdfFont* second = font_->GetSynthFont(1);
  EXPECT_EQ(first->CodeCount, 95) << "nothing of it stays behind";
  EXPECT_TRUE(first->ExtraGlyphs.empty());
  // Components may be held as coded glyphs or as extra glyphs, so the sum is checked and not
  // either count.
  EXPECT_GT(second->CodeCount + static_cast<int>(second->ExtraGlyphs.size()), 1) << "its components came along";
  EXPECT_EQ(second->Glyphs[0], eacute);
}

TEST_F(SynthCodeTest, AGlyphDroppedWithItsComponentsIsNotFoundWhereItWasDropped) {
  const WORD eacute = font_->Ttf->CharToGlyph(0x00E9);
  const std::vector<WORD> glyphs = SimpleGlyphs(96);
  ASSERT_EQ(glyphs.size(), 96u);
  // The 96th glyph is held back to claim the freed slot at the end.
  ASSERT_TRUE(GiveCodes(std::vector<WORD>(glyphs.begin(), glyphs.begin() + 95)));
  int sub = -1;
  BYTE code = 0;
  WORD character = 0;
  ASSERT_EQ(font_->GetSynthCode(eacute, eacute, &sub, &code, &character), 1);
  ASSERT_EQ(sub, 1);
  // Met again, it keeps the code it got, not the slot it lost.
  ASSERT_EQ(font_->GetSynthCode(eacute, eacute, &sub, &code, &character), 1);
  EXPECT_EQ(sub, 1);
  EXPECT_EQ(code, 32);
  EXPECT_EQ(character, 0x00E9);
  // The slot it lost is free for the next glyph.
  ASSERT_EQ(font_->GetSynthCode(glyphs[95], glyphs[95], &sub, &code, &character), 1);
  EXPECT_EQ(sub, 0);
  // The freed slot gives code 127. An earlier sub-font with room is filled even though a later one
  // exists.
  EXPECT_EQ(code, 32 + 95);
}

TEST_F(SynthCodeTest, AfterSubsettingCodesAreFoundByTheSubsetsGlyphIds) {
  const std::vector<WORD> glyphs = SimpleGlyphs(12);
  ASSERT_EQ(glyphs.size(), 12u);
  ASSERT_TRUE(GiveCodes(glyphs));
  BYTE code = 0;
  WORD character = 0;
  CSynthPdfFont* synth = font_->GetSynthFont(0);
  ASSERT_EQ(synth->CreateTtf(font_->FaceNames.get(), font_->FaceNameCount), 1);
  for (int k = 0; k < synth->CodeCount; ++k) {
    const WORD renumbered = synth->Glyphs[k];
    // If old and new numbers were equal, a lookup by the old number would pass as well and prove
    // nothing.
    EXPECT_NE(renumbered, glyphs[static_cast<size_t>(k)]) << "the subset numbers its glyphs anew";
    ASSERT_EQ(synth->AssignCode(renumbered, renumbered, &code, &character, 0), 1);
    EXPECT_EQ(code, 32 + k);
    // The local list still holds the numbers of the full font, which Ttf needs; the sub-font's own
    // list has been renumbered.
    EXPECT_EQ(character, font_->Ttf->GlyphToChar(glyphs[static_cast<size_t>(k)]));
  }
  EXPECT_EQ(synth->CodeCount, 12) << "no glyph was taken for a new one";
}

TEST_F(SynthCodeTest, AGlyphWithoutACharacterGetsThirtyTwo) {
  WORD orphan = 0;
  // The search starts at 1 because 0 means that none was found yet, which is also what ends the
  // loop.
  for (WORD g = 1; g < font_->Ttf->NumGlyphs() && orphan == 0; ++g) {
    if (font_->Ttf->GlyphToChar(g) == 0 && !IsComposite(g)) orphan = g;
  }
  ASSERT_NE(orphan, 0);
  int sub = -1;
  BYTE code = 0;
  WORD character = 0;
  ASSERT_EQ(font_->GetSynthCode(orphan, orphan, &sub, &code, &character), 1);
  EXPECT_EQ(code, 32);
  EXPECT_EQ(character, 32);
  EXPECT_EQ(font_->GetSynthFont(0)->Chars[0], 32);
}

}  // namespace
}  // namespace vqxtest
