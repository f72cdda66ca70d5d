// Embedded fonts of a job: installed as temporary fonts under unique names
// while the job plays, once per file, listed in the TempFontList, removed
// with the file object (not by closing it), handed over by
// DetachEmbeddedFonts; failures reported with the text still played; the
// face-name lists and the font enumeration. Jobs embed subsets of real
// fonts (DejaVu, Liberation), made with the project's subsetter; FreeType
// reading the installed file is the oracle of the metrics.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <cstring>
#include <string>
#include <vector>

#include "formats/ttf/CTtf.h"
#include "platform/base/memory.h"
#include "platform/base/muldiv.h"
#include "platform/gdi/font.h"
#include "platform/gdi/font_resources.h"
#include "platform/gdi/objects.h"
#include "platform/kernel/files/faults.h"
#include "platform/kernel/paths.h"
#include "support/system/files/TempFontList.h"
#include "support/system/files/TemporaryFonts.h"
#include "testing/CRecordingPlayer.h"
#include "testing/SpoolBuilder.h"
#include "tests/fixtures/TtfBuilder.h"
#include "tests/formats/FreeTypeOracle.h"
#include "tests/reader/vqfile_fixture.h"

using namespace fixtures;

namespace vqxtest {
namespace {

// A subset of a real font with the glyphs of `text` (and .notdef), as a
// printing application embeds it.
Bytes SubsetOf(const char* path, const std::u16string& text) {
  std::vector<uint8_t> source = ReadHostFile(path);
  if (source.empty()) return {};
  CTtf font(source.data(), static_cast<DWORD>(source.size()));
  if (!font.Parse()) return {};
  std::vector<WORD> unicodes, glyphs;
  for (char16_t c : text) {
    unicodes.push_back(c);
    glyphs.push_back(font.CharToGlyph(c));
  }
  if (!font.CreateSubset(unicodes.data(), glyphs.data(), static_cast<int>(glyphs.size()), 0x11)) return {};
  BYTE* data = nullptr;
  DWORD size = 0;
  if (!font.GetFontFileData(&data, &size)) return {};
  Bytes bytes(data, data + size);
  FreeTableBlock(data);
  return bytes;
}

// A player that notes, for every text run, the face the reference DC has
// selected and the size of that font's file: the font the run is drawn with.
class CFontRunPlayer : public CRecordingPlayer {
 public:
  int DrawTextRun(const SPoint* position, LPCSTR ansi, WORD ansiCount, const int* ansiWidths, LPCWSTR wide,
                  WORD wideCount, const int* wideWidths, const WORD* glyphs) override {
    char face[LF_FACESIZE] = {};
    if (!GetTextFaceA(GetReferenceDc(), LF_FACESIZE, face)) face[0] = 0;
    runFaces.push_back(face);
    runFileSizes.push_back(GetFontData(GetReferenceDc(), 0, 0, nullptr, 0));
    return CRecordingPlayer::DrawTextRun(position, ansi, ansiCount, ansiWidths, wide, wideCount, wideWidths, glyphs);
  }
  int OnEmbeddedFont(DWORD fontId, DWORD size, const BYTE* data) override {
    ++embeddedRecordsPlayed;
    return CRecordingPlayer::OnEmbeddedFont(fontId, size, data);
  }
  std::vector<std::string> runFaces;
  std::vector<DWORD> runFileSizes;
  int embeddedRecordsPlayed = 0;
};

struct TempFont {
  DWORD id;
  std::string own, unique, resource, trueType;
};

std::vector<TempFont> Listed(HGLOBAL list) {
  std::vector<TempFont> fonts;
  TempFontListWalker walker(list);
  TempFontEntry entry;
  while (walker.Next(&entry)) {
    fonts.push_back({entry.id, entry.ownName, entry.uniqueName, entry.resourceFile, entry.trueTypeFile});
  }
  return fonts;
}

TextRun WideRun(const std::u16string& text, int16_t x) {
  TextRun run;
  run.flags = 0x40;
  run.wide = text;
  run.position = {x, 100};
  run.wideAdvances.assign(text.size(), 20);
  return run;
}

class EmbeddedFontsTest : public VqFileTest {
 protected:
  void SetUp() override {
    VqFileTest::SetUp();
    subset_ = SubsetOf(kDejaVuSans, u" Helo");
    if (subset_.empty()) GTEST_SKIP() << "install fonts-dejavu-core";
  }
  // A job whose page embeds the subset, names it in a font, shows a run in
  // it and one in Arial; `compress` deflates the embedded font's record.
  Bytes Job(bool compress = false, bool twoPages = false) {
    JobOptions options;
    options.compress = compress;
    SpoolBuilder b(options);
    b.StartDoc();
    const int pages = twoPages ? 2 : 1;
    for (int page = 0; page < pages; ++page) {
      b.StartPage();
      if (page == 0) {
        embeddedId_ = b.EmbeddedFont(subset_);
        FontRecord embedded;
        embedded.embeddedId = embeddedId_;
        embeddedFont_ = b.Font(embedded);
        FontRecord arial;
        arial.face = "Arial";
        arialFont_ = b.Font(arial);
      }
      TextStateFields state;
      state.mask = 0x80;
      state.font = embeddedFont_;
      b.TextState(state);
      b.TextEx(WideRun(u"Hello", 100));
      state.font = arialFont_;
      b.TextState(state);
      b.TextEx(WideRun(u"Hello", 400));
      b.EndPage();
    }
    b.EndDoc();
    return b.Finish();
  }
  std::vector<std::string> FontFiles() const {
    std::vector<std::string> files;
    for (const std::string& name : TempFiles()) {
      if (name.rfind("~VQ", 0) == 0) files.push_back(name);
    }
    return files;
  }

  Bytes subset_;
  uint32_t embeddedId_ = 0, embeddedFont_ = 0, arialFont_ = 0;
};

TEST_F(EmbeddedFontsTest, TheEmbeddedFontDrawsItsRunsAndOtherFacesFindTheirFonts) {
  CFontRunPlayer player;
  ASSERT_TRUE(player.Open(Put(Job()).c_str(), 0, 0, nullptr)) << Reports();
  ASSERT_EQ(player.PlayRecords(PlayModePage, 0), 1) << Reports();
  const std::vector<TempFont> fonts = Listed(player.GetTempFontList());
  ASSERT_EQ(fonts.size(), 1u);
  EXPECT_EQ(fonts[0].id, embeddedId_);
  EXPECT_EQ(fonts[0].own, "DejaVu Sans");
  EXPECT_EQ(fonts[0].unique.rfind("~VQ", 0), 0u) << fonts[0].unique;
  char tempFolder[MAX_PATH];
  ASSERT_GT(GetTempPathA(MAX_PATH, tempFolder), 0u);
  EXPECT_EQ(fonts[0].trueType, std::string(tempFolder) + fonts[0].unique + ".tmp");
  EXPECT_TRUE(Exists(fonts[0].trueType));
  EXPECT_TRUE(Exists(fonts[0].resource));
  // The runs: the first with the installed subset under its unique name,
  // the second with the metric-compatible font of Arial.
  ASSERT_EQ(player.runFaces.size(), 2u);
  EXPECT_EQ(player.runFaces[0], fonts[0].unique);
  EXPECT_EQ(player.runFileSizes[0], subset_.size());
  EXPECT_EQ(player.runFaces[1], "Liberation Sans");
  // The entry's metrics are the installed font's, as FreeType reads it.
  FT_Library library;
  FT_Face face;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  ASSERT_EQ(FT_New_Face(library, HostPath(fonts[0].trueType).c_str(), 0, &face), 0);
  const FontEntry* entry = player.FindFont(embeddedFont_, nullptr);
  ASSERT_NE(entry, nullptr);
  EXPECT_STREQ(entry->LogFont().lfFaceName, fonts[0].unique.c_str());
  FT_Fixed space = 0;
  ASSERT_EQ(FT_Get_Advance(face, FT_Get_Char_Index(face, ' '), FT_LOAD_NO_SCALE, &space), 0);
  const int em = -entry->LogFont().lfHeight;
  EXPECT_EQ(entry->spaceWidth, MulDiv(static_cast<int>(space), em, face->units_per_EM));
  EXPECT_EQ(entry->spaceGlyph, FT_Get_Char_Index(face, ' '));
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  // The installed subset answers to its unique name only: its own family
  // still finds the system's font.
  LOGFONTA own = {};
  own.lfHeight = -20;
  std::strcpy(own.lfFaceName, "DejaVu Sans");
  HFONT font = CreateFontIndirectA(&own);
  HGDIOBJ old = SelectObject(player.GetReferenceDc(), font);
  EXPECT_EQ(GetFontData(player.GetReferenceDc(), 0, 0, nullptr, 0), ReadHostFile(vqxtest::kDejaVuSans).size());
  SelectObject(player.GetReferenceDc(), old);
  DeleteObject(font);
}

TEST_F(EmbeddedFontsTest, AFontIsInflatedAndInstalledOncePerFile) {
  CFontRunPlayer player;
  ASSERT_TRUE(player.Open(Put(Job(true, true)).c_str(), 0, 0, nullptr)) << Reports();
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(player.PlayRecords(PlayModePage, 0), 1) << Reports();
    ASSERT_EQ(player.PlayRecords(PlayModePage, 1), 1) << Reports();
  }
  EXPECT_EQ(player.embeddedRecordsPlayed, 1);
  EXPECT_EQ(Listed(player.GetTempFontList()).size(), 1u);
  EXPECT_EQ(FontFiles().size(), 2u) << "one font file and one resource file";
  // Every run of every page is drawn with the installed font.
  for (size_t i = 0; i < player.runFaces.size(); i += 2) EXPECT_EQ(player.runFaces[i].rfind("~VQ", 0), 0u);
  EXPECT_EQ(player.runFaces.size(), 12u);
}

TEST_F(EmbeddedFontsTest, FontsGoWithTheObjectAndStayWithWhoeverTakesThem) {
  const std::string job = Put(Job());
  {
    CFontRunPlayer player;
    ASSERT_TRUE(player.Open(job.c_str(), 0, 0, nullptr));
    ASSERT_EQ(player.PlayRecords(PlayModePage, 0), 1);
    player.Close();
    EXPECT_EQ(FontFiles().size(), 2u) << "closing keeps the fonts";
    EXPECT_EQ(platform::AddedFontFiles().size(), 1u);
  }
  EXPECT_TRUE(FontFiles().empty()) << "destroying removes them";
  EXPECT_TRUE(platform::AddedFontFiles().empty());

  HGLOBAL detached = nullptr;
  {
    CFontRunPlayer player;
    ASSERT_TRUE(player.Open(job.c_str(), 0, 0, nullptr));
    ASSERT_EQ(player.PlayRecords(PlayModePage, 0), 1);
    detached = player.DetachEmbeddedFonts();
    ASSERT_NE(detached, nullptr);
    EXPECT_EQ(player.GetTempFontList(), nullptr);
  }
  EXPECT_EQ(FontFiles().size(), 2u) << "the taker owns them now";
  EXPECT_EQ(RemoveTemporaryFonts(detached), 1);
  EXPECT_TRUE(FontFiles().empty());

  CFontRunPlayer player;
  ASSERT_TRUE(player.Open(job.c_str(), 0, 0, nullptr));
  ASSERT_EQ(player.PlayRecords(PlayModePage, 0), 1);
  // Another file's ids must not find this file's fonts.
  ASSERT_TRUE(player.Open(Put(PagesJob({}, 1, {}), "C:\\other.spl").c_str(), 0, 0, nullptr));
  EXPECT_EQ(player.GetTempFontList(), nullptr);
  EXPECT_TRUE(FontFiles().empty());
}

TEST_F(EmbeddedFontsTest, ABrokenFontIsReportedAndItsTextPlaysWithASubstitute) {
  // A font without its head table: its names can be changed, but no font
  // engine reads it.
  const uint16_t tables = static_cast<uint16_t>(subset_[4] << 8 | subset_[5]);
  for (size_t at = 12; at < 12 + 16u * tables; at += 16) {
    if (std::memcmp(&subset_[at], "head", 4) == 0) subset_[at + 1] = 'x';
  }
  CFontRunPlayer player;
  ASSERT_TRUE(player.Open(Put(Job()).c_str(), 0, 0, nullptr));
  EXPECT_EQ(player.PlayRecords(PlayModePage, 0), 1) << "the page plays on";
  EXPECT_TRUE(Reported("CreateScalableFontResource")) << Reports();
  EXPECT_EQ(player.GetTempFontList(), nullptr);
  EXPECT_TRUE(FontFiles().empty()) << "its files are gone";
  ASSERT_EQ(player.runFaces.size(), 2u);
  EXPECT_EQ(player.runFaces[0], "DejaVu Sans") << "an empty face: the default font";
  // Met again, the record is not tried (nor reported) again.
  const size_t reports = ReportCount();
  EXPECT_EQ(player.PlayRecords(PlayModePage, 0), 1);
  EXPECT_EQ(ReportCount(), reports);
}

TEST_F(EmbeddedFontsTest, AFontNamingAnEmbeddedFontTheFileLacksIsReportedAndPlayed) {
  CFontRunPlayer player;
  size_t first = 0;
  ASSERT_TRUE(player.Open(Put(OnePageWith(
                                  [&](SpoolBuilder& b) {
                                    FontRecord missing;
                                    missing.embeddedId = 0x00001234;  // no such font, and no offset to load
                                    const uint32_t font = b.Font(missing);
                                    TextStateFields state;
                                    state.mask = 0x80;
                                    state.font = font;
                                    b.TextState(state);
                                    b.TextEx(WideRun(u"Hello", 100));
                                  },
                                  &first))
                              .c_str(),
                          0, 0, nullptr));
  EXPECT_EQ(player.PlayRecords(PlayModePage, 0), 1);
  ASSERT_EQ(player.errors, std::vector<int>{6});
  ASSERT_EQ(player.runFaces.size(), 1u);
  EXPECT_EQ(player.runFaces[0], "DejaVu Sans");
}

// A font that cannot be renamed would shadow the real font of its family.
TEST_F(EmbeddedFontsTest, AFontThatKeepsItsFamilyIsNotInstalled) {
  CVqPlayer player(FALSE);
  const Bytes collection = BuildCollection({MinimalTables(FontSpec{})});
  EXPECT_EQ(player.InstallEmbeddedFont(9, static_cast<DWORD>(collection.size()), collection.data(), 0), 0);
  EXPECT_TRUE(Reported("a name of its own")) << Reports();
  EXPECT_EQ(player.GetTempFontList(), nullptr);
  EXPECT_TRUE(FontFiles().empty());
  EXPECT_TRUE(platform::AddedFontFiles().empty());
}

TEST_F(EmbeddedFontsTest, AFontFileThatCannotBeWrittenLeavesNothingBehind) {
  platform::InjectFault({platform::FaultOp::Write, u"", 0, ERROR_DISK_FULL});
  CFontRunPlayer player;
  ASSERT_TRUE(player.Open(Put(Job()).c_str(), 0, 0, nullptr));
  platform::InjectFault({platform::FaultOp::Write, u"", 0, ERROR_DISK_FULL});
  EXPECT_EQ(player.PlayRecords(PlayModePage, 0), 1);
  platform::ClearFaults();
  EXPECT_TRUE(Reported("not enough space")) << Reports();
  EXPECT_TRUE(FontFiles().empty());
  EXPECT_TRUE(platform::AddedFontFiles().empty());
}

TEST_F(EmbeddedFontsTest, TheSameIdTwiceTouchesNothingTheSecondTime) {
  CVqPlayer player(FALSE);
  ASSERT_EQ(player.InstallEmbeddedFont(7, static_cast<DWORD>(subset_.size()), subset_.data(), 0), 1);
  const std::vector<std::string> files = FontFiles();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(player.InstallEmbeddedFont(7, 3, reinterpret_cast<const BYTE*>("bad"), 0), 1);
  EXPECT_EQ(FontFiles(), files);
  EXPECT_EQ(platform::AddedFontFiles().size(), 1u);
  // Lookups: by id, and by the unique name with '@' in front.
  char out[LF_FACESIZE];
  ASSERT_EQ(player.LookupTempFont(7, nullptr, 1, out), 1);
  EXPECT_STREQ(out, "DejaVu Sans");
  char unique[LF_FACESIZE];
  ASSERT_EQ(player.LookupTempFont(7, nullptr, 2, unique), 1);
  const std::string vertical = std::string("@") + unique;
  ASSERT_EQ(player.LookupTempFont(0, vertical.c_str(), 2, out), 1);
  EXPECT_STREQ(out, unique);
}

// --- Face-name lists and enumeration ----------------------------------------------

class FaceNamesTest : public VqFileTest {
 protected:
  std::vector<std::string> Pairs(HGLOBAL block) {
    std::vector<std::string> strings;
    const char* data = static_cast<const char*>(GlobalLock(block));
    const size_t size = GlobalSize(block);
    for (size_t at = 0; at < size && data[at] != 0;) {
      strings.emplace_back(data + at);
      at += strings.back().size() + 1;
    }
    GlobalUnlock(block);
    GlobalFree(block);
    return strings;
  }
};

TEST_F(FaceNamesTest, ConsecutiveListsJoinAndSurviveATrailerRewrite) {
  for (uint8_t flags : {uint8_t{0x40}, uint8_t{0xC0}}) {  // ANSI, UTF-16 strings
    JobOptions options;
    options.versionFlags = flags;
    TrailerContents trailer;
    trailer.embFaceNames = {{{"~VQ0001", "Arial"}, {"~VQ0002", "Times New Roman"}},
                            {{"~VQ0003", std::string(40, 'x')}}};
    const std::string path = Put(PagesJob(options, 1, trailer));
    CLoggingFile file;
    ASSERT_TRUE(file.Open(path.c_str(), 1, 0, nullptr)) << Reports();
    const std::string longName = flags & 0x80 ? std::string(31, 'x') : std::string(40, 'x');
    const std::vector<std::string> expected = {"~VQ0001", "Arial", "~VQ0002", "Times New Roman", "~VQ0003", longName};
    HGLOBAL names = file.GetEmbFaceNames();
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(Pairs(names), expected);
    // A rewrite moves the trailer; the list is found where it is now.
    ASSERT_TRUE(file.SetJobName(std::string(300, 'j').c_str()));
    names = file.GetEmbFaceNames();
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(Pairs(names), expected);
    file.Close();
  }
}

TEST_F(FaceNamesTest, AFileWithoutListsHasNone) {
  CLoggingFile file;
  ASSERT_TRUE(file.Open(Put(PagesJob({}, 1, {})).c_str(), 0, 0, nullptr));
  EXPECT_EQ(file.GetEmbFaceNames(), nullptr);
}

TEST_F(EmbeddedFontsTest, EnumFontsCountsThenCopiesWithTheOwnNames) {
  CFontRunPlayer player;
  ASSERT_TRUE(player.Open(Put(Job()).c_str(), 0, 0, nullptr));
  UINT count = 0;
  EXPECT_EQ(player.EnumFonts(nullptr, &count), 0);
  ASSERT_EQ(count, 2u);
  LOGFONTA fonts[2] = {};
  UINT small = 1;
  EXPECT_EQ(player.EnumFonts(fonts, &small), 0);
  EXPECT_EQ(small, 2u);
  ASSERT_EQ(player.EnumFonts(fonts, &count), 1);
  EXPECT_STREQ(fonts[0].lfFaceName, "DejaVu Sans") << "the embedded font under its own name";
  EXPECT_EQ(fonts[0].lfClipPrecision, 0x80);
  EXPECT_STREQ(fonts[1].lfFaceName, "Arial");
  EXPECT_EQ(fonts[1].lfHeight, -50);
  EXPECT_EQ(player.EnumFonts(fonts, nullptr), 0);
}

}  // namespace
}  // namespace vqxtest
