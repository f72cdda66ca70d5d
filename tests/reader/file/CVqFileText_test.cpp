// Text records played: the text state and its font, OpText in the text
// code page, OpTextEx runs whole or split per character, the merging of
// runs on one baseline, the text hook, and records that cannot be played.
#include "reader/file/CVqPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/font.h"
#include "platform/kernel/files.h"
#include "testing/CRecordingPlayer.h"
#include "testing/SpoolBuilder.h"
#include "tests/reader/vqfile_fixture.h"

using namespace fixtures;

namespace vqxtest {
namespace {

using Lines = std::vector<std::string>;

constexpr uint8_t kShiftJisCharset = 128;

// A recording player that also notes whether each text handed to
// DrawTextRun ends after its count, as the operation promises.
class CTextPlayer : public CRecordingPlayer {
 public:
  int DrawTextRun(const SPoint* position, LPCSTR ansi, WORD ansiCount, const int* ansiWidths, LPCWSTR wide,
                  WORD wideCount, const int* wideWidths, const WORD* glyphs) override {
    if ((ansi && ansi[ansiCount] != 0) || (wide && wide[wideCount] != 0) || (glyphs && glyphs[wideCount] != 0)) {
      ++unterminated;
    }
    const int drawn =
        CRecordingPlayer::DrawTextRun(position, ansi, ansiCount, ansiWidths, wide, wideCount, wideWidths, glyphs);
    // Moves the file, as a text operation may, once.
    if (seekAfterDraw == 0) return drawn;
    const LONG to = static_cast<LONG>(seekAfterDraw);
    seekAfterDraw = 0;
    return drawn && Seek(to, FILE_BEGIN);
  }
  // Reads the image's bytes through the handle, as an image writer does,
  // trusting the pointer to stand at them.
  int DrawJpeg(const ImagePlacement* placement, DWORD unread) override {
    jpeg.assign(unread, 0);
    DWORD got = 0;
    if (!ReadFile(GetFileHandle(), jpeg.data(), unread, &got, nullptr) || got != unread) jpeg.clear();
    return CRecordingPlayer::DrawJpeg(placement, unread) && Seek(0, FILE_CURRENT);
  }
  int unterminated = 0;
  std::vector<BYTE> jpeg;
  DWORD seekAfterDraw = 0;
};

TextRun Wide(const std::u16string& text, Point16 at, const std::vector<int16_t>& advances) {
  TextRun run;
  run.flags = 0x40;
  run.wide = text;
  run.position = at;
  run.wideAdvances = advances;
  return run;
}

TextRun Ansi(const std::string& text, Point16 at, const std::vector<int16_t>& advances) {
  TextRun run;
  run.flags = 0x80;
  run.ansi = text;
  run.position = at;
  run.ansiAdvances = advances;
  return run;
}

TextRun Glyphs(const std::vector<uint16_t>& glyphs, Point16 at, const std::vector<int16_t>& advances) {
  TextRun run;
  run.flags = 0x20;
  run.glyphs = glyphs;
  run.position = at;
  run.wideAdvances = advances;
  return run;
}

// An OpText body; UTF-16 text as it stands in UTF-16 files, its low bytes
// in ANSI files.
Bytes TextBody(bool unicode, const std::u16string& text, Point16 at, const std::vector<int16_t>& advances) {
  LittleEndianBytes body;
  body.U8(static_cast<uint32_t>(text.size()));
  for (char16_t c : text) unicode ? body.U16(c) : body.U8(c & 0xFF);
  unicode ? body.U16(0) : body.U8(0);
  body.I16(at.x).I16(at.y);
  for (int16_t a : advances) body.I16(a);
  return body.bytes;
}

// A font of the job and a text state that makes it current.
uint32_t UseFont(SpoolBuilder& b, uint8_t charSet = 0) {
  FontRecord font;
  font.charSet = charSet;
  const uint32_t id = b.Font(font);
  TextStateFields state;
  state.mask = 0x80;
  state.font = id;
  b.TextState(state);
  return id;
}

std::string BadRecord(size_t offset, int opcode, const std::string& what) {
  char text[64];
  std::snprintf(text, sizeof text, "the record at offset %08zx (opcode %d) ", offset, opcode);
  return "ReportError 6 " + std::string(text) + what;
}

std::string MissingFont(size_t offset, uint32_t id) {
  char text[32];
  std::snprintf(text, sizeof text, "names font %08x, ", id);
  return BadRecord(offset, op::TextState, text + std::string("which the file does not define"));
}

class TextPlayerTest : public VqFileTest {
 protected:
  // Plays page 0 of a one-page job whose records `write` makes; the result
  // of the playback, and in `lines` what reached the text operations and
  // the error reports, in order.
  int Play(const std::function<void(SpoolBuilder&)>& write, const JobOptions& options = {}) {
    size_t first = 0;
    const Bytes job = OnePageWith(write, &first, options);
    EXPECT_TRUE(player_.Open(Put(job).c_str(), 0, 0, nullptr)) << Reports();
    player_.log.clear();
    return PlayPage();
  }
  // Plays page 0 of the open job and keeps the lines of the text
  // operations, the fills and the error reports.
  int PlayPage() {
    const int result = player_.PlayRecords(PlayModePage, 0);
    lines.clear();
    for (const std::string& line : player_.log) {
      if (line.rfind("DrawText", 0) == 0 || line.rfind("ReportError", 0) == 0 || line.rfind("FillRect", 0) == 0) {
        lines.push_back(line);
      }
    }
    return result;
  }

  CTextPlayer player_;
  Lines lines;
};

// --- The text state --------------------------------------------------------------

// What the text hook saw of one run, copied while the run's texts are valid.
struct SeenRun {
  DWORD position;
  bool ansi, wide, glyphs;
  std::string ansiText;
  std::u16string wideText;
  std::vector<int> ansiWidths;
  TextState state;
  std::string face;      // of the current font, "-" for none
  std::string selected;  // the face selected into the reference DC
};
std::vector<SeenRun> seenRuns;

int SeeRun(CVqFile* file, TextRunInfo* run, DWORD) {
  SeenRun seen{};
  seen.position = run->position;
  seen.ansi = run->ansi != nullptr;
  seen.wide = run->wide != nullptr;
  seen.glyphs = run->glyphs != nullptr;
  if (run->ansi) seen.ansiText.assign(run->ansi, run->ansiCount);
  if (run->ansi) seen.ansiWidths.assign(run->ansiWidths, run->ansiWidths + run->ansiCount);
  if (run->wide) seen.wideText.assign(run->wide, run->wideCount);
  seen.state = *run->textState;
  seen.face = run->logFont ? run->logFont->lfFaceName : "-";
  char face[LF_FACESIZE] = "";
  EXPECT_GT(GetTextFaceA(file->GetReferenceDc(), LF_FACESIZE, face), 0);
  seen.selected = face;
  seenRuns.push_back(seen);
  return 0;
}

TEST_F(TextPlayerTest, ATextStateChangesItsFieldsAndMakesItsFontCurrent) {
  uint32_t font = 0;
  const int result = Play([&](SpoolBuilder& b) {
    b.TextEx(Wide(u"a", {1, 2}, {0}));  // before any text state
    FontRecord record;
    record.face = "DejaVu Serif";
    font = b.Font(record);
    TextStateFields all{0xF8, font, 0x123456, 0x654321, 1250, 2};
    b.TextState(all);
    b.TextEx(Wide(u"b", {3, 4}, {0}));
    TextStateFields some{0x48, 0, 0xABCDEF, 0, 0, 1};  // text colour, then background mode
    b.TextState(some);
    b.TextEx(Ansi("c", {-5, 6}, {9}));
  });
  // The hook is set once the file is open.
  ASSERT_EQ(result, 1);
  seenRuns.clear();
  ASSERT_TRUE(player_.SetCallback(1, reinterpret_cast<VqCallbackProc>(&SeeRun), 0));
  ASSERT_EQ(player_.PlayRecords(PlayModePage, 0), 1) << player_.Joined();
  ASSERT_EQ(seenRuns.size(), 3u);

  EXPECT_EQ(seenRuns[0].face, "-") << "no font before the first text state";
  EXPECT_EQ(seenRuns[0].state.mask, 0);
  EXPECT_EQ(seenRuns[0].state.backgroundColour, 0xFFFFFFu);
  EXPECT_EQ(seenRuns[0].state.backgroundMode, 1);

  const TextState& second = seenRuns[1].state;
  EXPECT_EQ(second.mask, 0xF8);
  EXPECT_EQ(second.fontId, font);
  EXPECT_EQ(second.textColour, 0x123456u);
  EXPECT_EQ(second.backgroundColour, 0x654321u);
  EXPECT_EQ(second.codePage, 1250u) << "the record's code page overrides the font's";
  EXPECT_EQ(second.backgroundMode, 2);
  EXPECT_EQ(seenRuns[1].face, "DejaVu Serif");
  EXPECT_EQ(seenRuns[1].selected, "DejaVu Serif") << "the font is selected into the reference DC";
  EXPECT_EQ(seenRuns[1].position, 0x00040003u);
  EXPECT_EQ(seenRuns[1].wideText, u"b");
  EXPECT_FALSE(seenRuns[1].ansi);
  EXPECT_FALSE(seenRuns[1].glyphs);

  const TextState& third = seenRuns[2].state;
  EXPECT_EQ(third.mask, 0xF8);
  EXPECT_EQ(third.textColour, 0xABCDEFu);
  EXPECT_EQ(third.backgroundMode, 1);
  EXPECT_EQ(third.fontId, font) << "mask 0x48 keeps the font";
  EXPECT_EQ(third.codePage, 1250u) << "and the code page";
  EXPECT_EQ(third.backgroundColour, 0x654321u);
  EXPECT_EQ(seenRuns[2].position, 0x0006FFFBu) << "x -5 in the low word";
  EXPECT_EQ(seenRuns[2].ansiText, "c");
  EXPECT_EQ(seenRuns[2].ansiWidths, std::vector<int>{9});
  EXPECT_FALSE(seenRuns[2].wide);

  // The state does not outlive the page.
  EXPECT_EQ(player_.GetTextState().mask, 0);
  EXPECT_EQ(player_.GetCurrentFontIndex(), -1);

  // Releasing the text font gives the reference DC back its own font.
  char face[LF_FACESIZE] = "";
  player_.ReleaseTextFont();
  EXPECT_GT(GetTextFaceA(player_.GetReferenceDc(), LF_FACESIZE, face), 0);
  EXPECT_STRNE(face, "DejaVu Serif");
  player_.ReleaseTextFont();  // nothing left to release
}

TEST_F(TextPlayerTest, AFontThatIsNotThereEndsThePageAtItsTextState) {
  struct Case {
    const char* name;
    // Writes what comes before the text state and returns the font id the
    // text state names.
    std::function<uint32_t(SpoolBuilder&)> font;
    bool missing;  // reported as a font the file does not define
  };
  const Case cases[] = {
      {"an id the table does not hold", [](SpoolBuilder&) { return 7u; }, true},
      {"a stock reference", [](SpoolBuilder&) { return 0x80000004u; }, true},
      {"a direct colour", [](SpoolBuilder&) { return 0x40000004u; }, true},
      {"the offset of a record that is no font",
       [](SpoolBuilder& b) {
         const uint32_t at = static_cast<uint32_t>(b.Position());
         b.FillRect(0xF0, {0, 0, 1, 1});
         return at | 0x20000000u;
       },
       true},
      {"an offset past the end of the file", [](SpoolBuilder&) { return 0x20FFFFF0u; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    size_t stateAt = 0;
    uint32_t id = 0;
    EXPECT_EQ(Play([&](SpoolBuilder& b) {
                b.TextEx(Wide(u"x", {0, 0}, {0}));
                id = c.font(b);
                stateAt = b.Position();
                TextStateFields state;
                state.mask = 0x80;
                state.font = id;
                b.TextState(state);
                b.TextEx(Wide(u"y", {0, 0}, {0}));
              }),
              0);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "DrawTextRun 0,0 wide=0078[0]") << "what comes before is played";
    EXPECT_EQ(lines.back(), MissingFont(stateAt, id));
    for (const std::string& line : lines) EXPECT_EQ(line.find("0079"), std::string::npos) << "nothing after it";
  }
}

// --- OpTextEx ----------------------------------------------------------------------

TEST_F(TextPlayerTest, WithRespacingARunReachesDrawTextRunWhole) {
  ASSERT_EQ(Play([](SpoolBuilder& b) {
              UseFont(b);
              b.TextEx(Ansi("Hi!", {10, 20}, {5, 6, 0}));
              b.TextEx(Wide(u"\u00e9\u3042", {-3, 4}, {7, 0}));
              b.TextEx(Glyphs({36, 72}, {1, 2}, {8, 0}));
              TextRun both = Glyphs({3, 4}, {5, 6}, {1, 2});
              both.flags = 0x60;
              both.wide = u"pq";
              b.TextEx(both);
              TextRun empty;
              empty.flags = 0;
              empty.position = {9, 9};
              b.TextEx(empty);
            }),
            1);
  EXPECT_EQ(lines, (Lines{"DrawTextRun 10,20 ansi=\"Hi!\"[5,6,0]", "DrawTextRun -3,4 wide=00e9,3042[7,0]",
                          "DrawTextRun 1,2 glyphs=36,72[8,0]", "DrawTextRun 5,6 wide=0070,0071[1,2] glyphs=3,4",
                          "DrawTextRun 9,9"}));
  EXPECT_EQ(player_.unterminated, 0);
}

TEST_F(TextPlayerTest, AnAnsiTextEndsAfterItsCountWhateverTheFileHasThere) {
  ASSERT_EQ(Play([](SpoolBuilder& b) {
              // "ab", then a terminator byte that is not 0.
              b.Record(op::TextEx, {0x80, 2, 'a', 'b', 'Z', 1, 0, 2, 0, 3, 0, 0, 0});
            }),
            1);
  EXPECT_EQ(lines, Lines{"DrawTextRun 1,2 ansi=\"ab\"[3,0]"});
  EXPECT_EQ(player_.unterminated, 0);
}

TEST_F(TextPlayerTest, WithoutRespacingEachCharacterIsARunOfItsOwn) {
  struct Case {
    const char* name;
    uint8_t charSet;
    TextRun run;
    Lines expected;
  };
  const Case cases[] = {
      {"UTF-16",
       0,
       Wide(u"abc", {10, 20}, {5, 6, 0}),
       {"DrawTextRun 10,20 wide=0061[5]", "DrawTextRun 15,20 wide=0062[6]", "DrawTextRun 21,20 wide=0063[0]"}},
      {"glyph ids",
       0,
       Glyphs({7, 8, 9}, {-1, 0}, {4, -2, 1}),
       {"DrawTextRun -1,0 glyphs=7[4]", "DrawTextRun 3,0 glyphs=8[-2]", "DrawTextRun 1,0 glyphs=9[1]"}},
      {"UTF-16 with glyph ids: the characters",
       0,
       [] {
         TextRun run = Glyphs({7, 8}, {0, 0}, {3, 0});
         run.flags = 0x60;
         run.wide = u"xy";
         return run;
       }(),
       {"DrawTextRun 0,0 wide=0078[3]", "DrawTextRun 3,0 wide=0079[0]"}},
      // Lead byte 0x82 and trail byte 0xA0 are one character in code page
      // 932, then one single byte.
      {"ANSI on a double-byte font",
       kShiftJisCharset,
       Ansi("\x82\xa0"
            "A",
            {10, 0}, {8, 9, 7}),
       {"DrawTextRun 10,0 ansi=\"\x82\xa0\"[17,0]", "DrawTextRun 27,0 ansi=\"A\"[7]"}},
      {"the same bytes on a single-byte font",
       0,
       Ansi("\x82\xa0"
            "A",
            {10, 0}, {8, 9, 7}),
       {"DrawTextRun 10,0 ansi=\"\x82\"[8]", "DrawTextRun 18,0 ansi=\"\xa0\"[9]", "DrawTextRun 27,0 ansi=\"A\"[7]"}},
      {"a lead byte at the end stays single",
       kShiftJisCharset,
       Ansi("A\x82", {0, 0}, {1, 2}),
       {"DrawTextRun 0,0 ansi=\"A\"[1]", "DrawTextRun 1,0 ansi=\"\x82\"[2]"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    player_.SetRespaceText(0);
    player_.unterminated = 0;
    ASSERT_EQ(Play([&](SpoolBuilder& b) {
                UseFont(b, c.charSet);
                b.TextEx(c.run);
              }),
              1);
    // Each call after the first shows that what the call before it zeroed
    // is back.
    EXPECT_EQ(lines, c.expected);
    EXPECT_EQ(player_.unterminated, 0) << "each character is made a text of its own";
  }
}

TEST_F(TextPlayerTest, ADrawTextRunThatFailsEndsThePage) {
  player_.SetRespaceText(0);
  player_.failOn = "DrawTextRun";
  EXPECT_EQ(Play([](SpoolBuilder& b) {
              b.TextEx(Wide(u"ab", {0, 0}, {1, 0}));
              b.FillRect(0xF0, {0, 0, 1, 1});
            }),
            0);
  EXPECT_EQ(lines, Lines{"DrawTextRun 0,0 wide=0061[1]"});
}

// --- OpText ---------------------------------------------------------------------------

TEST_F(TextPlayerTest, OpTextIsDrawnAsAnsiTextInTheTextCodePage) {
  struct Case {
    const char* name;
    bool unicode;
    uint8_t charSet;
    uint32_t codePage;  // 0: the font's
    bool japaneseSystem;
    std::u16string text;
    std::vector<int16_t> advances;
    std::string expected;
  };
  const Case cases[] = {
      {"ANSI file", false, 0, 0, false, u"abc", {1, 2, 0}, "DrawTextAnsi \"abc\" at 3,4 widths=[1,2,0]"},
      {"UTF-16 in code page 1252",
       true,
       0,
       0,
       false,
       u"\u00e9\u20acx",
       {1, 2, 3},
       "DrawTextAnsi \"\xe9\x80x\" at 3,4 widths=[1,2,3]"},
      {"UTF-16 in code page 932 of the font",
       true,
       kShiftJisCharset,
       0,
       false,
       u"a\u3042b",
       {4, 5, 6},
       "DrawTextAnsi \"a\x82\xa0"
       "b\" at 3,4 widths=[4,5,0,6]"},
      // The advances stay with their characters also when the font is not
      // a double-byte one.
      {"UTF-16 in code page 932 of the text state",
       true,
       0,
       932,
       false,
       u"a\u3042b",
       {4, 5, 6},
       "DrawTextAnsi \"a\x82\xa0"
       "b\" at 3,4 widths=[4,5,0,6]"},
      {"ANSI on a double-byte font",
       false,
       kShiftJisCharset,
       0,
       false,
       u"\x82\xa0"
       "A",
       {8, 9, 7},
       "DrawTextAnsi \"\x82\xa0"
       "A\" at 3,4 widths=[17,0,7]"},
      {"a character the code page lacks", true, 0, 0, false, u"\u3042", {5}, "DrawTextAnsi \"?\" at 3,4 widths=[5]"},
      // Last: the machine stays Japanese.
      {"UTF-16 in the ANSI code page of a Japanese system",
       true,
       0,
       0,
       true,
       u"\u3042\u3044",
       {5, 6},
       "DrawTextAnsi \"\x82\xa0\x82\xa2\" at 3,4 widths=[5,0,6,0]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.japaneseSystem) UseJapaneseSystem();
    JobOptions options;
    options.versionFlags = c.unicode ? 0xC0 : 0x40;
    ASSERT_EQ(Play(
                  [&](SpoolBuilder& b) {
                    UseFont(b, c.charSet);
                    if (c.codePage) {
                      TextStateFields state;
                      state.mask = 0x10;
                      state.codePage = c.codePage;
                      b.TextState(state);
                    }
                    b.Record(op::Text, TextBody(c.unicode, c.text, {3, 4}, c.advances));
                    b.Record(op::Text, {0});  // no characters: nothing drawn
                  },
                  options),
              1);
    EXPECT_EQ(lines, Lines{c.expected});
  }
}

// --- Merging runs -----------------------------------------------------------------------

int textRecordsSeen = 0;

int CountTextRecords(CVqFile*, RecordDescriptor* record, DWORD) {
  if (record->opcode == OpTextEx) ++textRecordsSeen;
  return HookPlay;
}

class MergeTest : public TextPlayerTest {
 protected:
  // Plays with merging on and the record hook counting the OpTextEx
  // records it sees.
  int PlayMerged(const std::function<void(SpoolBuilder&)>& write, const JobOptions& options = {}) {
    size_t first = 0;
    EXPECT_TRUE(player_.Open(Put(OnePageWith(write, &first, options)).c_str(), 0, 0, nullptr)) << Reports();
    player_.SetMergeTextRuns(1);
    textRecordsSeen = 0;
    player_.SetCallback(0, reinterpret_cast<VqCallbackProc>(&CountTextRecords), 0);
    player_.log.clear();
    return PlayPage();
  }

  // Runs `check` on jobs whose long records are stored, then deflated.
  static void StoredAndDeflated(const std::function<void(const JobOptions&)>& check) {
    for (const bool compress : {false, true}) {
      SCOPED_TRACE(compress ? "deflated" : "stored");
      JobOptions options;
      options.compress = compress;
      check(options);
    }
  }

  // Long enough to be deflated when compression is on.
  const std::u16string longText = std::u16string(120, u'd');
  const std::vector<int16_t> longAdvances = std::vector<int16_t>(120, 1);
};

TEST_F(MergeTest, RunsOnOneBaselineBecomeOneAndTheJoinedRecordsAreConsumed) {
  // B is long enough to be deflated when compression is on: its end comes
  // from its stored length.
  StoredAndDeflated([&](const JobOptions& options) {
    ASSERT_EQ(PlayMerged(
                  [&](SpoolBuilder& b) {
                    b.TextEx(Wide(u"abc", {100, 50}, {10, 10, 0}));  // the last x is 120
                    b.TextEx(Wide(longText, {130, 50}, longAdvances));
                    b.TextEx(Wide(u"e", {120, 50}, {0}));  // left of the last x: a run of its own
                    b.TextEx(Wide(u"f", {300, 51}, {0}));  // another baseline
                    b.FillRect(0xF0, {0, 0, 1, 1});
                    b.TextEx(Wide(u"g", {0, 50}, {0}));
                  },
                  options),
              1);
    std::string merged = "DrawTextRun 100,50 wide=0061,0062,0063";
    for (int i = 0; i < 120; ++i) merged += ",0064";
    merged += "[10,10,10";
    for (int i = 0; i < 120; ++i) merged += ",1";
    merged += "]";
    EXPECT_EQ(lines, (Lines{merged, "DrawTextRun 120,50 wide=0065[0]", "DrawTextRun 300,51 wide=0066[0]",
                            "FillRect rop=0xf0 0,0,1,1", "DrawTextRun 0,50 wide=0067[0]"}));
    EXPECT_EQ(textRecordsSeen, 4) << "the hook never sees the joined record";
  });
}

TEST_F(MergeTest, AnImageAfterJoinedRunsFindsTheHandleAtItsBytes) {
  // No record hook: nothing places the pointer between records but the
  // reading itself, which looks ahead past the joined runs.
  const Bytes image = {0xFF, 0xD8, 0x01, 0x02, 0x03, 0xFF, 0xD9};
  for (const bool compress : {false, true}) {
    SCOPED_TRACE(compress ? "deflated" : "stored");
    JobOptions options;
    options.compress = compress;
    size_t first = 0;
    ASSERT_TRUE(player_.Open(Put(OnePageWith(
                                     [&](SpoolBuilder& b) {
                                       b.TextEx(Wide(u"ab", {0, 0}, {10, 10}));
                                       b.TextEx(Wide(u"cd", {20, 0}, {10, 10}));
                                       b.Jpeg(0xCC, {0, 0, 4, 4}, {1, 1, 5, 5}, image);
                                       b.TextEx(Wide(u"e", {0, 40}, {0}));
                                     },
                                     &first, options))
                                 .c_str(),
                             0, 0, nullptr))
        << Reports();
    player_.SetMergeTextRuns(1);
    player_.log.clear();
    player_.jpeg.clear();
    ASSERT_EQ(PlayPage(), 1) << Reports();
    EXPECT_EQ(player_.jpeg, std::vector<BYTE>(image.begin(), image.end()));
    EXPECT_EQ(lines, (Lines{"DrawTextRun 0,0 wide=0061,0062,0063,0064[10,10,10,10]", "DrawTextRun 0,40 wide=0065[0]"}));
  }
}

TEST_F(MergeTest, RunsThatWouldPassTwoHundredAndFiftyFiveCharactersStayApart) {
  ASSERT_EQ(PlayMerged([](SpoolBuilder& b) {
              b.TextEx(Ansi(std::string(200, 'x'), {0, 0}, std::vector<int16_t>(200, 1)));
              b.TextEx(Ansi(std::string(100, 'y'), {1000, 0}, std::vector<int16_t>(100, 1)));
            }),
            1);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].substr(0, 30), "DrawTextRun 1000,0 ansi=\"yyyyy");
  EXPECT_EQ(textRecordsSeen, 2);
}

TEST_F(MergeTest, ABadRecordAfterTheRunIsNotJoinedAndIsReportedWhenItsTurnComes) {
  size_t badAt = 0;
  EXPECT_EQ(PlayMerged([&](SpoolBuilder& b) {
              b.TextEx(Wide(u"a", {0, 0}, {0}));
              badAt = b.Position();
              b.Record(op::TextEx, {0x40, 9, 'b', 0});  // nine characters announced, one there
            }),
            0);
  EXPECT_EQ(lines, (Lines{"DrawTextRun 0,0 wide=0061[0]",
                          BadRecord(badAt, op::TextEx, "holds a text run that runs past the record")}));
}

// What the record hook saw of each record; with `rereadAt` set, the first
// visit of the record at that offset moves the file back to `rereadFrom`
// and asks for a reread.
struct SeenRecord {
  BYTE opcode;
  DWORD offset;
  std::vector<BYTE> body;
  bool operator==(const SeenRecord&) const = default;
};
std::vector<SeenRecord> recordsSeen;
DWORD rereadAt = 0;
DWORD rereadFrom = 0;

int KeepRecordsSeen(CVqFile* file, RecordDescriptor* record, DWORD) {
  recordsSeen.push_back(
      {record->opcode, record->headerOffset, std::vector<BYTE>(record->data, record->data + record->consumed)});
  if (rereadAt == 0 || record->headerOffset != rereadAt) return HookPlay;
  rereadAt = 0;
  return file->Seek(static_cast<LONG>(rereadFrom), FILE_BEGIN) ? HookReread : HookStop;
}

TEST_F(MergeTest, TheRecordThatEndsARunIsPlayedAsItsOwnReadGivesIt) {
  // The record that ends a run was read and inflated to be tried; playback
  // must see it exactly as a read of its own gives it, also when the hook
  // or the run's drawing sends playback back over the run.
  StoredAndDeflated([&](const JobOptions& options) {
    size_t first = 0;
    DWORD runAt = 0;
    DWORD endAt = 0;
    const std::string path = Put(OnePageWith(
        [&](SpoolBuilder& b) {
          runAt = static_cast<DWORD>(b.Position());
          b.TextEx(Wide(u"ab", {0, 0}, {10, 10}));
          b.TextEx(Wide(longText, {20, 0}, longAdvances));
          endAt = static_cast<DWORD>(b.Position());
          b.TextEx(Wide(longText, {0, 40}, longAdvances));  // another baseline: ends the run
          b.TextEx(Wide(u"e", {0, 80}, {0}));
        },
        &first, options));
    const auto play = [&](int merge, DWORD reread) {
      EXPECT_TRUE(player_.Open(path.c_str(), 0, 0, nullptr)) << Reports();
      player_.SetMergeTextRuns(merge);
      player_.SetCallback(0, reinterpret_cast<VqCallbackProc>(&KeepRecordsSeen), 0);
      recordsSeen.clear();
      rereadAt = reread;
      rereadFrom = runAt;
      player_.log.clear();
      EXPECT_EQ(PlayPage(), 1) << Reports();
      player_.Close();
      return recordsSeen;
    };
    std::vector<SeenRecord> alone = play(0, 0);
    std::erase_if(alone, [&](const SeenRecord& r) { return r.offset > runAt && r.offset < endAt; });
    EXPECT_EQ(play(1, 0), alone);
    const Lines once = lines;
    ASSERT_EQ(once.size(), 3u);

    // Back over the run once: the run and the record after it are seen again.
    const auto at = [&](DWORD offset) {
      return std::find_if(alone.begin(), alone.end(), [&](const SeenRecord& r) { return r.offset == offset; });
    };
    ASSERT_NE(at(runAt), alone.end());
    ASSERT_EQ(at(runAt) + 1, at(endAt));
    std::vector<SeenRecord> again = alone;
    again.insert(again.begin() + (at(endAt) - alone.begin()) + 1, {*at(runAt), *at(endAt)});
    EXPECT_EQ(play(1, endAt), again);
    EXPECT_EQ(lines, (Lines{once[0], once[0], once[1], once[2]}));

    // The run's drawing moves the file back to the run: the record after
    // it is not where playback reads next.
    player_.seekAfterDraw = runAt;
    std::vector<SeenRecord> drawnTwice = alone;
    drawnTwice.insert(drawnTwice.begin() + (at(runAt) - alone.begin()) + 1, *at(runAt));
    EXPECT_EQ(play(1, 0), drawnTwice);
    EXPECT_EQ(lines, (Lines{once[0], once[0], once[1], once[2]}));
  });
}

// --- Records that cannot be played ------------------------------------------------------

TEST_F(TextPlayerTest, ARecordThatDoesNotHoldItsRunIsReportedAndEndsThePage) {
  struct Case {
    const char* name;
    uint8_t opcode;
    Bytes body;
    std::string what;
  };
  const Case cases[] = {
      {"a run longer than its record",
       op::TextEx,
       {0x40, 5, 'a', 0, 'b', 0, 0, 0, 1, 0, 2, 0, 0, 0, 0, 0},
       "holds a text run that runs past the record"},
      {"advances cut off",
       op::TextEx,
       {0x80, 2, 'a', 'b', 0, 1, 0, 2, 0, 5, 0},
       "holds a text run that runs past the record"},
      {"glyph ids without a position", op::TextEx, {0x20, 2, 1, 0, 2, 0}, "holds a text run that runs past the record"},
      {"no flags", op::TextEx, {}, "holds a text run that runs past the record"},
      {"an OpText longer than its record",
       op::Text,
       {3, 'a', 0, 'b', 0, 0, 0, 1, 0, 1, 0},
       "holds a text run that runs past the record"},
      {"an empty OpText", op::Text, {}, "is empty"},
      {"a text state without its font id", op::TextState, {0x80, 1, 2}, "is too short for its text state"},
      {"a text state without its background mode",
       op::TextState,
       {0x48, 1, 2, 3, 4},
       "is too short for its text state"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    size_t badAt = 0;
    EXPECT_EQ(Play([&](SpoolBuilder& b) {
                b.TextEx(Wide(u"ok", {0, 0}, {1, 0}));
                badAt = b.Position();
                b.Record(c.opcode, c.body);
                b.FillRect(0xF0, {0, 0, 1, 1});
              }),
              0);
    EXPECT_EQ(lines, (Lines{"DrawTextRun 0,0 wide=006f,006b[1,0]", BadRecord(badAt, c.opcode, c.what)}));
  }
}

}  // namespace
}  // namespace vqxtest
