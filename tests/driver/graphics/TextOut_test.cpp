// Text printed through a printer DC of the GDI stand-in on the virtual
// printer: the records the driver writes (fonts, embedded font files, text
// state and runs), checked against the format, and the page the reader
// plays from them compared with the same text drawn on a memory DC.
#include "driver/graphics/TextOut.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/ddi/internal/engine_string.h"
#include "platform/ddi/printer_dc.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/font.h"
#include "platform/gdi/font_resources.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/text_out.h"
#include "platform/kernel/files.h"
#include "testing/FontFiles.h"
#include "tests/driver/driver_fixture.h"
#include "tests/platform/gdi/canvas.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr const char16_t* kPrinter = vqxtest::kVirtualPrinter;
constexpr char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// One record of the job file. The offset is its position in the stream, which the tests compare
// with the ids that fonts are named by, and the body is held inflated, so checks never see
// compression.
struct Record {
  uint8_t opcode;
  uint32_t offset;
  Bytes body;
};

// Copies instead of casting because fields sit at odd offsets, such as 1, 5 and 9 in a text state.
// There is no bounds check, so check the body's size or mask first.
uint32_t Dword(const Bytes& body, size_t at) {
  uint32_t value = 0;
  std::memcpy(&value, body.data() + at, sizeof value);
  return value;
}
// Signed, because the step from one glyph to the next may be negative.
int16_t Int16(const Bytes& body, size_t at) {
  int16_t value = 0;
  std::memcpy(&value, body.data() + at, sizeof value);
  return value;
}

Bytes ReadHostFile(const std::string& path) { return fixtures::ReadHostFontFile(path); }
using fixtures::WithFsType;

// A collection of one face: a "ttcf" header before the font, whose table
// offsets move by the header's size.
Bytes AsCollection(const Bytes& font) {
  // The tag, version, face count and one face offset take 4 bytes each, 16 in all. The last byte
  // of the header is therefore also the offset at which the only face starts.
  constexpr uint32_t kHeader = 16;
  Bytes out = {'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, kHeader};
  Bytes moved = font;
  const uint16_t tables = static_cast<uint16_t>(font[4] << 8 | font[5]);
  // The font's table directory starts at byte 12 with 16 bytes per entry, and bytes 8 to 11 of an
  // entry hold the table's offset, high byte first. A collection counts these offsets from the
  // start of the whole file, so each grows by 16: 0x011C becomes 0x012C. Without this the tables
  // would be looked up 16 bytes too early.
  for (uint16_t i = 0; i < tables; ++i) {
    uint8_t* entry = moved.data() + 12 + 16 * i;
    uint32_t offset = uint32_t{entry[8]} << 24 | uint32_t{entry[9]} << 16 | uint32_t{entry[10]} << 8 | entry[11];
    offset += kHeader;
    for (int b = 0; b < 4; ++b) entry[8 + b] = static_cast<uint8_t>(offset >> (24 - 8 * b));
  }
  out.insert(out.end(), moved.begin(), moved.end());
  return out;
}

// Installs the virtual printer for each test and offers helpers in two groups: AddFont,
// OpenDocument and Font prepare the printing, while Records, Only, Opcodes, RunXs and RunText take
// the finished job file apart. The usual order is to open a document, draw, end the document and
// only then read the records.
class TextOutTest : public vqxtest::DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    InstallVirtualPrinter();
  }
  void TearDown() override {
    // The batch size is set through a static call and not on a DC, so it is put back here even
    // when a test stops at a failed assertion.
    platform::ddi::EngineString::SetEnumBatch(0);
    // The result is ignored on purpose, since a test may already have removed its font itself, as
    // the embedding test does.
    for (const std::string& path : fonts_) RemoveFontResourceA(path.c_str());
    DriverTest::TearDown();
  }

  // Writes the bytes to the host file behind a C:\Fonts path and registers the font under that
  // path. A failed ASSERT leaves only this helper, so the calling test runs on.
  void AddFont(const Bytes& bytes, const std::string& name) {
    (void)CreateDirectoryA("C:\\Fonts", nullptr);
    const std::string path = "C:\\Fonts\\" + name;
    std::ofstream out(HostPath(path), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closed before the registration so that no bytes are still in the stream's buffer when the
    // font file is read.
    out.close();
    ASSERT_GT(AddFontResourceA(path.c_str()), 0) << name;
    fonts_.push_back(path);
  }

  // Returns a DC with the document started but no page open; the caller starts and ends the pages,
  // ends the document and deletes the DC. The checks are EXPECTs because an ASSERT cannot be used
  // in a function that returns a value.
  HDC OpenDocument() {
    HDC dc = CreateDCW(u"WINSPOOL", kPrinter, nullptr, nullptr);
    EXPECT_NE(dc, nullptr) << GetLastError();
    DOCINFOW info{sizeof(DOCINFOW), u"Letter", nullptr, nullptr, 0};
    EXPECT_GT(StartDocW(dc, &info), 0) << GetLastError();
    return dc;
  }
  // A negative height asks for the em size and not the cell height. The other fields stay zero,
  // and the face, copied with its terminator, must fit the 32 characters of lfFaceName. The caller
  // deletes the font.
  static HFONT Font(LONG height, const char16_t* face = u"DejaVu Sans") {
    LOGFONTW font{};
    font.lfHeight = height;
    std::memcpy(font.lfFaceName, face, (std::char_traits<char16_t>::length(face) + 1) * sizeof(char16_t));
    return CreateFontIndirectW(&font);
  }

  // The records of the job file, compressed bodies inflated.
  std::vector<Record> Records() {
    // Reads the whole file on each call, so a test that prints several documents removes the job
    // file between them to see only the newest one.
    const Bytes file = Contents(JobPath());
    bool ended = false;
    std::vector<Record> out;
    for (const vqxtest::ListedRecord& listed : vqxtest::ListRecords(file, &ended)) {
      Record record{listed.opcode, listed.offset, {}};
      const uint8_t* body = file.data() + listed.bodyOffset;
      // Only a record with size code 255 can be compressed here; other bodies are copied as they
      // are. Window bits of -15 tell zlib to expect raw deflate data without its header and
      // checksum.
      if (listed.sizeCode == 255 && listed.codec == kCodecRawDeflate) {
        bool done = false;
        record.body = vqxtest::ZlibInflate(body, listed.length, -15, &done);
      } else {
        record.body.assign(body, body + listed.length);
      }
      out.push_back(std::move(record));
    }
    EXPECT_TRUE(ended);
    return out;
  }
  // Keeps the records in stream order, whatever the order of the opcodes asked for, so the result
  // can be used to check which record comes first.
  static std::vector<Record> Only(const std::vector<Record>& records, std::initializer_list<uint8_t> opcodes) {
    std::vector<Record> out;
    for (const Record& record : records) {
      for (uint8_t opcode : opcodes) {
        if (record.opcode == opcode) out.push_back(record);
      }
    }
    return out;
  }
  static std::vector<uint8_t> Opcodes(const std::vector<Record>& records) {
    std::vector<uint8_t> out;
    for (const Record& record : records) out.push_back(record.opcode);
    return out;
  }
  // The x positions of an OpTextEx of UTF-16 characters.
  static std::vector<int> RunXs(const Record& run) {
    const uint8_t count = run.body[1];
    // Byte 1 is the glyph count and the characters follow from byte 2. For five glyphs they end at
    // byte 11, the first x is at byte 14 and the steps start at byte 18.
    size_t at = 2 + 2 * count + 2;
    int x = Int16(run.body, at);
    std::vector<int> xs = {x};
    // Each step is relative to the glyph before, so x is a running sum: a start of 50 with steps
    // of 30 and 31 gives 50, 80 and 111.
    for (int i = 1; i < count; ++i) xs.push_back(x += Int16(run.body, at + 4 + 2 * (i - 1)));
    return xs;
  }
  static std::u16string RunText(const Record& run) {
    // The string gets its length from the count byte first, because the copy writes straight into
    // its storage.
    std::u16string text(run.body[1], u'\0');
    std::memcpy(text.data(), run.body.data() + 2, text.size() * 2);
    return text;
  }

 private:
  std::vector<std::string> fonts_;
};

// Prints two pages and then a second document on the same DC with the same font selected. The
// second page must repeat the state but not the font, and the second document must repeat both.
TEST_F(TextOutTest, AFontIsWrittenOncePerDocumentAndTheTextStateOncePerPage) {
  HDC dc = OpenDocument();
  HFONT font = Font(-40);
  SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0x20, 0x40, 0x60));
  ASSERT_GT(StartPage(dc), 0);
  EXPECT_TRUE(TextOutW(dc, 100, 200, u"Hello", 5));
  EXPECT_TRUE(TextOutW(dc, 100, 300, u"World", 5));
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(StartPage(dc), 0);
  EXPECT_TRUE(TextOutW(dc, 100, 200, u"Again", 5));
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0) << GetLastError();

  const std::vector<Record> records = Records();
  // OpEmbeddedFont is in the filter although none is expected: one in the file would break the
  // list below. The later indexes rely on that list: 1 is the font, 2 and 6 the states, 3 and 7
  // the runs.
  const std::vector<Record> text = Only(records, {OpStartPage, OpEmbeddedFont, OpFont, OpTextState, OpTextEx});
  EXPECT_EQ(Opcodes(text), (std::vector<uint8_t>{OpStartPage, OpFont, OpTextState, OpTextEx, OpTextEx, OpStartPage,
                                                 OpTextState, OpTextEx}));
  // OpFont: named by its stream offset, DejaVu Sans as an installable
  // TrueType font that is not embedded.
  const Record& fontRecord = text[1];
  ASSERT_EQ(fontRecord.body.size(), sizeof(FontRecordBody));
  FontRecordBody body;
  std::memcpy(&body, fontRecord.body.data(), sizeof body);
  EXPECT_EQ(body.id, fontRecord.offset | kObjectIdIsOffset);
  EXPECT_EQ(std::u16string(body.logFont.lfFaceName), u"DejaVu Sans");
  // The name has 11 characters, so its terminator is at bytes 22 and 23. Byte 30 lies in the
  // unused rest of the field, which must hold filler and not zeros.
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(body.logFont.lfFaceName)[30], 0xFF) << "behind the terminator";
  EXPECT_EQ(body.logFont.lfWeight, 400);
  // Font leaves lfCharSet at 0, which is ANSI_CHARSET, so the 1 comes from the driver and not from
  // the request.
  EXPECT_EQ(body.logFont.lfCharSet, 1) << "ANSI is written as 1";
  EXPECT_EQ(body.logFont.lfOutPrecision, 7);
  EXPECT_EQ(body.logFont.lfClipPrecision, 0x20);
  EXPECT_EQ(body.logFont.lfQuality, 2);
  EXPECT_EQ(body.emVector.x, 0);
  // The font was asked for with an em of 40 and y grows downwards, hence -40; the tolerance of 1
  // leaves room for rounding.
  EXPECT_NEAR(body.emVector.y, -40, 1) << "the em points up the page";
  EXPECT_GT(body.widthVector.x, 10);

  // The whole state on each page, naming the font.
  for (const Record* state : {&text[2], &text[6]}) {
    ASSERT_EQ(state->body.size(), 18u);
    // Five mask bits stand for five fields: font, text colour, background colour and code page of
    // 4 bytes each, and the background mode of 1. With the mask byte that makes the 18 bytes
    // checked above.
    EXPECT_EQ(state->body[0], 0xF8);
    EXPECT_EQ(Dword(state->body, 1), body.id);
    EXPECT_EQ(Dword(state->body, 5), RGB(0x20, 0x40, 0x60));
    EXPECT_EQ(Dword(state->body, 9), 0xFFFFFFu);
    EXPECT_NE(Dword(state->body, 13), 0u) << "code page";
    EXPECT_EQ(state->body[17], 1) << "transparent";
  }
  const Record& hello = text[3];
  EXPECT_EQ(hello.body[0], 0x40);
  EXPECT_EQ(RunText(hello), u"Hello");
  EXPECT_EQ(hello.body.size(), TextRecordSize(0x40, 0, 5));
  EXPECT_EQ(Int16(hello.body, hello.body.size() - 2), 0);
  const std::vector<int> xs = RunXs(hello);
  EXPECT_EQ(xs.front(), 100);
  for (size_t i = 1; i < xs.size(); ++i) EXPECT_GT(xs[i], xs[i - 1]);
  EXPECT_EQ(RunText(text[7]), u"Again");

  // The next document writes the font again.
  (void)std::remove(HostPath(JobPath()).c_str());
  // The job file of the first document is gone by now, so the records read below belong to this
  // one alone.
  DOCINFOW info{sizeof(DOCINFOW), u"Second", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(dc, &info), 0);
  ASSERT_GT(StartPage(dc), 0);
  EXPECT_TRUE(TextOutW(dc, 100, 200, u"Once more", 9));
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  EXPECT_EQ(Opcodes(Only(Records(), {OpFont, OpTextState, OpTextEx})),
            (std::vector<uint8_t>{OpFont, OpTextState, OpTextEx}));
  EXPECT_TRUE(DeleteDC(dc));
  DeleteObject(font);
}

// Long runs are split into records of at most 255 glyphs, nothing lost;
// glyphs that do not run left to right on one baseline go one a record.
TEST_F(TextOutTest, RunsAreSplitAtTheRecordLimitAndGlyphsOutOfOrderGoOneARecord) {
  HDC dc = OpenDocument();
  HFONT font = Font(-10);
  SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  ASSERT_GT(StartPage(dc), 0);
  std::u16string longText;
  for (int i = 0; i < 300; ++i) longText += static_cast<char16_t>(u'a' + i % 26);
  EXPECT_TRUE(TextOutW(dc, 10, 100, longText.c_str(), static_cast<int>(longText.size())));
  // From x 10 the steps of 40 and -20 put the glyphs at 10, 50 and 30. The third goes back to the
  // left, and the last value only moves the position after the text.
  const INT backwards[] = {40, -20, 40};
  EXPECT_TRUE(ExtTextOutW(dc, 10, 400, 0, nullptr, u"xyz", 3, backwards));
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  const std::vector<Record> runs = Only(Records(), {OpTextEx});
  // Two records for the 300 letters, 255 and 45, and one for each of the three glyphs that run
  // backwards.
  ASSERT_EQ(runs.size(), 5u);
  EXPECT_EQ(RunText(runs[0]) + RunText(runs[1]), longText);
  EXPECT_EQ(runs[0].body[1], 255);
  EXPECT_GT(RunXs(runs[1]).front(), RunXs(runs[0]).back()) << "the second part starts at its own position";
  EXPECT_EQ(RunText(runs[2]), u"x");
  EXPECT_EQ(RunXs(runs[2]), std::vector<int>{10});
  EXPECT_EQ(RunXs(runs[3]), std::vector<int>{50});
  EXPECT_EQ(RunXs(runs[4]), std::vector<int>{30});
  EXPECT_TRUE(DeleteDC(dc));
  DeleteObject(font);
}

// Prints the same five glyphs with batch sizes 0 and 2 and compares the record bodies byte for
// byte. Five is not a multiple of two, so the last batch is a partial one.
TEST_F(TextOutTest, BatchedGlyphPositionsGiveTheSameRecordsAsAPositionArray) {
  std::vector<Bytes> runs;
  for (ULONG batch : {0u, 2u}) {
    platform::ddi::EngineString::SetEnumBatch(batch);
    HDC dc = OpenDocument();
    HFONT font = Font(-30);
    SelectObject(dc, font);
    ASSERT_GT(StartPage(dc), 0);
    const INT dx[] = {30, 31, 32, 33, 34};
    EXPECT_TRUE(ExtTextOutW(dc, 50, 60, 0, nullptr, u"abcde", 5, dx));
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    EXPECT_TRUE(DeleteDC(dc));
    DeleteObject(font);
    const std::vector<Record> text = Only(Records(), {OpTextEx});
    ASSERT_EQ(text.size(), 1u);
    runs.push_back(text[0].body);
    (void)std::remove(HostPath(JobPath()).c_str());
  }
  EXPECT_EQ(runs[0], runs[1]);
}

// Colour adjustments: near-black text is black and its black background
// white; near-white text is white; white text on black stays visible.
TEST_F(TextOutTest, TextColoursAreAdjustedAsTheStateIsWritten) {
  struct Case {
    COLORREF text, back;
    DWORD wantText, wantBack;
  };
  // The cases sit on both sides of the limits. A text of (9, 0, 9) becomes black while (10, 5, 5)
  // is kept, and a black background turns white only under text that itself became black.
  const Case cases[] = {
      {RGB(5, 5, 5), RGB(0, 0, 0), 0, 0xFFFFFF},       {RGB(9, 0, 9), RGB(10, 20, 30), 0, RGB(10, 20, 30)},
      {RGB(248, 248, 248), RGB(0, 0, 0), 0xFFFFFF, 0}, {RGB(255, 255, 255), RGB(0, 0, 0), 0xFFFFFF, 0},
      {RGB(10, 5, 5), RGB(0, 0, 0), RGB(10, 5, 5), 0},
  };
  HDC dc = OpenDocument();
  HFONT font = Font(-30);
  SelectObject(dc, font);
  SetBkMode(dc, OPAQUE);
  ASSERT_GT(StartPage(dc), 0);
  for (const Case& c : cases) {
    SetTextColor(dc, c.text);
    SetBkColor(dc, c.back);
    EXPECT_TRUE(TextOutW(dc, 50, 60, u"ab", 2));
    // A different colour between the cases, so that each writes its colours.
    SetTextColor(dc, RGB(1, 2, 200));
    SetBkColor(dc, RGB(3, 4, 100));
    EXPECT_TRUE(TextOutW(dc, 50, 60, u"ab", 2));
  }
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  EXPECT_TRUE(DeleteDC(dc));
  DeleteObject(font);
  const std::vector<Record> states = Only(Records(), {OpTextState});
  // Two states per case, the case's own and the one of the colours in between, so the cases are at
  // the even indexes.
  ASSERT_EQ(states.size(), 2 * std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Bytes& body = states[2 * i].body;
    ASSERT_TRUE(body[0] & 0x40);
    // Fields in mask order: the font (first record only), then the colours.
    const size_t at = 1 + ((body[0] & 0x80) ? 4 : 0);
    EXPECT_EQ(Dword(body, at), cases[i].wantText) << i;
    // The background follows the text colour directly only if its mask bit is set, so the bit is
    // checked before the read 4 bytes further on.
    ASSERT_TRUE(body[0] & 0x20) << i;
    EXPECT_EQ(Dword(body, at + 4), cases[i].wantBack) << i;
  }
}

// Fonts whose file may be embedded go into the document once, before the
// font record that names them; an installable font and a collection keep
// their face names.
TEST_F(TextOutTest, EmbeddableFontFilesGoIntoTheDocumentOnceBeforeTheirFontRecords) {
  const Bytes dejaVu = ReadHostFile(kDejaVu);
  ASSERT_GT(dejaVu.size(), 1000u);
  struct Case {
    const char* name;
    Bytes file;
    bool embedded;
    bool named;  // the font record names the embedded file
  };
  // The values are the embedding rights in a font's OS/2 table: 8 allows editable embedding, 4
  // preview and print, and 2 restricts it. The collection has the rights of the first case, so
  // only its file form can explain a different font record.
  const Case cases[] = {
      {"editable.ttf", WithFsType(dejaVu, 0x0008), true, true},
      {"readonly.ttf", WithFsType(dejaVu, 0x0004), true, true},
      {"restricted.ttf", WithFsType(dejaVu, 0x0002), false, false},
      {"collection.ttc", AsCollection(WithFsType(dejaVu, 0x0008)), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AddFont(c.file, c.name);
    HDC dc = OpenDocument();
    HFONT font = Font(-30);
    SelectObject(dc, font);
    // Two pages with text, since a single page could not show that the file is written only once.
    for (int page = 0; page < 2; ++page) {
      ASSERT_GT(StartPage(dc), 0);
      EXPECT_TRUE(TextOutW(dc, 50, 60, u"ab", 2));
      ASSERT_GT(EndPage(dc), 0);
    }
    ASSERT_GT(EndDoc(dc), 0) << GetLastError();
    EXPECT_TRUE(DeleteDC(dc));
    DeleteObject(font);
    // All the cases have the same face name, so each file is removed before the next is added;
    // otherwise the next document could be printed with an earlier file.
    RemoveFontResourceA(("C:\\Fonts\\" + std::string(c.name)).c_str());

    const std::vector<Record> fonts = Only(Records(), {OpEmbeddedFont, OpFont});
    (void)std::remove(HostPath(JobPath()).c_str());
    ASSERT_EQ(fonts.size(), c.embedded ? 2u : 1u) << "once in the document";
    const Record& fontRecord = fonts.back();
    FontRecordBody body;
    std::memcpy(&body, fontRecord.body.data(), sizeof body);
    EXPECT_EQ(body.logFont.lfClipPrecision, c.embedded ? 0x80 : 0x20);
    if (!c.embedded) continue;
    // Taking the file from the front and the font record from the back also checks their order, as
    // the filter keeps the stream's.
    const Record& file = fonts.front();
    ASSERT_EQ(file.opcode, OpEmbeddedFont);
    const uint32_t id = Dword(file.body, 0);
    EXPECT_EQ(id, file.offset | kObjectIdIsOffset);
    // An ASSERT, because the comparison below reads that many bytes from the body without a check
    // of its own. The body is the id, the size and then the file from byte 8.
    ASSERT_EQ(Dword(file.body, 4), c.file.size());
    EXPECT_TRUE(std::equal(c.file.begin(), c.file.end(), file.body.begin() + 8));
    const auto* face = reinterpret_cast<const uint8_t*>(body.logFont.lfFaceName);
    if (c.named) {
      // The face name starts 28 bytes into the LOGFONTW, which follows the record's 4-byte id. The
      // embedded file's id takes the first two characters of the name, then come a zero character
      // and the character 1.
      EXPECT_EQ(Dword(fontRecord.body, 4 + 28), id);
      EXPECT_EQ(face[4] | face[5], 0);
      EXPECT_EQ(face[6], 1);
      EXPECT_EQ(face[7], 0);
    } else {
      EXPECT_EQ(std::u16string(body.logFont.lfFaceName), u"DejaVu Sans");
    }
  }
}

// The cell is much larger than two letters, so the text's own background could not cover it and
// the driver has to write a separate fill.
TEST_F(TextOutTest, AnOpaqueRectangleBeyondTheTextIsFilled) {
  HDC dc = OpenDocument();
  HFONT font = Font(-30);
  SelectObject(dc, font);
  ASSERT_GT(StartPage(dc), 0);
  SetBkColor(dc, RGB(0, 200, 0));
  const RECT cell = {20, 20, 600, 200};
  EXPECT_TRUE(ExtTextOutW(dc, 50, 60, ETO_OPAQUE, &cell, u"ab", 2, nullptr));
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  EXPECT_TRUE(DeleteDC(dc));
  DeleteObject(font);
  const std::vector<Record> records = Only(Records(), {OpDrawState, OpFillRect, OpTextEx});
  // The order matters: the colour must be set before the fill uses it, and a fill after the text
  // would paint over the letters.
  ASSERT_EQ(Opcodes(records), (std::vector<uint8_t>{OpDrawState, OpFillRect, OpTextEx}));
  EXPECT_EQ(Dword(records[0].body, 2), 0x40000000u | RGB(0, 200, 0));
  const SRect want = {20, 20, 600, 200};
  EXPECT_EQ(std::memcmp(records[1].body.data() + 1, &want, sizeof want), 0);
}

// The page the reader plays matches the same drawing on a memory DC.
TEST_F(TextOutTest, TheReaderDrawsThePrintedTextLikeAMemoryDc) {
  constexpr int kWidth = 2400, kHeight = 700;
  // One function draws on both DCs, so a difference in the result comes from the way through the
  // job file and not from the calls. The old font is selected again before the deletion, as a font
  // must not be deleted while a DC holds it.
  auto draw = [](HDC dc) {
    HFONT font = Font(-60);
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 160));
    EXPECT_TRUE(TextOutW(dc, 100, 100, u"The quick brown fox jumps", 25));
    SetTextColor(dc, RGB(0, 0, 0));
    EXPECT_TRUE(TextOutW(dc, 100, 300, u"over the lazy dog 0123456789", 28));
    const INT dx[] = {70, 70, 70, 70, 70};
    EXPECT_TRUE(ExtTextOutW(dc, 100, 500, 0, nullptr, u"WIDE!", 5, dx));
    SelectObject(dc, old);
    DeleteObject(font);
  };
  HDC printer = OpenDocument();
  ASSERT_GT(StartPage(printer), 0);
  draw(printer);
  ASSERT_GT(EndPage(printer), 0);
  ASSERT_GT(EndDoc(printer), 0);
  EXPECT_TRUE(DeleteDC(printer));

  // The page's printable area starts a quarter inch in: the reference is
  // drawn with the same offset on a canvas of the paper's size.
  vqxtest::Canvas played(2550, 3300), direct(2550, 3300);
  ASSERT_TRUE(Reader().DrawPage(JobPath(), 0, played.dc(), RECT{0, 0, 2550, 3300}));
  // The canvas is 8.5 by 11 inches at 300 pixels per inch, so a quarter inch is 75 pixels.
  SetViewportOrgEx(direct.dc(), 75, 75, nullptr);
  draw(direct.dc());
  SetViewportOrgEx(direct.dc(), 0, 0, nullptr);  // pixels are read in device coordinates
  played.Picture("driver_text_played");
  direct.Picture("driver_text_direct");
  int differing = 0, inked = 0;
  // Compares only the part of the page that holds the three lines of text, moved by the same 75
  // pixels.
  for (int y = 75; y < 75 + kHeight; ++y) {
    for (int x = 75; x < 75 + kWidth; ++x) {
      const COLORREF a = played.Pixel(x, y), b = direct.Pixel(x, y);
      if (b != RGB(255, 255, 255)) ++inked;
      const int d = std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
                    std::abs(GetBValue(a) - GetBValue(b));
      // The differences of the three channels are added up, and a sum of up to 48 is let through
      // so that slightly different edge shades do not count.
      if (d > 48) ++differing;
    }
  }
  // Guards against a comparison of two empty pages, which would show no difference at all.
  EXPECT_GT(inked, 5000) << "the reference has text";
  // At most 2 percent may differ, 33,600 of the 1,680,000 pixels compared.
  EXPECT_LE(differing, kWidth * kHeight / 50) << differing << " pixels differ";
}

}  // namespace
