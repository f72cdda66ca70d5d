// The document and its pages as the spool-file object answers for them:
// the TOC accessors, the page DEVMODE of a page start, the string records,
// the string table, the application data, face names and the RLE
// expansion of DIB bits.
#include "reader/file/CVqFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "formats/spool/ImageRecords.h"
#include "platform/kernel/files.h"
#include "testing/SpoolBuilder.h"
#include "tests/reader/vqfile_fixture.h"

using namespace fixtures;

namespace vqxtest {
namespace {

// Compares all four sides at once. A failing EXPECT_TRUE on it does not print the sides, so add
// them to the message when looking for a mismatch.
bool RectIs(const RECT& r, LONG left, LONG top, LONG right, LONG bottom) {
  return r.left == left && r.top == top && r.right == right && r.bottom == bottom;
}

TEST_F(VqFileTest, PagesAreAnsweredFromTheToc) {
  SpoolBuilder builder;
  builder.StartDoc();
  PageSetup letter;
  builder.StartPage(letter);
  builder.EndPage(Rect16{100, 120, 900, 800});
  // The second page differs from the first in every value the accessors give: paper, orientation,
  // size, page rectangle and flags. An accessor that mixed up the pages would show.
  PageSetup a4;
  a4.paperId = 9;
  a4.orientation = 2;
  a4.paperWidth = 3508;
  a4.paperLength = 2480;
  a4.pageRect = Rect16{60, 60, 3448, 2420};
  // This flag is what makes IsDeletedPage answer TRUE for the page; its sizes and content can
  // still be read.
  a4.flags = 0x02;
  builder.StartPage(a4);
  builder.EndPage(Rect16{0, 0, 10, 10});
  builder.BlankPage(letter);
  builder.EndDoc();
  // Written into the table of contents directly, and before Finish, which produces the bytes of
  // the file.
  builder.Toc().embeddedFonts = 2;
  CVqFile file(FALSE, FALSE);
  ASSERT_TRUE(file.Open(Put(builder.Finish()).c_str(), 0, 0, nullptr)) << Reports();

  // Argument 1 counts all three pages, while 0 leaves one of them out.
  EXPECT_EQ(file.GetNumPages(1), 3);
  EXPECT_EQ(file.GetNumPages(0), 2);
  // Starts with odd values, so a getter that wrote nothing would be noticed.
  RECT rect{1, 2, 3, 4};
  file.GetPageRect(0, &rect);
  EXPECT_TRUE(RectIs(rect, 50, 50, 2500, 3250));
  file.GetPaperRect(1, &rect);
  EXPECT_TRUE(RectIs(rect, 0, 0, 3508, 2480));
  file.GetPageContent(0, &rect);
  EXPECT_TRUE(RectIs(rect, 100, 120, 900, 800));
  EXPECT_EQ(file.GetOrientation(1), 2);
  EXPECT_EQ(file.GetPageFlags(1), 0x02);
  short id = 0;
  int size[2] = {};
  file.GetPaperSize(1, &id, size);
  EXPECT_EQ(id, 9);
  EXPECT_EQ(size[0], 3508);
  EXPECT_EQ(size[1], 2480);
  // The index is an orientation, 1 for portrait and 2 for landscape, not a page. The blank page
  // does not widen the portrait result, and the deleted page still counts for landscape.
  file.GetDocContent(1, &rect);
  EXPECT_TRUE(RectIs(rect, 100, 120, 900, 800)) << "the portrait page";
  file.GetDocContent(2, &rect);
  EXPECT_TRUE(RectIs(rect, 0, 0, 10, 10)) << "the landscape page";
  EXPECT_FALSE(file.IsBlankPage(0));
  EXPECT_TRUE(file.IsBlankPage(2));
  EXPECT_TRUE(file.IsDeletedPage(1));
  EXPECT_FALSE(file.IsDeletedPage(0));
  EXPECT_FALSE(file.IsFileDeleted());
  EXPECT_EQ(file.GetNumEmbeddedFonts(), 2u);

  // Out of range, and a page index that is negative: the neutral values.
  for (int page : {3, -1, 1000000}) {
    // GetPageRect is the exception among these getters: for a page that does not exist it leaves
    // the caller's rectangle alone, while the others write their neutral values. A caller has to
    // initialise the rectangle itself.
    RECT untouched{1, 2, 3, 4};
    file.GetPageRect(page, &untouched);
    EXPECT_TRUE(RectIs(untouched, 1, 2, 3, 4));
    file.GetPaperRect(page, &rect);
    EXPECT_TRUE(RectIs(rect, 0, 0, 0, 0));
    file.GetPageContent(page, &rect);
    EXPECT_TRUE(RectIs(rect, 0, 0, 0, 0));
    EXPECT_EQ(file.GetOrientation(page), 1);
    EXPECT_EQ(file.GetPageFlags(page), 0);
    file.GetPaperSize(page, &id, size);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(size[0] + size[1], 0);
    // A page that does not exist counts as blank but not as deleted.
    EXPECT_TRUE(file.IsBlankPage(page));
    EXPECT_FALSE(file.IsDeletedPage(page));
  }
  // Just below and just above the two valid orientations.
  for (int index : {0, 3}) {
    file.GetDocContent(index, &rect);
    EXPECT_TRUE(RectIs(rect, 0, 0, 0, 0)) << index;
  }
  // A closed object can still be asked and answers like an empty document.
  file.Close();
  EXPECT_EQ(file.GetNumPages(1), 0);
  EXPECT_EQ(file.GetResolution(), 0);
  EXPECT_FALSE(file.IsFileDeleted());
  EXPECT_EQ(file.GetNumEmbeddedFonts(), 0u);
}

TEST_F(VqFileTest, APageStartSetsThePaperOfThePageDevMode) {
  SpoolBuilder builder;
  builder.StartDoc();
  // The first page has a paper with sizes of its own and the second a standard one, so the second
  // must also undo what the first set.
  PageSetup custom;
  custom.paperId = 300;
  custom.paperWidth = 1234;
  custom.paperLength = 2345;
  builder.StartPage(custom);
  builder.EndPage();
  PageSetup a4;
  a4.paperId = 9;
  a4.orientation = 2;
  builder.StartPage(a4);
  builder.EndPage();
  builder.EndDoc();
  CLoggingFile file;
  ASSERT_TRUE(file.Open(Put(builder.Finish()).c_str(), 0, 0, nullptr));
  // Open plays the trailer by itself and logs it. The log is emptied so that the last check sees
  // page records only.
  EXPECT_EQ(file.log, std::vector<std::string>{"EndTrailer"});
  file.log.clear();

  ASSERT_TRUE(file.PlayRecords(PlayModePage, 0)) << Reports();
  // A reference to the DEVMODE inside the file object, so after the next PlayRecords it shows the
  // new page without being fetched again.
  const XDM& page = file.GetPageDevMode();
  EXPECT_EQ(page.dm.dmPaperSize, 300);
  EXPECT_EQ(page.dm.dmPaperWidth, 1234);
  EXPECT_EQ(page.dm.dmPaperLength, 2345);
  EXPECT_EQ(page.dm.dmFields & (DM_PAPERWIDTH | DM_PAPERLENGTH), DWORD{DM_PAPERWIDTH | DM_PAPERLENGTH});
  // This 300 is the resolution and only happens to equal the paper id above.
  EXPECT_EQ(page.priv.Resolution, 300) << "custom sizes are dots at the document's resolution";
  EXPECT_EQ(file.GetCurrentPageEntry().paperWidth, 1234);

  ASSERT_TRUE(file.PlayRecords(PlayModePage, 1));
  EXPECT_EQ(page.dm.dmPaperSize, 9);
  EXPECT_EQ(page.dm.dmOrientation, 2);
  // The second page gives no width, and the 1234 of the first must not linger; the field bits for
  // width and length are cleared with it.
  EXPECT_EQ(page.dm.dmPaperWidth, 0);
  EXPECT_EQ(page.dm.dmFields & (DM_PAPERWIDTH | DM_PAPERLENGTH), 0u);
  EXPECT_STREQ(reinterpret_cast<const char*>(page.dm.dmFormName), "A4") << "a standard paper gets its form name";
  // Each call plays just the page asked for, from its start to its end.
  EXPECT_EQ(file.log, (std::vector<std::string>{"StartPage 0 0,0", "EndPage", "StartPage 1 0,0", "EndPage"}));
}

TEST_F(VqFileTest, StringRecordsAreKeptAsAnsiCutToTheirFields) {
  // Longer than any of the four fields, so each one has to cut it.
  const std::string longText(300, 'x');
  // Bit 0x80 of the flags says that strings are stored as UTF-16; without it they are ANSI. The
  // getters give ANSI text for both.
  for (const uint8_t flags : {uint8_t{0xC0}, uint8_t{0x40}}) {
    JobOptions options;
    options.versionFlags = flags;
    TrailerContents trailer;
    trailer.jobName = longText;
    trailer.moduleName = longText;
    trailer.opaqueString = longText;
    trailer.printToFile = longText;
    CVqFile file(FALSE, FALSE);
    ASSERT_TRUE(file.Open(Put(PagesJob(options, 1, trailer)).c_str(), 0, 0, nullptr)) << Reports();
    const bool unicode = flags & 0x80;
    EXPECT_EQ(std::strlen(file.GetJobName()), 255u);
    EXPECT_EQ(std::strlen(file.GetModuleName()), 31u);
    EXPECT_EQ(std::strlen(file.GetOpaqueString()), 63u);
    // The only limit here that depends on the stored form. The lengths leave out the terminating
    // zero.
    EXPECT_EQ(std::strlen(file.GetPrintToFile()), unicode ? 255u : 259u);
  }
}

TEST_F(VqFileTest, Utf16NamesAreConvertedToTheAnsiCodePage) {
  // Used only to encode the text as UTF-16; no job is built with it.
  SpoolBuilder probe;
  TrailerContents trailer;
  trailer.extraRecords.push_back({op::JobName, probe.Utf16(u"Caf\u00e9 \u65e5\u672c")});
  CVqFile file(FALSE, FALSE);
  ASSERT_TRUE(file.Open(Put(PagesJob({}, 1, trailer)).c_str(), 0, 0, nullptr)) << Reports();
  // The accented letter has a byte in the code page. The two Japanese characters have none, and
  // each becomes one question mark.
  EXPECT_STREQ(file.GetJobName(), "Caf\xe9 ??");
}

TEST_F(VqFileTest, TheStringTableKeepsEachStringUnderItsId) {
  for (const uint8_t flags : {uint8_t{0xC0}, uint8_t{0x40}}) {
    JobOptions options;
    options.versionFlags = flags;
    TrailerContents trailer;
    // The ids are out of order and have gaps, so a string must be found by its id and not by its
    // place in the record.
    trailer.stringTable = {{5, "five"}, {2, "two, and a text longer than twenty-three"}};
    CVqFile file(FALSE, FALSE);
    ASSERT_TRUE(file.Open(Put(PagesJob(options, 1, trailer)).c_str(), 0, 0, nullptr)) << Reports();
    EXPECT_EQ(std::string(file.GetTableString(5)), "five");
    const std::string two = file.GetTableString(2).GetString();
    // The UTF-16 form keeps 23 characters, which ends the text after the space behind "longer".
    // The ANSI form keeps the whole string.
    EXPECT_EQ(two, flags & 0x80 ? "two, and a text longer " : "two, and a text longer than twenty-three");
    // Unused ids below, between and above the stored ones give an empty string rather than an
    // error.
    for (WORD id : {0, 1, 3, 4, 6, 100}) EXPECT_TRUE(file.GetTableString(id).IsEmpty()) << id;
  }
}

TEST_F(VqFileTest, AStringThatRunsToTheEndOfItsRecordEndsThere) {
  JobOptions ansi;
  ansi.versionFlags = 0x40;
  TrailerContents trailer;
  // Each entry is a 16-bit id, low byte first, followed by its text: 5 with "ab" and its zero,
  // then 6 with a "c" that has no zero because the record stops there.
  trailer.extraRecords.push_back({op::StringTable, Bytes{5, 0, 'a', 'b', 0, 6, 0, 'c'}});
  trailer.extraRecords.push_back({op::EmbFaceNames, Bytes{'U', 'n', 'i', 0, 'O', 'w'}});
  CLoggingFile file;
  ASSERT_TRUE(file.Open(Put(PagesJob(ansi, 1, trailer)).c_str(), 0, 0, nullptr)) << Reports();
  EXPECT_EQ(std::string(file.GetTableString(5)), "ab");
  EXPECT_EQ(std::string(file.GetTableString(6)), "c");
  // The last line of the log is the end of the trailer, so the face name is the one before it. If
  // the log were too short, at would throw instead of reading outside it.
  EXPECT_EQ(file.log.at(file.log.size() - 2), "FaceName Uni=Ow");

  // UTF-16: a last unit cut in half is dropped.
  trailer.extraRecords = {{op::StringTable, Bytes{7, 0, 'x', 0, 'y'}}};
  // The same object is opened again without a Close in between, and default options give the
  // UTF-16 form. The record holds id 7, the whole unit for "x" and one stray byte.
  ASSERT_TRUE(file.Open(Put(PagesJob({}, 1, trailer)).c_str(), 0, 0, nullptr)) << Reports();
  EXPECT_EQ(std::string(file.GetTableString(7)), "x");
}

TEST_F(VqFileTest, ApplicationDataIsHandedOutOnlyUnderItsKey) {
  TrailerContents trailer;
  trailer.appData = std::make_pair(0x1234u, Bytes{9, 8, 7, 6, 5});
  CVqFile file(FALSE, FALSE);
  ASSERT_TRUE(file.Open(Put(PagesJob({}, 1, trailer)).c_str(), 0, 0, nullptr));
  const BYTE* data = nullptr;
  DWORD size = 0;
  ASSERT_TRUE(file.GetAppData(0x1234, &data, &size));
  EXPECT_EQ(Bytes(data, data + size), (Bytes{9, 8, 7, 6, 5}));
  // A wrong key does more than fail: it also resets both outputs, which still held the data of the
  // call before.
  EXPECT_FALSE(file.GetAppData(0x1235, &data, &size));
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(size, 0u);

  TrailerContents old;
  old.appDataOld = Bytes(32, 0x5A);
  ASSERT_TRUE(file.Open(Put(PagesJob({}, 1, old)).c_str(), 0, 0, nullptr));
  // The older record form has no key of its own, and its data is handed out under key 0.
  ASSERT_TRUE(file.GetAppData(0, &data, &size));
  EXPECT_EQ(Bytes(data, data + size), Bytes(32, 0x5A));

  TrailerContents shortRecords;
  // Two bytes are too few for an AppData record, and 20 are fewer than the 32 of the older form
  // that was accepted above.
  shortRecords.extraRecords = {{op::AppData, {1, 2}}, {op::AppDataOld, Bytes(20, 1)}};
  ASSERT_TRUE(file.Open(Put(PagesJob({}, 1, shortRecords)).c_str(), 0, 0, nullptr)) << "dropped, not refused";
  // Also shows that the data from the job opened before is gone, since key 0 found it then.
  EXPECT_FALSE(file.GetAppData(0, &data, &size));
}

TEST_F(VqFileTest, FaceNameListsGoToTheFontHandlingInBothTrailerForms) {
  // One format version on each side of 9, where the form of the trailer changes.
  for (const uint32_t version : {12u, 8u}) {
    JobOptions options;
    options.formatVersion = version;
    TrailerContents trailer;
    trailer.embFaceNames = {{{"~VQX01", "Arial"}, {"~VQX02", "Gill Sans"}}, {{"~VQX03", "Courier"}}};
    CLoggingFile file;
    ASSERT_TRUE(file.Open(Put(PagesJob(options, 1, trailer)).c_str(), 0, 0, nullptr)) << Reports();
    std::vector<std::string> faces;
    for (const std::string& line : file.log)
      if (line.rfind("FaceName", 0) == 0) faces.push_back(line);
    // A back-linked trailer is read from its last record.
    const std::vector<std::string> first = {"FaceName ~VQX01=Arial", "FaceName ~VQX02=Gill Sans"};
    const std::string last = "FaceName ~VQX03=Courier";
    ASSERT_EQ(faces.size(), 3u) << version;
    // For version 12 the records come in file order and Courier is third. For version 8 the last
    // record is read first, so Courier leads.
    EXPECT_EQ(version >= 9 ? faces[2] : faces[0], last) << version;
    EXPECT_NE(file.GetFaceNameOffset(), 0u);
  }
}

// --- RLE ---------------------------------------------------------------------

class RleTest : public VqFileTest {
 protected:
  // Opens a job whose page holds one OpDib of the packed DIB and reads it
  // for playing; *bits points where the expanded bits go.
  void ReadDib(int32_t width, int32_t height, uint16_t bitCount, uint32_t compression, const Bytes& stream) {
    // An 8-bit DIB has 256 colours and a 4-bit one 16, at 4 bytes each. That gives the 1024 or 64
    // bytes skipped below to reach the bits.
    const Bytes dib =
        PackedDib(width, height, bitCount, std::vector<uint32_t>(bitCount == 8 ? 256 : 16, 0), stream, compression);
    size_t at = 0;
    const Bytes bytes = OnePageWith(
        [&](SpoolBuilder& b) {
          b.Dib(0xCC, Rect16{0, 0, 1, 1}, Rect16{0, 0, 1, 1}, dib);
          // Bounds how large an expanded bitmap may be: the small ones in these tests fit, while
          // the 4000 x 4000 one in the refusal test does not.
          b.Toc().largestRecord = 4096;
        },
        &at);
    ASSERT_TRUE(file_.Open(Put(bytes).c_str(), 0, 0, nullptr)) << Reports();
    // Goes straight to the DIB record, whose offset OnePageWith has put into at, instead of
    // playing the page up to it.
    ASSERT_TRUE(file_.Seek(static_cast<LONG>(at), FILE_BEGIN));
    ASSERT_TRUE(file_.ReadRecordHeader(&record_, ReadForPlaying)) << Reports();
    // In the record 17 bytes come before the bitmap header. The header takes 40 more, and the
    // colour table follows it.
    info_ = record_.data + 17;
    bits_ = info_ + 40 + (bitCount == 8 ? 1024 : 64);
    std::memset(bits_, 0xEE, 64);  // what the expansion does not write stays
  }
  // Ask for no more than 64 bytes, since only those were filled with 0xEE beforehand.
  Bytes Bits(size_t count) const { return Bytes(bits_, bits_ + count); }

  CLoggingFile file_;
  RecordDescriptor record_{};
  // Both pointers lead into the buffer of record_, so they hold only until the next ReadDib.
  BYTE* info_ = nullptr;
  BYTE* bits_ = nullptr;
};

TEST_F(RleTest, Rle8RowsFillFromTheBottomRowUp) {
  // The pairs read: three pixels of 0x41, end of row, two pixels of 0x42, end of bitmap. Rows of 3
  // pixels are padded to 4 bytes, so the second row starts at byte 4, and the padding and the
  // missing third pixel stay 0xEE.
  ReadDib(3, 2, 8, 1, {3, 0x41, 0, 0, 2, 0x42, 0, 1});
  ASSERT_TRUE(file_.ExpandRleDib(info_)) << Reports();
  EXPECT_EQ(Bits(8), (Bytes{0x41, 0x41, 0x41, 0xEE, 0x42, 0x42, 0xEE, 0xEE}));
  EXPECT_EQ(info_[16], 0) << "biCompression cleared";
  EXPECT_EQ(info_[20], 0) << "biSizeImage cleared";
}

TEST_F(RleTest, ADecodedRecordDescribesTheExpandedBitmap) {
  ReadDib(3, 2, 8, 1, {3, 0x41, 0, 0, 2, 0x42, 0, 1});
  DibRecord dib;
  ASSERT_EQ(DecodeDib(record_.data, record_.consumed, record_.remaining != 0, &dib), ImageStatus::Ok);
  EXPECT_EQ(dib.bits, nullptr) << "the runs are still in the file";
  ASSERT_TRUE(file_.ExpandRleDib(&dib)) << Reports();
  // The expansion goes into the record's own buffer, right after the colour table, and the
  // descriptor now points there.
  EXPECT_EQ(dib.bits, bits_);
  EXPECT_EQ(dib.header.biCompression, static_cast<DWORD>(BI_RGB));
  EXPECT_EQ(dib.bitsSize, 8u) << "two rows of a 4-byte stride";
  EXPECT_EQ(Bytes(dib.bits, dib.bits + 5), (Bytes{0x41, 0x41, 0x41, 0xEE, 0x42}));
  // By now the header says BI_RGB, so the record no longer describes runs.
  EXPECT_FALSE(file_.ExpandRleDib(&dib)) << "expanded once";
}

TEST_F(RleTest, Rle4RunsWriteWholeBytesOfTheValue) {
  // Three 4-bit pixels round up to two bytes, and both are written whole as 0x12. The fourth pixel
  // is therefore set too, though the run does not cover it.
  ReadDib(6, 1, 4, 2, {3, 0x12, 0, 1});
  ASSERT_TRUE(file_.ExpandRleDib(info_)) << Reports();
  EXPECT_EQ(Bits(3), (Bytes{0x12, 0x12, 0xEE}));
}

TEST_F(RleTest, AbsoluteBlocksAndDeltasLandWhereTheyPoint) {
  // 8-bit, 4 x 3: an absolute block of 3 (padded to 4 bytes), a delta of
  // one row up, a run of 2 (its second pixel falls off the row), the end.
  ReadDib(4, 3, 8, 1, {0, 3, 7, 8, 9, 0, 0, 2, 0, 1, 2, 0x55, 0, 1});
  ASSERT_TRUE(file_.ExpandRleDib(info_)) << Reports();
  // The delta keeps the column at 3 and goes up one row, so the run starts at byte 4 + 3 = 7.
  EXPECT_EQ(Bits(12), (Bytes{7, 8, 9, 0xEE, 0xEE, 0xEE, 0xEE, 0x55, 0xEE, 0xEE, 0xEE, 0xEE}));
  // 4-bit: a delta to pixel 1 then a run of 3 starting inside a byte.
  ReadDib(8, 1, 4, 2, {0, 2, 1, 0, 3, 0xAB, 0, 1});
  ASSERT_TRUE(file_.ExpandRleDib(info_)) << Reports();
  // Pixel 0 keeps its half of 0xEE. The run then alternates the halves of 0xAB from the high one
  // on, so pixels 1 to 3 become A, B, A and the bytes 0xEA and 0xBA.
  EXPECT_EQ(Bits(3), (Bytes{0xEA, 0xBA, 0xEE}));
}

TEST_F(RleTest, RunsThatOverrunTheBitmapAreClippedToIt) {
  // 2 x 2 8-bit (stride 4): a run of 200 in row 0, an absolute block of 9
  // in row 1, a delta far below, runs there, then the end.
  Bytes stream = {200, 1, 0, 0, 0, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 2, 0, 200, 50, 3, 0, 0, 9, 4, 0, 1};
  ReadDib(2, 2, 8, 1, stream);
  ASSERT_TRUE(file_.ExpandRleDib(info_)) << Reports();
  // Clipping is to the stride of 4 and not to the width of 2, so the padding is written as well.
  // Of the block of 9 only the first four values land, but all of it and its pad byte must be
  // skipped for the rest of the stream to be read in step.
  EXPECT_EQ(Bits(8), (Bytes{1, 1, 1, 1, 1, 2, 3, 4}));
  EXPECT_EQ(Bits(16)[8], 0xEE) << "nothing past stride x height";
}

TEST_F(RleTest, BitmapsThatCannotBeExpandedSafelyAreRefused) {
  // Each row is meant to fail for the one reason its name gives. The last two have a header that
  // could be expanded and a stream that runs out: one lacks the closing 0, 1 and the other
  // promises 40 bytes but has 2.
  const struct {
    const char* name;
    int32_t width, height;
    uint16_t bits;
    uint32_t compression;
    Bytes stream;
  } cases[] = {
      {"top-down", 3, -2, 8, 1, {0, 1}},
      {"RLE8 of 4-bit pixels", 3, 2, 4, 1, {0, 1}},
      {"not RLE", 3, 2, 8, 0, Bytes(8, 0)},
      {"larger than the TOC allows", 4000, 4000, 8, 1, {0, 1}},
      {"stream without its end", 3, 2, 8, 1, {3, 0x41, 0, 0}},
      {"absolute block past the record", 3, 2, 8, 1, {0, 40, 1, 2}},
  };
  for (const auto& c : cases) {
    // Builds and opens a new job for each row, so that no refusal can depend on what the row
    // before left in the buffer.
    ReadDib(c.width, c.height, c.bits, c.compression, c.stream);
    EXPECT_FALSE(file_.ExpandRleDib(info_)) << c.name;
  }
}

}  // namespace
}  // namespace vqxtest
