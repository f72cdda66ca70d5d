// Font records played: the ANSI form of UTF-16 bodies, the size and
// escapement a font takes from its transform, the table bounded by the
// TOC's count, embedded-font references and records, and the fields an
// entry gets when its font is measured at the reference DC.
#include "reader/file/CVqPlayer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "formats/ttf/CTtf.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"
#include "platform/gdi/objects.h"
#include "platform/kernel/handles.h"
#include "testing/CRecordingPlayer.h"
#include "testing/SpoolBuilder.h"
#include "tests/reader/vqfile_fixture.h"

using namespace fixtures;

namespace vqxtest {
namespace {

using Lines = std::vector<std::string>;

// A recording player that keeps the descriptions StoreFont receives, as
// they arrive.
class CFontPlayer : public CRecordingPlayer {
 public:
  // Keeps a copy of the description and then passes it on, because the base class still has to
  // fill the font table that the tests read through Entry.
  int StoreFont(BYTE* description, int length) override {
    stored.emplace_back(description, description + length);
    return CRecordingPlayer::StoreFont(description, length);
  }
  // One element for each call, in playing order and with the length received. PlayJob empties it,
  // so the indices start at 0 for each job.
  std::vector<Bytes> stored;
};

class FontPlayerTest : public VqFileTest {
 protected:
  // Opens the job and plays its page 0; the result.
  int PlayJob(const Bytes& job) {
    // A failed open is only recorded and playing goes on, so the reports are printed here to
    // explain the failures that follow.
    EXPECT_TRUE(player_.Open(Put(job).c_str(), 0, 0, nullptr)) << Reports();
    // Drops what opening the file logged, so that the log holds only what playing the page
    // produced.
    player_.log.clear();
    player_.stored.clear();
    // The tests read the result as 1 for a page played to its end and 0 for one that a bad record
    // stopped.
    return player_.PlayRecords(PlayModePage, 0);
  }
  // Builds a one-page job whose content comes from the callback, so a test states only the records
  // it is about. The callback runs before playing starts, which lets it hand ids and offsets back
  // through captured variables.
  int Play(const std::function<void(SpoolBuilder&)>& write, const JobOptions& options = {}) {
    size_t first = 0;
    return PlayJob(OnePageWith(write, &first, options));
  }
  // The index is the position in the table, in the order the fonts were stored, and not the font's
  // id.
  const FontEntry& Entry(int index) { return player_.GetFontTable().At(index); }

  CFontPlayer player_;
};

// Reads four little-endian bytes. The caller must make sure that at + 3 lies within the data; the
// tests check the stored size first.
uint32_t Dword(const Bytes& bytes, size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

TEST_F(FontPlayerTest, BothFormsOfOpFontAreStoredInTheAnsiForm) {
  FontRecord record;
  record.face = "DejaVu Sans Mono";
  record.weight = 700;
  record.italic = 1;
  record.charSet = 0;
  record.transform[4] = 12.5f;  // eDx, to see the tail land at offset 64
  // Both file encodings must lead to the same stored bytes. The UTF-16 body is 4 + 92 + 32 = 128
  // bytes and the ANSI body 4 + 60 + 32 = 96: the id, the LOGFONT and the tail with transform and
  // vectors.
  for (const uint8_t flags : {uint8_t{0xC0}, uint8_t{0x40}}) {
    SCOPED_TRACE(flags == 0xC0 ? "UTF-16 file, 128-byte body" : "ANSI file, 96-byte body");
    JobOptions options;
    options.versionFlags = flags;
    uint32_t id = 0;
    ASSERT_EQ(Play([&](SpoolBuilder& b) { id = b.Font(record); }, options), 1);
    ASSERT_EQ(player_.stored.size(), 1u);
    const Bytes& stored = player_.stored[0];
    ASSERT_EQ(stored.size(), 96u);
    EXPECT_EQ(Dword(stored, 0), id);
    // The id takes the first 4 bytes and the four LONGs of the LOGFONT the next 16, so the weight
    // is at 20, the italic flag at 24 and the face name at 32.
    EXPECT_EQ(Dword(stored, 20), 700u) << "lfWeight";
    EXPECT_EQ(stored[24], 1) << "lfItalic";
    EXPECT_STREQ(reinterpret_cast<const char*>(stored.data() + 32), "DejaVu Sans Mono");
    float eDx = 0;
    // The fifth float of the transform: 64 + 4 * 4 = 80. If the conversion did not shorten the
    // face name from 64 to 32 bytes, the tail would lie further back and this would read something
    // else.
    std::memcpy(&eDx, stored.data() + 64 + 16, sizeof eDx);
    EXPECT_EQ(eDx, 12.5f);
    // The transform's 24 bytes end at 88; the height vector's x is there and its y at 90.
    EXPECT_EQ(static_cast<int16_t>(stored[90] | stored[91] << 8), -50) << "the height vector's y";

    ASSERT_EQ(player_.GetFontTable().Count(), 1);
    const FontEntry& entry = Entry(0);
    EXPECT_EQ(entry.Id(), id);
    EXPECT_STREQ(entry.LogFont().lfFaceName, "DejaVu Sans Mono");
    EXPECT_EQ(entry.LogFont().lfHeight, -50) << "from the height vector";
    EXPECT_EQ(entry.LogFont().lfWidth, 0) << "a plain scale";
    EXPECT_EQ(entry.LogFont().lfEscapement, 0);
    // The same player opens the second job in the next round.
    player_.Close();
  }
}

TEST_F(FontPlayerTest, TheTransformGivesSizeAndEscapementOnlyToAFontWithoutThem) {
  FontRecord rotated;
  // 90 degrees up, condensed: eM11 0, eM12 -s, eM21 w, eM22 0.
  const float s = 40.0f / 2048;
  // The height scale is 40/2048 and the width scale half of that. Because they differ, the width
  // has to come from the width vector.
  const float rotation[6] = {0, -s, s / 2, 0, 0, 0};
  std::memcpy(rotated.transform, rotation, sizeof rotation);
  // Turned by 90 degrees, the height lies along x: a length of 40 becomes lfHeight -40, and the
  // width vector's length of 17 becomes lfWidth 17.
  rotated.heightVector = {-40, 0};
  rotated.widthVector = {0, -17};
  FontRecord sized = rotated;
  // Same transform as the first font; the height alone decides that nothing is taken from it.
  sized.height = -20;
  FontRecord cut = rotated;
  // The id takes 4 bytes and the numbers 28, which leaves 8 for the face: "DejaVu S", with no
  // terminator in the record.
  cut.bodyLength = 40;  // id, the LOGFONT's numbers and part of its face
  JobOptions ansi;
  // The cut length is counted in the ANSI layout; in a UTF-16 file 40 bytes would hold only four
  // characters of the face.
  ansi.versionFlags = 0x40;
  ASSERT_EQ(Play(
                [&](SpoolBuilder& b) {
                  b.Font(rotated);
                  b.Font(sized);
                  b.Font(cut);
                },
                ansi),
            1);
  ASSERT_EQ(player_.GetFontTable().Count(), 3);
  EXPECT_EQ(Entry(0).LogFont().lfHeight, -40);
  EXPECT_EQ(Entry(0).LogFont().lfWidth, 17) << "not a plain scale: the width vector's length";
  // LOGFONT angles are in tenths of a degree, so 90 degrees is 900.
  EXPECT_EQ(Entry(0).LogFont().lfEscapement, 900);
  EXPECT_EQ(Entry(0).LogFont().lfOrientation, 900);
  EXPECT_EQ(Entry(1).LogFont().lfHeight, -20) << "a font with a height keeps what it has";
  EXPECT_EQ(Entry(1).LogFont().lfEscapement, 0);
  // The short body is passed on at its own length, not padded to 96 bytes.
  EXPECT_EQ(player_.stored[2].size(), 40u);
  EXPECT_EQ(Entry(2).LogFont().lfHeight, 0) << "a body without its transform";
  EXPECT_EQ(std::string(Entry(2).LogFont().lfFaceName), "DejaVu S");
  // A body that ends before its transform is accepted without an error.
  EXPECT_TRUE(player_.errors.empty());
}

TEST_F(FontPlayerTest, TheTableHoldsWhatTheTocCountsAndAnIdOnlyOnce) {
  SpoolBuilder builder;
  builder.StartDoc();
  builder.StartPage();
  FontRecord record;
  const uint32_t first = builder.Font(record);
  // The same id again, as a writer that repeats itself would.
  LittleEndianBytes again;
  again.U32(first);
  // The id and 124 zero bytes make a full 128-byte UTF-16 body, so the record is refused for its
  // repeated id and not for its size.
  again.Fill(124, 0);
  builder.Record(op::Font, again.bytes);
  builder.Font(record);
  builder.Font(record);
  builder.Font(record);
  builder.FillRect(0xF0, {0, 0, 1, 1});
  builder.EndPage();
  builder.EndDoc();
  // Five font records follow one another: the first is stored, the repeat adds nothing, the next
  // one fills the table at 2, and the last two find it full.
  builder.Toc().fonts = 2;
  ASSERT_EQ(PlayJob(builder.Finish()), 1) << "a font too many is no reason to stop";
  EXPECT_EQ(player_.GetFontTable().Count(), 2);
  EXPECT_EQ(player_.GetFontTable().Limit(), 2u);
  // Two fonts were turned away, but only one error is raised.
  EXPECT_EQ(player_.errors, std::vector<int>{6}) << "reported once";
  EXPECT_NE(player_.Joined().find("FillRect"), std::string::npos);
}

TEST_F(FontPlayerTest, AFontBodyTooShortForItsIdEndsThePage) {
  size_t at = 0;
  EXPECT_EQ(Play([&](SpoolBuilder& b) {
              // Taken just before the record is written, because the message names the offset at
              // which the record starts.
              at = b.Position();
              // Three bytes cannot hold the four-byte id, so there is nothing to store the font
              // under.
              b.Record(op::Font, {1, 2, 3});
              b.FillRect(0xF0, {0, 0, 1, 1});
            }),
            0);
  char text[96];
  std::snprintf(text, sizeof text, "ReportError 6 the record at offset %08zx (opcode 9) is too short for its font id",
                at);
  // The report is the last line of the log, so the rectangle after the bad record was not drawn.
  EXPECT_EQ(player_.log.back(), text);
  EXPECT_EQ(player_.GetFontTable().Count(), 0);
}

// --- Embedded fonts --------------------------------------------------------------------

TEST_F(FontPlayerTest, AnEmbeddedFontReferenceSurvivesTheConversionOfAUtf16Body) {
  FontRecord record;
  // For an embedded font the face name field holds this id and flag bytes instead of a name.
  // Converting the field as UTF-16 text would destroy them.
  record.embeddedId = 0x20001234;
  record.embeddedFlags = 0x05;  // the form is used, vertical
  ASSERT_EQ(Play([&](SpoolBuilder& b) { b.Font(record); }), 1);
  ASSERT_EQ(player_.stored.size(), 1u);
  const Bytes& stored = player_.stored[0];
  // The id's 4 bytes plus offset 25 within the LOGFONT.
  EXPECT_EQ(stored[29], 0x80) << "lfClipPrecision";
  EXPECT_EQ(Dword(stored, 32), 0x20001234u);
  EXPECT_EQ(Bytes(stored.begin() + 36, stored.begin() + 44), (Bytes{0, 0, 0x05, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}))
      << "the first twelve bytes of the field as the file has them";
  // The font is not installed here: its face stays empty, so that a font
  // is substituted.
  EXPECT_STREQ(Entry(0).LogFont().lfFaceName, "");
}

TEST_F(FontPlayerTest, TheFaceNameFieldNamesAnEmbeddedFontByTheFormatVersion) {
  // The expected answer for one format version, clip precision and pair of bytes from the face
  // name field. In the table, format 5 refuses the reference, format 6 accepts it without a zero
  // in byte 4, and format 7 wants byte 4 to be 0 and byte 6 to be 1. Without the 0x80 clip
  // precision the last case is refused too.
  struct Case {
    uint32_t version;
    uint8_t clipPrecision, byte4, byte6;
    bool embedded;
  };
  const Case cases[] = {
      {5, 0x80, 0, 1, false},   {6, 0x80, 'x', 0, true}, {7, 0x80, 0, 1, true},
      {7, 0x80, 'x', 1, false}, {7, 0x80, 0, 4, false},  {12, 0x20, 0, 1, false},
  };
  for (const Case& c : cases) {
    JobOptions options;
    options.formatVersion = c.version;
    SpoolBuilder builder(options);
    // The document needs no pages: the answer depends on the LOGFONT and on the format version,
    // which the player knows only once a file is open.
    builder.StartDoc();
    builder.EndDoc();
    ASSERT_TRUE(player_.Open(Put(builder.Finish()).c_str(), 0, 0, nullptr)) << Reports();
    LOGFONTA ansi{};
    ansi.lfClipPrecision = c.clipPrecision;
    ansi.lfFaceName[4] = static_cast<CHAR>(c.byte4);
    ansi.lfFaceName[6] = static_cast<CHAR>(c.byte6);
    LOGFONTW wide{};
    wide.lfClipPrecision = c.clipPrecision;
    // A WCHAR is two bytes, so elements 2 and 3 start at bytes 4 and 6, and both forms show the
    // same values at the same places in the field.
    wide.lfFaceName[2] = c.byte4;  // bytes 4 and 6 of the field
    wide.lfFaceName[3] = c.byte6;
    EXPECT_EQ(player_.IsEmbeddedFontA(&ansi), c.embedded) << c.version << " " << int(c.byte4) << " " << int(c.byte6);
    EXPECT_EQ(player_.IsEmbeddedFontW(&wide), c.embedded) << c.version;
    player_.Close();
  }
}

TEST_F(FontPlayerTest, VerticalFaceNamesTakeAnAtSignWithinTheField) {
  char face[LF_FACESIZE] = "Gothic";
  CVqFile::MakeVerticalFaceName(face);
  EXPECT_STREQ(face, "@Gothic");
  // A name that already starts with the sign is left as it is, so the call can be repeated.
  CVqFile::MakeVerticalFaceName(face);
  EXPECT_STREQ(face, "@Gothic") << "once";
  char full[LF_FACESIZE];
  // The longest name that fits: 31 letters and the terminator in a field of 32.
  std::memset(full, 'a', LF_FACESIZE - 1);
  full[LF_FACESIZE - 1] = 0;
  CVqFile::MakeVerticalFaceName(full);
  // The sign pushes the name along by one and the last letter falls off: 1 + 30 letters + the
  // terminator are again 32 bytes.
  EXPECT_EQ(std::string(full), "@" + std::string(30, 'a'));
}

TEST_F(FontPlayerTest, EmbeddedFontRecordsAreCheckedAgainstTheirBodies) {
  LittleEndianBytes good;
  // The id, a size of 4 and exactly four bytes of font data.
  good.U32(0x20000100).U32(4).U32(0x00000100);
  LittleEndianBytes past;
  // Claims five bytes of data where only four follow. The size must be checked against the
  // record's own length, or the reader would run into what comes next.
  past.U32(0x20000200).U32(5).U32(0x00000100);
  size_t pastAt = 0;
  EXPECT_EQ(Play([&](SpoolBuilder& b) {
              b.Record(op::EmbeddedFont, good.bytes);
              // The older record is logged with id 0 and a size of 6, the length of its whole
              // body.
              b.Record(op::EmbeddedFontOld, Bytes(6, 0));
              pastAt = b.Position();
              b.Record(op::EmbeddedFont, past.bytes);
            }),
            0);
  char text[96];
  std::snprintf(text, sizeof text,
                "ReportError 6 the record at offset %08zx (opcode 28) holds a font that runs past the record", pastAt);
  // Comparing the complete log also shows that the bad record was not announced as a font and that
  // the page ended with the report.
  EXPECT_EQ(player_.Joined(),
            "StartPage 0 0,0 | ClipToPage | OnEmbeddedFont id=0x20000100 size=4 | "
            "OnEmbeddedFont id=0x00000000 size=6 | " +
                std::string(text));
}

// --- Measuring at the reference DC -------------------------------------------------------

TEST_F(FontPlayerTest, TheCurrentFontIsMeasuredOnceAtTheReferenceDc) {
  FontRecord japanese;
  japanese.charSet = 128;  // SHIFTJIS_CHARSET
  FontRecord turned;
  turned.escapement = 900;
  turned.height = -30;
  ASSERT_EQ(Play([&](SpoolBuilder& b) {
              for (const FontRecord& record : {japanese, turned}) {
                // Font records alone only fill the table; a text state that selects the font makes
                // it current, and that is when it gets measured.
                TextStateFields state;
                // Goes with the font field: each text state in these tests that selects a font
                // sets this bit.
                state.mask = 0x80;
                state.font = b.Font(record);
                b.TextState(state);
              }
            }),
            1);
  ASSERT_EQ(player_.GetFontTable().Count(), 2);
  // The oracle: the same LOGFONT measured on a DC of its own.
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const FontEntry& entry = Entry(i);
    EXPECT_EQ(entry.prepared, 1);
    HDC dc = CreateCompatibleDC(nullptr);
    // Uses the LOGFONT as the entry holds it after loading, so both measurements start from the
    // same height and escapement.
    HFONT font = CreateFontIndirectA(&entry.LogFont());
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA metrics;
    ASSERT_TRUE(GetTextMetricsA(dc, &metrics));
    int space = 0;
    ASSERT_TRUE(GetCharWidthA(dc, ' ', ' ', &space));
    EXPECT_EQ(entry.textMetrics.tmHeight, metrics.tmHeight);
    EXPECT_EQ(entry.textMetrics.tmAscent, metrics.tmAscent);
    // The line height includes the external leading, which tmHeight leaves out.
    EXPECT_EQ(entry.lineHeight, metrics.tmHeight + metrics.tmExternalLeading);
    EXPECT_EQ(entry.spaceWidth, space);
    EXPECT_GT(entry.spaceWidth, 0);
    EXPECT_EQ(entry.languageFlags, GetFontLanguageInfo(dc));
    WCHAR glyph = 0;
    GCP_RESULTSA placement{};
    // GetCharacterPlacement expects the structure's size to be filled in, and reads nGlyphs as the
    // room in the glyph buffer.
    placement.lStructSize = sizeof placement;
    placement.lpGlyphs = &glyph;
    placement.nGlyphs = 1;
    ASSERT_NE(GetCharacterPlacementA(dc, " ", 1, 0, &placement, 0), 0u);
    EXPECT_EQ(entry.spaceGlyph, glyph);
    // Glyph 0 is the missing-character glyph, so the match above could otherwise be two lookups
    // that found nothing.
    EXPECT_NE(entry.spaceGlyph, 0);
    // The old font goes back first, since a font should not be deleted while it is selected into a
    // DC.
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
  }
  // SHIFTJIS_CHARSET stands for code page 932, whose characters take one or two bytes.
  EXPECT_EQ(Entry(0).codePage, 932u);
  EXPECT_TRUE(Entry(0).IsDbcs());
  EXPECT_EQ(Entry(1).codePage, 0u) << "ANSI_CHARSET: the ANSI code page";
  EXPECT_FALSE(Entry(1).IsDbcs());
  // The sine of 90 degrees is 1, which is 0x10000 in 16.16 fixed point, and the cosine is 0.
  EXPECT_EQ(LongFromFixed(Entry(1).escapement.eM12), 0x10000) << "rotated by 90 degrees";
  EXPECT_EQ(LongFromFixed(Entry(1).escapement.eM11), 0);
}

TEST_F(FontPlayerTest, APlayerGivesBackTheTextFontWhenClosedAndDestroyed) {
  size_t first = 0;
  const Bytes job = OnePageWith(
      [](SpoolBuilder& b) {
        TextStateFields state;
        state.mask = 0x80;
        state.font = b.Font(FontRecord{});
        b.TextState(state);
      },
      &first);
  // The job is written before the count is taken, so that only the player's own work lies between
  // the two counts.
  const std::string path = Put(job);
  const DWORD before = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  {
    CRecordingPlayer player;
    ASSERT_TRUE(player.Open(path.c_str(), 0, 0, nullptr)) << Reports();
    ASSERT_EQ(player.PlayRecords(PlayModePage, 0), 1);
    // The first round gives the font back through Close, the second through the destructor at the
    // end of the block. A font kept by either one would raise the count checked below.
    player.Close();
    ASSERT_TRUE(player.Open(path.c_str(), 0, 0, nullptr)) << Reports();
    ASSERT_EQ(player.PlayRecords(PlayModePage, 0), 1);
  }
  EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), before);
}

// The text hook of the TrueType test: whether the player's TrueType font
// maps a space to the glyph the entry measured.
int spaceGlyphsAgree = -1;

TEST_F(FontPlayerTest, WithTrueTypeReadingTheCurrentFontIsParsed) {
  class CTrueTypePlayer : public CVqPlayer {
   public:
    // TRUE turns on the reading of TrueType data, without which GetTrueTypeFont would have nothing
    // to give.
    CTrueTypePlayer() : CVqPlayer(TRUE) {}
    int DrawTextRun(const SPoint*, LPCSTR, WORD, const int*, LPCWSTR, WORD, const int*, const WORD*) override {
      CTtf* font = GetTrueTypeFont();
      // The checks run from left to right, so a missing font gives 0 without being used. The
      // result is 0 or 1; a value still at -1 means that no text run reached the hook.
      spaceGlyphsAgree = font && font->TableCount() > 0 && font->CharToGlyph(' ') == GetCurrentFont()->spaceGlyph;
      return 1;
    }
  } player;
  size_t first = 0;
  const Bytes job = OnePageWith(
      [](SpoolBuilder& b) {
        TextStateFields state;
        state.mask = 0x80;
        state.font = b.Font(FontRecord{});
        b.TextState(state);
        TextRun run;
        run.wide = u"a";
        run.wideAdvances = {0};
        b.TextEx(run);
      },
      &first);
  ASSERT_TRUE(player.Open(Put(job).c_str(), 0, 0, nullptr)) << Reports();
  // Reset after opening, so that a value left by an earlier run cannot pass for this one's.
  spaceGlyphsAgree = -1;
  ASSERT_EQ(player.PlayRecords(PlayModePage, 0), 1);
  EXPECT_EQ(spaceGlyphsAgree, 1);
}

// What the player's TrueType font gives at each run: the font object and
// the advance of "i" at an em of 2048 (-1 without a font).
struct ReadFont {
  // Kept to tell whether two runs got the same object. The player owns it, so it may be compared
  // but should not be used once the player has closed.
  const CTtf* font;
  int iAdvance;
};
// DrawTextRun appends one element for each run, so the index is the number of the run. A test has
// to clear it before playing.
std::vector<ReadFont> readFonts;

class CTrueTypeFontPlayer : public CVqPlayer {
 public:
  CTrueTypeFontPlayer() : CVqPlayer(TRUE) {}
  int DrawTextRun(const SPoint*, LPCSTR, WORD, const int*, LPCWSTR, WORD, const int*, const WORD*) override {
    CTtf* font = GetTrueTypeFont();
    // The em is fixed at 2048 whatever the font's height, so fonts of one face give the same
    // advance at any size.
    readFonts.push_back({font, font ? font->GetScaledAdvance(font->CharToGlyph('i'), 2048) : -1});
    return 1;
  }
};

// A page of runs of "i", each in the font of `runs` (indices of `fonts`).
Bytes RunsInFonts(const std::vector<FontRecord>& fonts, const std::vector<int>& runs) {
  size_t first = 0;
  return OnePageWith(
      [&](SpoolBuilder& b) {
        std::vector<uint32_t> ids;
        // All fonts are written before the first run, so the table is filled in the order of
        // `fonts`, whichever order the runs use them in.
        for (const FontRecord& font : fonts) ids.push_back(b.Font(font));
        for (int i : runs) {
          TextStateFields state;
          state.mask = 0x80;
          state.font = ids[static_cast<size_t>(i)];
          // Written for each run, even when the font stays the same. The values in `runs` must be
          // valid indices of `fonts`; they are not checked.
          b.TextState(state);
          TextRun run;
          run.wide = u"i";
          run.wideAdvances = {0};
          b.TextEx(run);
        }
      },
      &first);
}

TEST_F(FontPlayerTest, TheTrueTypeFontFollowsTheFontAsItChangesBackAndForth) {
  FontRecord mono;
  mono.face = "DejaVu Sans Mono";
  CTrueTypeFontPlayer player;
  ASSERT_TRUE(player.Open(Put(RunsInFonts({FontRecord{}, mono}, {0, 1, 0, 1})).c_str(), 0, 0, nullptr)) << Reports();
  readFonts.clear();
  ASSERT_EQ(player.PlayRecords(PlayModePage, 0), 1);
  const std::vector<ReadFont>& read = readFonts;
  ASSERT_EQ(read.size(), 4u);
  // The rest of the test depends on this: if both faces had the same advance, a player stuck on
  // one font would go unnoticed.
  EXPECT_NE(read[0].iAdvance, read[1].iAdvance) << "a proportional and a monospaced font";
  EXPECT_GT(read[0].iAdvance, 0);
  // Going back to a font used before must give that font again, not the one read last.
  EXPECT_EQ(read[2].iAdvance, read[0].iAdvance);
  EXPECT_EQ(read[3].iAdvance, read[1].iAdvance);
}

// A document changes fonts far more often than it has fonts: each font is
// read and parsed once and kept while the file is open, the latest ones
// when there are more than are kept, and each run still gets its own.
TEST_F(FontPlayerTest, EachFontIsParsedOnceAndStillFollowsTheFont) {
  // More fonts than are kept: sans and mono in turn, each of its own size;
  // then the last two again (kept), and the first (read again).
  constexpr int kFonts = 20;
  std::vector<FontRecord> fonts(kFonts);
  std::vector<int> runs;
  for (int i = 0; i < kFonts; ++i) {
    if (i % 2) fonts[static_cast<size_t>(i)].face = "DejaVu Sans Mono";
    // Heights from -20 to -39 make 20 different fonts out of two faces, so a font cannot be reused
    // merely because its face was seen before.
    fonts[static_cast<size_t>(i)].height = -20 - i;
    runs.push_back(i);
  }
  // The runs are then 0 to 19 followed by 19, 18 and 0, which makes 23.
  runs.insert(runs.end(), {kFonts - 1, kFonts - 2, 0});
  CTrueTypeFontPlayer player;
  ASSERT_TRUE(player.Open(Put(RunsInFonts(fonts, runs)).c_str(), 0, 0, nullptr)) << Reports();
  readFonts.clear();
  ASSERT_EQ(player.PlayRecords(PlayModePage, 0), 1);
  const std::vector<ReadFont>& read = readFonts;
  ASSERT_EQ(read.size(), runs.size());
  const int sans = read[0].iAdvance, mono = read[1].iAdvance;
  EXPECT_NE(sans, mono);
  for (size_t i = 0; i < read.size(); ++i) {
    ASSERT_NE(read[i].font, nullptr);
    // Odd fonts are monospaced. Run 20 plays font 19 and expects mono; runs 21 and 22 play fonts
    // 18 and 0 and expect sans.
    EXPECT_EQ(read[i].iAdvance, runs[i] % 2 ? mono : sans) << "run " << i;
  }
  // Fonts in use side by side are objects of their own; one used again
  // soon after is the same object.
  EXPECT_NE(read[kFonts - 1].font, read[kFonts - 2].font);
  // Runs 19 and 20 both play font 19, and runs 18 and 21 both play font 18. For font 0 only the
  // advance is checked, since it may have been dropped and read again.
  EXPECT_EQ(read[kFonts].font, read[kFonts - 1].font);
  EXPECT_EQ(read[kFonts + 1].font, read[kFonts - 2].font);
}

}  // namespace
}  // namespace vqxtest
