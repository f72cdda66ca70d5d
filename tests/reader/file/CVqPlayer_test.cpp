// The page player on jobs of the spool-file builder: the operation log each
// job produces, records that cannot be played, the drawing state and the
// brush table, objects loaded on demand and by the pre-pass, the point
// buffer and the page mapping.
#include "reader/file/CVqPlayer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "testing/CRecordingPlayer.h"
#include "testing/SpoolBuilder.h"
#include "tests/reader/vqfile_fixture.h"

using namespace fixtures;

namespace vqxtest {
namespace {

// Eight digits, zero padded, as the recording player prints a brush reference, so reference 2
// reads 00000002. The 16-character buffer has room to spare for the eight digits and the
// terminator.
std::string Hex8(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

// Two digits a byte in memory order, without separators, to match the body dump on an OnBrush
// line. The body is little endian, so the colour 0x0000FF shows up as ff000000.
std::string HexBytes(const Bytes& bytes) {
  std::string text;
  for (uint8_t b : bytes) {
    char pair[4];
    std::snprintf(pair, sizeof pair, "%02x", b);
    text += pair;
  }
  return text;
}

// The body of an OpBrush as the builder writes it.
Bytes BrushBody(uint32_t id, uint32_t style, uint32_t colour, uint32_t hatch = 0, uint32_t background = 0xFFFFFF) {
  // Five 32-bit fields make a 20-byte body. Their order has to match what SpoolBuilder::Brush
  // writes, because the expected OnBrush lines are made from this body and compared as text.
  LittleEndianBytes body;
  body.U32(id).U32(style).U32(colour).U32(hatch).U32(background);
  return body.bytes;
}

// Builds the whole log line for a record that was refused: report code 6, the record's start
// offset in hex, the opcode in decimal, then the reason. A caller must take b.Position() before it
// writes the record, since the offset named is that of the record and not of the byte where
// reading stopped.
std::string BadRecord(size_t offset, int opcode, const std::string& what) {
  char text[64];
  std::snprintf(text, sizeof text, "the record at offset %08zx (opcode %d) ", offset, opcode);
  return "ReportError 6 " + std::string(text) + what;
}

// Rows of an 8 pixel wide, 1-bit DIB hold one byte of pixels padded to four, so 8 rows take 32
// bytes. The source and target rectangles that follow are both 8 by 8, which keeps stretching out
// of the image cases.
const Bytes kMonoBits(32, 0x55);
const Rect16 kSource{0, 0, 8, 8};
const Rect16 kTarget{10, 10, 18, 18};

// GoogleTest makes a new fixture object for each test and parameter, so a test starts with an
// unopened player and an empty log. Within one test the player is kept, and several tests open job
// after job in it.
class PlayerTest : public VqFileTest {
 protected:
  // Opens the job in the player and forgets what the open logged.
  void Open(const Bytes& job) {
    // A failed ASSERT here leaves only this helper, not the calling test, which then goes on with
    // a player that is not open. Clearing the log does not clear player_.errors, so errors met
    // while opening still count in later checks.
    ASSERT_TRUE(player_.Open(Put(job).c_str(), 0, 0, nullptr)) << Reports();
    player_.log.clear();
  }

  CRecordingPlayer player_;
};

// A page's records are written by `write`, which returns the lines they
// must produce between the page start and the page end.
struct JobCase {
  // Used as the suffix of the test name, so it must be unique in its table and hold only letters,
  // digits and underscores.
  const char* name;
  // Input and expectation sit in one function, so they cannot drift apart. The returned lines are
  // joined by " | ", the same separator that Joined() uses.
  std::function<std::string(SpoolBuilder&)> write;
};

// The table is used twice: JobLogTest plays each entry alone, and the bare-player test writes all
// of them onto one page. An entry must therefore neither depend on the page being empty nor leave
// something behind that makes a later entry fail.
const JobCase kJobs[] = {
    {"paths",
     [](SpoolBuilder& b) {
       // The builder works out the bounds over all subpaths of a path. In the second path the
       // point -3,-4 of the second subpath sets the left and top, while 10,11 of the first sets
       // the right and bottom.
       b.Path(op::StrokePath, 0, {{0x03, {{0, 0}, {10, 0}, {10, 10}}}});
       b.Path(op::FillPath, 1, {{0x01, {{5, 5}, {6, 7}, {8, 9}, {10, 11}}}, {0x0A, {{-3, -4}}}});
       b.Path(op::StrokeFillPath, 0, {{0x0B, {{1, 2}, {3, 4}}}});
       return "DrawPath 15 bounds=0,0,10,10 flags=0x00 {0x03: 0,0 10,0 10,10} | "
              "DrawPath 16 bounds=-3,-4,10,11 flags=0x01 {0x01: 5,5 6,7 8,9 10,11}{0x0a: -3,-4} | "
              "DrawPath 17 bounds=1,2,3,4 flags=0x00 {0x0b: 1,2 3,4}";
     }},
    {"compact_paths",
     [](SpoolBuilder& b) {
       // The compact records carry no bounds, so none appear in the log. The last path has a
       // subpath without points, which is still passed on and prints as {0x03:}.
       b.PathEx(op::StrokePathEx, 0, {{0x0B, {{0, 0}, {0, 9}, {9, 9}, {9, 0}}}});
       b.PathEx(op::FillPathEx, 2, {{0x03, {{1, 1}}}, {0x03, {{2, 2}}}});
       b.PathEx(op::StrokeFillPathEx, 0, {{0x03, {}}});
       return "DrawPathEx 34 flags=0x00 {0x0b: 0,0 0,9 9,9 9,0} | DrawPathEx 35 flags=0x02 {0x03: 1,1}{0x03: 2,2} | "
              "DrawPathEx 36 flags=0x00 {0x03:}";
     }},
    {"shapes",
     [](SpoolBuilder& b) {
       // The subtype decides how many points are read: four for 1, 2 and 5, two for 3, 4 and 6,
       // and three for 7. One set of four points serves the first group, so only the operation's
       // name may differ between those lines.
       const std::vector<Point16> four = {{0, 0}, {40, 30}, {40, 15}, {20, 0}};
       for (uint8_t subtype : {1, 2, 5}) b.Shape(subtype, four);
       b.Shape(3, {{1, 2}, {3, 4}});
       b.Shape(4, {{5, 6}, {7, 8}});
       b.Shape(6, {{-1, -2}, {30, 40}});
       b.Shape(7, {{0, 0}, {50, 60}, {8, 6}});
       return "DrawArc 0,0 40,30 40,15 20,0 | DrawChord 0,0 40,30 40,15 20,0 | DrawPie 0,0 40,30 40,15 20,0 | "
              "DrawEllipse 1,2 3,4 | DrawEllipseAlt 5,6 7,8 | DrawRectangle -1,-2 30,40 | "
              "DrawRoundRect 0,0 50,60 8,6";
     }},
    {"clips",
     [](SpoolBuilder& b) {
       // Covers the clip records: a list of rectangles, a path with bounds, a compact path and the
       // reset. The reset logs the same ClipToPage line that every page start produces.
       b.ClipRects({{0, 0, 10, 10}, {20, 20, 30, 30}});
       b.Path(op::ClipPath, 0, {{0x0B, {{0, 0}, {0, 5}, {5, 5}, {5, 0}}}});
       b.PathEx(op::ClipPathEx, 0, {{0x03, {{7, 7}, {8, 8}}}});
       b.ClipReset();
       return "ClipToRects 0,0,10,10 20,20,30,30 | ClipToPath bounds=0,0,5,5 flags=0x00 {0x0b: 0,0 0,5 5,5 5,0} | "
              "ClipToPathEx flags=0x00 {0x03: 7,7 8,8} | ClipToPage";
     }},
    {"fills",
     [](SpoolBuilder& b) {
       // The second rectangle has negative corners, which come out wrong if the 16-bit coordinates
       // are read as unsigned.
       b.FillRect(0xF0, {1, 2, 3, 4});
       b.FillRect(0x00, {-5, -6, 7, 8});
       return "FillRect rop=0xf0 1,2,3,4 | FillRect rop=0x00 -5,-6,7,8";
     }},
    {"draw_states",
     [](SpoolBuilder& b) {
       // The mask selects the fields that take part, so only those are printed. Bit 0x1000 is the
       // wide pen width and 0x80 the pen brush, which is left at its default here and prints as
       // stock brush 0x80000004.
       DrawStateFields wide;
       wide.mask = 0x1080;
       wide.penWidth = 300;
       b.DrawState(wide);
       DrawStateFields small;
       // Bit 0x20 brings the one-byte pen width. It sets the effective width too, which is why the
       // line shows both width=3 and widthByte=3.
       small.mask = 0x20;
       small.penWidthByte = 3;
       b.DrawStateShort(small);
       // Every field, each a value of its own, so that a field read from
       // the wrong place shows.
       DrawStateFields all{0xF0FE, 1, 2, 4.5f, 700, 0x40123456, 7, 9, 0x55, 0x40ABCDEF, 6, 1};
       // The mask 0xF0FE has both width bits, 0x1000 for the 700 and 0x20 for the 9, and the log
       // expects width=9: the byte form wins when both are present. Both brushes are direct
       // colours with bit 30 set, so no brush record has to be found.
       b.DrawState(all);
       all.mask = 0x1000;  // the long form alone
       b.DrawState(all);
       return "SetDrawState mask=0x1080 width=300 pen=0x80000004 | SetDrawState mask=0x0020 width=3 widthByte=3 | "
              "SetDrawState mask=0xf0fe cap=1 join=2 miter=4.5 width=9 pen=0x40123456 rop2=7 widthByte=9 "
              "style=85 fill=0x40abcdef fillRop2=6 fillMode=1 | SetDrawState mask=0x1000 width=700";
     }},
    {"images",
     [](SpoolBuilder& b) {
       // The logged length counts the whole body: 17 bytes of placement (one for the raster
       // operation and two rectangles of 8), a 40-byte header, two colours of 4 bytes and 32 bytes
       // of bits give 97.
       b.Dib(0xCC, kSource, kTarget, PackedDib(8, 8, 1, {0, 0xFFFFFF}, kMonoBits));
       // The bits are logged as an offset into the body. After the 17 bytes of placement, 41
       // leaves 24 bytes for the bitmap's description. The four bytes of bits are two rows with a
       // stride of 2.
       b.DeviceBitmap(0x88, kSource, kTarget, 8, 2, 2, 1, Bytes(4, 0xF0));
       // The JPEG data are not consumed before the operation is called: all 100 bytes are still
       // unread at that point, and the operation has to fetch them itself.
       b.Jpeg(0xCC, {0, 0, 4, 4}, {1, 1, 5, 5}, Bytes(100, 0xAB));
       return "DrawDib rop=0xcc src=0,0,8,8 dst=10,10,18,18 dib=8x8x1 compression=0 length=97 | "
              "DrawDeviceBitmap rop=0x88 src=0,0,8,8 dst=10,10,18,18 bitmap=8x2x1 stride=2 bits=+41 | "
              "DrawJpeg rop=0xcc src=0,0,4,4 dst=1,1,5,5 unread=100";
     }},
    {"masked_dib_with_its_rows",
     [](SpoolBuilder& b) {
       // 16-bit rows with their three masks: uncompressed rows, read with
       // the record however biSizeImage is set.
       const Bytes masks = PackedDib(2, 2, 16, {0xF800, 0x07E0, 0x001F}, Bytes(8, 0x11), BI_BITFIELDS);
       // The length adds up as 17 of placement, 40 of header, 12 for three masks and 8 for two
       // 4-byte rows, 77 in all. The masks stand where a colour table would, so they have to be
       // counted before the rows are found.
       b.Dib(0xCC, {0, 0, 2, 2}, kTarget, masks, Framing::Dword);
       return "DrawDib rop=0xcc src=0,0,2,2 dst=10,10,18,18 dib=2x2x16 compression=3 length=77";
     }},
    {"records_without_operation",
     [](SpoolBuilder& b) {
       // Opcodes without an operation are passed over without a report. The fill at the end is
       // what proves it: it is read properly only if the player stepped over each body by its
       // exact length, the empty one and the one of 300 bytes included.
       b.Record(46, {1, 2, 3});
       b.Record(4, {});
       b.Record(op::Fixups, Bytes(8, 0));
       b.Record(255, Bytes(300, 9));
       b.FillRect(0xF0, {0, 0, 1, 1});
       return "FillRect rop=0xf0 0,0,1,1";
     }},
};

class JobLogTest : public PlayerTest, public ::testing::WithParamInterface<JobCase> {};

// Plays the same records stored and deflated and expects an identical log. Both jobs go through
// one player_, so the second Open also has to replace the first job completely.
TEST_P(JobLogTest, EachRecordReachesItsOperationWithItsArguments) {
  for (const bool compress : {false, true}) {
    JobOptions options;
    options.compress = compress;
    SpoolBuilder builder(options);
    builder.StartDoc();
    builder.StartPage();
    const std::string drawing = GetParam().write(builder);
    builder.EndPage();
    builder.EndDoc();
    Open(builder.Finish());
    // PlayRecords returns 1 when the page was played to its end and 0 when playback was broken
    // off.
    EXPECT_EQ(player_.PlayRecords(PlayModePage, 0), 1) << player_.Joined();
    EXPECT_EQ(player_.Joined(), "StartPage 0 0,0 | ClipToPage | " + drawing + " | EndPage")
        << (compress ? "deflated" : "stored");
    EXPECT_TRUE(player_.errors.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Jobs, JobLogTest, ::testing::ValuesIn(kJobs),
                         [](const ::testing::TestParamInfo<JobCase>& param) { return std::string(param.param.name); });

// Plays the whole document rather than one page, so the brush ahead of the first page is met in
// file order. It is logged once, between StartDoc and page 0, and neither page loads it again.
TEST_F(PlayerTest, AWholeJobPlaysInOrderAndEveryPageStartsAndEndsWithTheDefaults) {
  SpoolBuilder builder;
  builder.StartDoc();
  // A COLORREF keeps red in its lowest byte, so 0x0000FF is red and 0xFF0000 is blue.
  const uint32_t red = builder.Brush(0, 0x0000FF);
  for (int page = 0; page < 2; ++page) {
    // The two extra values come back on the StartPage line as 128,7 and 128,8. The second differs
    // per page, so a value carried over from the page before would show.
    builder.StartPageEx({}, 0x80, static_cast<int16_t>(page + 7));
    DrawStateFields state;
    state.mask = 0x0008;
    state.fillBrush = red;
    builder.DrawState(state);
    builder.FillRect(0xF0, {0, 0, 5, 5});
    builder.EndPage();
  }
  builder.EndDoc();
  Open(builder.Finish());
  ASSERT_EQ(player_.PlayRecords(PlayModeAll, 0), 1) << player_.Joined();
  const std::string brush = "OnBrush " + HexBytes(BrushBody(red, 0, 0x0000FF));
  const std::string fill = "SetDrawState mask=0x0008 fill=0x" + Hex8(red);
  EXPECT_EQ(player_.Joined(), "StartDoc | " + brush + " | StartPage 0 128,7 | ClipToPage | " + fill +
                                  " | FillRect rop=0xf0 0,0,5,5 | EndPage"
                                  " | StartPage 1 128,8 | ClipToPage | " +
                                  fill +
                                  " | FillRect rop=0xf0 0,0,5,5 | EndPage"
                                  " | EndOfData");
  // Every page start and end resets the drawing state.
  int resets = 0;
  // The recorder keeps these lines in its log but Joined() leaves them out, so they are counted on
  // the log itself. Two pages with a reset at each end make four.
  for (const std::string& line : player_.log) resets += line == "ResetDrawState";
  EXPECT_EQ(resets, 4);
  // The last record that changed the state set the fill to red. Finding white here shows that the
  // reset at the page end undid it and left nothing for a caller that looks after playback.
  const DrawState& state = player_.GetDrawState();
  EXPECT_EQ(state.mask, 0);
  EXPECT_EQ(state.fillBrush, kStockWhiteBrush);
  EXPECT_EQ(state.penBrush, kStockBlackBrush);
  // Seeded with 1 because the expected answer is 0; a call that wrote nothing could not pass for
  // black.
  COLORREF colour = 1;
  EXPECT_EQ(player_.GetBrushColor(state.penBrush, &colour), 1);
  EXPECT_EQ(colour, 0x000000u);
  EXPECT_EQ(player_.GetBrushColor(state.fillBrush, &colour), 1);
  EXPECT_EQ(colour, 0xFFFFFFu);
  EXPECT_EQ(player_.GetLastClipOffset(), 0u);
}

// With PlayModePage the brush records ahead of the page are not played, so the page finds its
// references unresolved. The player then goes to the brush, loads it and returns to where it was
// in the page. Two format versions are run through the same player.
TEST_F(PlayerTest, ABrushIsLoadedWhereItsReferenceFirstNeedsItAndThePageGoesOnWhereItWas) {
  for (const uint32_t version : {12u, 9u}) {
    SCOPED_TRACE(version);
    JobOptions options;
    options.formatVersion = version;
    SpoolBuilder builder(options);
    builder.StartDoc();
    const uint32_t pen = builder.Brush(0, 0x00FF00);
    const uint32_t fill = builder.Brush(2, 0x123456, 3, 0x00FFFF);
    builder.StartPage();
    DrawStateFields state;
    // 0x80 announces the pen brush and 0x08 the fill brush, so this one record names two brushes
    // that are not loaded yet.
    state.mask = 0x0088;
    state.penBrush = pen;
    state.fillBrush = fill;
    builder.DrawState(state);
    builder.FillRect(0xF0, {0, 0, 5, 5});
    builder.DrawState(state);  // both known now: nothing is loaded
    builder.EndPage();
    builder.EndDoc();
    Open(builder.Finish());
    // Opening loads nothing when references are offsets. In the second round this also shows that
    // opening another job empties the table left by the first.
    EXPECT_EQ(player_.GetBrushTable().Count(), 0);
    ASSERT_EQ(player_.PlayRecords(PlayModePage, 0), 1) << player_.Joined();
    const std::string change = "SetDrawState mask=0x0088 pen=0x" + Hex8(pen) + " fill=0x" + Hex8(fill);
    // The order matters: the state change is logged first, then the pen, then the fill, and all of
    // it before the next record. The second, identical state change has no OnBrush lines after it.
    EXPECT_EQ(player_.Joined(), "StartPage 0 0,0 | ClipToPage | " + change + " | OnBrush " +
                                    HexBytes(BrushBody(pen, 0, 0x00FF00)) + " | OnBrush " +
                                    HexBytes(BrushBody(fill, 2, 0x123456, 3, 0x00FFFF)) +
                                    " | FillRect rop=0xf0 0,0,5,5 | " + change + " | EndPage");
    ASSERT_EQ(player_.GetBrushTable().Count(), 2);
    COLORREF colour = 0;
    EXPECT_EQ(player_.GetBrushColor(pen, &colour), 1);
    EXPECT_EQ(colour, 0x00FF00u);
    EXPECT_EQ(player_.GetBrushColor(fill, &colour), 0) << "a hatched brush has no single colour";
    // Entries stand in the order they were loaded, pen before fill, so index 1 is the hatched
    // brush.
    EXPECT_EQ(player_.GetBrushTable().At(1).background, 0x00FFFFu);
  }
}

// When brush ids are plain numbers they cannot be used to find a record, so Open itself goes
// through the file and fills the table. The second brush lies inside the page, and playing that
// page must not log it again.
TEST_F(PlayerTest, ThePrePassFillsTheTablesOnceAndPagesDoNotPlayObjectsAgain) {
  JobOptions options;
  options.idsAreOffsets = false;
  SpoolBuilder builder(options);
  builder.StartDoc();
  builder.Brush(0, 0x0000FF);
  builder.StartPage();
  const uint32_t second = builder.Brush(0, 0xFF0000);
  DrawStateFields state;
  state.mask = 0x0008;
  state.fillBrush = second;
  builder.DrawState(state);
  builder.EndPage();
  builder.EndDoc();
  ASSERT_TRUE(player_.Open(Put(builder.Finish()).c_str(), 0, 0, nullptr)) << Reports();
  // Checked before the log is cleared and before anything is played, so the table can only have
  // been filled by Open.
  EXPECT_EQ(player_.AreObjectsLoaded(), 1);
  EXPECT_EQ(player_.GetBrushTable().Count(), 2);
  player_.log.clear();
  ASSERT_EQ(player_.PlayRecords(PlayModePage, 0), 1);
  EXPECT_EQ(player_.Joined(), "StartPage 0 0,0 | ClipToPage | SetDrawState mask=0x0008 fill=0x00000002 | EndPage");
  COLORREF colour = 0;
  EXPECT_EQ(player_.GetBrushColor(2, &colour), 1);
  EXPECT_EQ(colour, 0xFF0000u);
}

// One brush is loaded through its reference, then ParseObjects is asked for all of them. The table
// must end with two entries and not three, which means that the entry already there is not kept
// beside a second copy.
TEST_F(PlayerTest, ParseObjectsReplacesWhatWasLoadedOnDemandByTheWholeTable) {
  SpoolBuilder builder;
  builder.StartDoc();
  const uint32_t used = builder.Brush(0, 0x0000FF);
  builder.Brush(0, 0x00FF00);
  builder.StartPage();
  DrawStateFields state;
  state.mask = 0x0008;
  state.fillBrush = used;
  builder.DrawState(state);
  builder.EndPage();
  builder.EndDoc();
  Open(builder.Finish());
  ASSERT_EQ(player_.PlayRecords(PlayModePage, 0), 1);
  EXPECT_EQ(player_.GetBrushTable().Count(), 1);
  // Loading single brushes does not count as having loaded the objects; otherwise the ParseObjects
  // call that follows would return at once and the second brush would stay out of the table.
  EXPECT_EQ(player_.AreObjectsLoaded(), 0);
  EXPECT_EQ(player_.ParseObjects(), 1);
  EXPECT_EQ(player_.AreObjectsLoaded(), 1);
  ASSERT_EQ(player_.GetBrushTable().Count(), 2);
  // The table is in file order after the full pass, so the first brush written is at index 0.
  EXPECT_EQ(player_.GetBrushTable().At(0).id, used);
  player_.log.clear();
  EXPECT_EQ(player_.ParseObjects(), 1);
  EXPECT_TRUE(player_.log.empty()) << "once per file";
  ASSERT_EQ(player_.PlayRecords(PlayModePage, 0), 1);
  // With the table complete, the page finds its brush there and has no reason to load it on
  // demand.
  EXPECT_EQ(player_.Joined().find("OnBrush"), std::string::npos);

  CRecordingPlayer closed;
  EXPECT_EQ(closed.ParseObjects(), 1) << "no file: nothing to load";
}

// Covers the kinds of reference a brush field can hold: bit 31 for a stock brush, bit 30 for a
// colour in the low 24 bits, and otherwise an id looked up in the table.
TEST_F(PlayerTest, BrushColoursByReference) {
  JobOptions options;
  options.idsAreOffsets = false;
  SpoolBuilder builder(options);
  builder.StartDoc();
  builder.Brush(0, 0x00332211);
  builder.Brush(2, 0x0000FF, 1);
  builder.Brush(5, 0x0000FF, 0, 0xFFFFFF, Bytes(48, 1));
  // Written as a raw record because Brush() hands out a new id each time. The first definition
  // stays in force: id 1 is expected as 0x332211 below, not 0x445566.
  builder.Record(op::Brush, BrushBody(1, 0, 0x00445566));  // the same id again: ignored
  builder.StartPage();
  builder.EndPage();
  builder.EndDoc();
  ASSERT_TRUE(player_.Open(Put(builder.Finish()).c_str(), 0, 0, nullptr)) << Reports();
  ASSERT_EQ(player_.GetBrushTable().Count(), 3);
  EXPECT_EQ(player_.GetBrushTable().At(2).pattern, Bytes(48, 1));
  EXPECT_TRUE(player_.GetBrushTable().At(0).pattern.empty());
  // Of the ids in the table only 1 is solid. 2 is hatched, 3 has a pattern and 4 does not exist;
  // all three give result 0, so a caller cannot tell an unknown brush from one without a single
  // colour.
  struct Row {
    DWORD reference;
    int result;
    COLORREF colour;
  } rows[] = {
      {0x80000000, 1, 0xFFFFFF},
      {0x80000001, 1, 0xC0C0C0},
      {0x80000002, 1, 0x808080},
      {0x80000003, 1, 0x404040},
      {0x80000004, 1, 0x000000},
      {0x80000005, 0, 0},
      {0x80000006, 0, 0},
      {0x40ABCDEF, 1, 0xABCDEF},
      {0xC0000001, 1, 0xC0C0C0},  // bit 31 wins over bit 30: stock brush 1
      {1, 1, 0x332211},
      {2, 0, 0},
      {3, 0, 0},
      {4, 0, 0},
  };
  for (const Row& row : rows) {
    // The seed shows that the colour is written on failure as well: the rows with result 0 expect
    // 0, not the seed.
    COLORREF colour = 0x12345678;
    EXPECT_EQ(player_.GetBrushColor(row.reference, &colour), row.result) << std::hex << row.reference;
    EXPECT_EQ(colour, row.colour) << std::hex << row.reference;
  }
}

// The table's capacity comes from the count in the table of contents, which may not match the
// records. With a count of 1 and three brushes, the first is kept and the other two are dropped,
// with one report for both.
TEST_F(PlayerTest, MoreBrushesThanTheTocCountsNeitherGrowNorOverrunTheTable) {
  for (const uint32_t counted : {0u, 1u}) {
    JobOptions options;
    options.idsAreOffsets = false;
    SpoolBuilder builder(options);
    builder.StartDoc();
    for (int i = 0; i < 3; ++i) builder.Brush(0, static_cast<uint32_t>(i));
    builder.StartPage();
    DrawStateFields state;
    state.mask = 0x0008;
    state.fillBrush = 3;
    builder.DrawState(state);
    builder.EndPage();
    builder.EndDoc();
    // The count has to be changed before Finish(), which returns the bytes of the file; a change
    // made afterwards would not be in them.
    builder.Toc().brushes = counted;
    // A player of its own for each round, because errors add up over a player's life and the test
    // compares their exact number.
    CRecordingPlayer player;
    ASSERT_TRUE(player.Open(Put(builder.Finish()).c_str(), 0, 0, nullptr)) << Reports();
    EXPECT_EQ(player.GetBrushTable().Count(), static_cast<int>(counted));
    EXPECT_EQ(player.GetBrushTable().Limit(), counted);
    ASSERT_EQ(player.errors, std::vector<int>{6}) << "reported once";
    EXPECT_EQ(player.errorTexts[0],
              "the file holds more brushes than its table of contents counts; the rest are ignored");
    player.log.clear();
    // The page asks for brush 3, which was dropped under either count. Opening the file still
    // succeeded; only a page that needs the missing brush fails, and it adds the second error.
    EXPECT_EQ(player.PlayRecords(PlayModePage, 0), 0) << "the page names a brush the table could not keep";
    EXPECT_EQ(player.errors.size(), 2u);
  }
}

// Records that do not hold what their opcode needs: the page plays up to
// them, they are reported, and playback ends there.
struct BadCase {
  // Forms part of the test name, under the same limits as in JobCase.
  const char* name;
  // Writes the records, returns the lines expected before the report and
  // the report line itself.
  std::function<std::string(SpoolBuilder&)> write;
};

const BadCase kBadRecords[] = {
    {"fill_too_short",
     [](SpoolBuilder& b) {
       // A fill needs 9 bytes, one for the raster operation and four coordinates of two. This body
       // has 8 and lacks the high byte of the last coordinate.
       const size_t at = b.Position();
       b.Record(op::FillRect, {0xF0, 1, 0, 2, 0, 3, 0, 4});
       return BadRecord(at, op::FillRect, "is too short");
     }},
    {"shape_without_its_points",
     [](SpoolBuilder& b) {
       // A sound ellipse comes first to show that the refusal concerns one record and not the
       // opcode. The rectangle after it needs 1 + 2 * 4 = 9 bytes and has 7, which is one point
       // and a half.
       b.Shape(3, {{1, 1}, {2, 2}});
       const size_t at = b.Position();
       b.Record(op::Shape, {6, 1, 0, 2, 0, 3, 0});
       return "DrawEllipse 1,1 2,2 | " + BadRecord(at, op::Shape, "is too short");
     }},
    {"unknown_shape",
     [](SpoolBuilder& b) {
       const size_t at = b.Position();
       // Four points are as many as any known shape takes, so the record cannot be refused for its
       // length and the subtype 8 alone is at fault.
       b.Shape(8, {{1, 1}, {2, 2}, {3, 3}, {4, 4}});
       return BadRecord(at, op::Shape, "has an unknown shape");
     }},
    {"path_with_more_points_than_its_body",
     [](SpoolBuilder& b) {
       LittleEndianBytes body;
       // After the bounds, the flags and a count of one subpath, the subpath claims five points,
       // which is 20 bytes, and only one point of 4 bytes follows.
       body.U16(0).U16(0).U16(9).U16(9).U8(0).U16(1).U8(3).U16(5).U16(1).U16(1);
       const size_t at = b.Position();
       b.Record(op::FillPath, body.bytes);
       return BadRecord(at, op::FillPath, "holds no whole path");
     }},
    {"clip_path_cut",
     [](SpoolBuilder& b) {
       const size_t at = b.Position();
       // The body ends inside its path. No ClipToPathEx line is expected ahead of the report, so a
       // path that was read only in part is not handed to the operation.
       b.Record(op::ClipPathEx, {0, 1, 3, 2, 1, 0});
       return BadRecord(at, op::ClipPathEx, "holds no whole path");
     }},
    {"draw_state_without_its_fields",
     [](SpoolBuilder& b) {
       const size_t at = b.Position();
       // The mask reads 0x0080 and so announces a pen brush, a 32-bit reference, but only two
       // bytes follow it. The record is refused before SetDrawState is logged.
       b.Record(op::DrawState, {0x80, 0x00, 1, 2});
       return BadRecord(at, op::DrawState, "is too short for its fields");
     }},
    {"dib_without_its_bits",
     [](SpoolBuilder& b) {
       const size_t at = b.Position();
       // The header asks for 8 rows of 4 bytes, 32 in all, and 16 are there.
       b.Dib(0xCC, kSource, kTarget, PackedDib(8, 8, 1, {0, 0xFFFFFF}, Bytes(16, 0)));
       return BadRecord(at, op::Dib, "is too short for its bitmap");
     }},
    {"dib_colour_table_shorter_than_its_bit_count",
     [](SpoolBuilder& b) {
       // Two entries (biClrUsed 2) of an 8-bit DIB: its bits follow a table
       // of 256, which the body does not hold.
       const size_t at = b.Position();
       // A full table for 8 bits is 256 * 4 = 1024 bytes, while only 16 bytes follow the header:
       // two colours and 8 bytes of pixels.
       b.Dib(0xCC, {0, 0, 2, 2}, kTarget, PackedDib(2, 2, 8, {0, 0xFFFFFF}, Bytes(8, 1)));
       return BadRecord(at, op::Dib, "is too short for its bitmap");
     }},
    {"masked_dib_without_its_rows",
     [](SpoolBuilder& b) {
       const size_t at = b.Position();
       // Two rows of two 16-bit pixels need 8 bytes and the body has 4. The size has to be worked
       // out from the width, height and bit count for this to be noticed.
       b.Dib(0xCC, {0, 0, 2, 2}, kTarget, PackedDib(2, 2, 16, {0xF800, 0x07E0, 0x001F}, Bytes(4, 1), BI_BITFIELDS, 0));
       return BadRecord(at, op::Dib, "is too short for its bitmap");
     }},
    {"dib_header_cut",
     [](SpoolBuilder& b) {
       const size_t at = b.Position();
       // The placement of 17 bytes is whole, but the 40-byte bitmap header behind it is cut after
       // 20.
       b.Record(op::Dib, Bytes(17 + 20, 0));
       return BadRecord(at, op::Dib, "is too short");
     }},
    {"device_bitmap_rows_past_the_body",
     [](SpoolBuilder& b) {
       const size_t at = b.Position();
       // 100 rows with a stride of 2 need 200 bytes, against the 4 supplied.
       b.DeviceBitmap(0xCC, kSource, kTarget, 8, 100, 2, 1, Bytes(4, 0));
       return BadRecord(at, op::DeviceBitmap, "is too short for its bitmap");
     }},
    {"device_bitmap_rows_narrower_than_their_pixels",
     [](SpoolBuilder& b) {
       const size_t at = b.Position();
       // 64 pixels of one bit need 8 bytes a row and the stride says 2. The two bytes that the
       // stride asks for are present, so a check of the length alone would let this through; hence
       // the different message.
       b.DeviceBitmap(0xCC, kSource, kTarget, 64, 1, 2, 1, Bytes(2, 0));
       return BadRecord(at, op::DeviceBitmap, "holds no usable bitmap");
     }},
    {"jpeg_without_placement",
     [](SpoolBuilder& b) {
       const size_t at = b.Position();
       // Ten bytes are fewer than the 17 that the raster operation and the two rectangles take.
       b.Record(op::Jpeg, Bytes(10, 0));
       return BadRecord(at, op::Jpeg, "is too short");
     }},
    {"brush_offset_at_another_record",
     [](SpoolBuilder& b) {
       const size_t fillAt = b.Position();
       b.FillRect(0xF0, {0, 0, 1, 1});
       DrawStateFields state;
       state.mask = 0x0008;
       // The offset is a real one, but a fill record stands there and not a brush. Being inside
       // the file is thus not enough; the record found must be a brush as well. The message
       // repeats the whole reference, marker bit included.
       state.fillBrush = static_cast<uint32_t>(fillAt) | 0x20000000;
       const size_t at = b.Position();
       b.DrawState(state);
       return "FillRect rop=0xf0 0,0,1,1 | SetDrawState mask=0x0008 fill=0x" + Hex8(state.fillBrush) + " | " +
              BadRecord(at, op::DrawState, "names brush " + Hex8(state.fillBrush) + ", which the file does not define");
     }},
    {"brush_id_not_in_the_table",
     [](SpoolBuilder& b) {
       // In these brush cases the SetDrawState line comes before the report, because references
       // are looked up after the state change has been passed on. 99 is 0x63, hence the 00000063
       // in both lines.
       DrawStateFields state;
       state.mask = 0x0080;
       state.penBrush = 99;
       const size_t at = b.Position();
       b.DrawState(state);
       return "SetDrawState mask=0x0080 pen=0x00000063 | " +
              BadRecord(at, op::DrawState, "names brush 00000063, which the file does not define");
     }},
    {"stock_brush_out_of_range",
     [](SpoolBuilder& b) {
       DrawStateFields state;
       state.mask = 0x0008;
       // Bit 31 makes this a stock brush, but there is none with the number 9. It is reported in
       // the same words as an id that is not in the table.
       state.fillBrush = 0x80000009;
       const size_t at = b.Position();
       b.DrawState(state);
       return "SetDrawState mask=0x0008 fill=0x80000009 | " +
              BadRecord(at, op::DrawState, "names brush 80000009, which the file does not define");
     }},
};

class BadRecordTest : public PlayerTest, public ::testing::WithParamInterface<BadCase> {};

// One good fill stands before the bad record and one after it. The first must be in the log; the
// second must not, and neither may an EndPage line, since playback stops at the report.
TEST_P(BadRecordTest, PlaysUpToTheRecordAndReportsIt) {
  SpoolBuilder builder;
  builder.StartDoc();
  builder.StartPage();
  builder.FillRect(0xCC, {1, 1, 2, 2});
  // Has to run at this point in the sequence: the case writes its records into the open page and
  // takes their offsets for the expected text.
  const std::string expected = GetParam().write(builder);
  builder.FillRect(0xF0, {3, 3, 4, 4});
  builder.EndPage();
  builder.EndDoc();
  Open(builder.Finish());
  EXPECT_EQ(player_.PlayRecords(PlayModePage, 0), 0);
  EXPECT_EQ(player_.Joined(), "StartPage 0 0,0 | ClipToPage | FillRect rop=0xcc 1,1,2,2 | " + expected);
  // Exactly one report, so the broken record does not set off further ones on the way out.
  EXPECT_EQ(player_.errors, std::vector<int>{6});
}

INSTANTIATE_TEST_SUITE_P(Records, BadRecordTest, ::testing::ValuesIn(kBadRecords),
                         [](const ::testing::TestParamInfo<BadCase>& param) { return std::string(param.param.name); });

// The player catches what an operation throws and turns it into a report that names the record and
// a return value of 0. Code 7 keeps this apart from code 6, which stands for records that are
// themselves bad.
TEST_F(PlayerTest, AnOperationThatThrowsEndsPlaybackWithCode7AndTheRecord) {
  size_t at = 0;
  Open(OnePageWith(
      [&](SpoolBuilder& b) {
        b.FillRect(0xF0, {0, 0, 1, 1});
        // Taken between the first fill and the rectangle, since the report has to name the record
        // whose operation threw.
        at = b.Position();
        b.Shape(6, {{0, 0}, {3, 3}});
        b.FillRect(0xF0, {0, 0, 2, 2});
      },
      &at));
  player_.throwOn = "DrawRectangle";
  EXPECT_EQ(player_.PlayRecords(PlayModePage, 0), 0);
  char text[40];
  std::snprintf(text, sizeof text, "opcode 26 at offset %08zx", at);
  // The rectangle's own line is there because the recorder logs the call before it throws. The
  // fill behind it is missing.
  EXPECT_EQ(player_.Joined(),
            "StartPage 0 0,0 | ClipToPage | FillRect rop=0xf0 0,0,1,1 | DrawRectangle 0,0 3,3 | "
            "ReportError 7 " +
                std::string(text));
  EXPECT_EQ(player_.errors, std::vector<int>{7});

  player_.throwOn.clear();
  // Same file, same player, now with an operation that returns failure instead of throwing. This
  // also shows that a page can be played again after playback was broken off by an exception.
  player_.failOn = "FillRect";
  player_.log.clear();
  EXPECT_EQ(player_.PlayRecords(PlayModePage, 0), 0) << "an operation that fails ends the page";
  EXPECT_EQ(player_.Joined(), "StartPage 0 0,0 | ClipToPage | FillRect rop=0xf0 0,0,1,1");
  // The single error is the code 7 from the first half. The log was cleared in between but the
  // errors were not, so a report by the player would make this 2.
  EXPECT_EQ(player_.errors.size(), 1u) << "the failing operation reports for itself";
}

// Uses CVqPlayer itself instead of the recorder, so its own versions of the operations run. They
// must accept every kind of record in kJobs, since a failing operation would end the page with 0.
TEST_F(PlayerTest, ABarePlayerPlaysEveryRecordOfEveryJob) {
  SpoolBuilder builder;
  builder.StartDoc();
  builder.StartPage();
  for (const JobCase& job : kJobs) job.write(builder);
  builder.EndPage();
  builder.EndDoc();
  const std::string path = Put(builder.Finish());
  CVqPlayer player(FALSE);
  ASSERT_TRUE(player.Open(path.c_str(), 0, 0, nullptr));
  // Three plays from one open file, in three modes; each has to position itself without relying on
  // where the one before stopped.
  EXPECT_EQ(player.PlayRecords(PlayModeAll, 0), 1);
  EXPECT_EQ(player.PlayRecords(PlayModePage, 0), 1);
  EXPECT_EQ(player.PlayRecords(PlayModeTrailer, 0), 1);
  EXPECT_EQ(ReportCount(), 0u) << Reports();
}

// XOR, AND, XOR with one source S and a mask M keeps the target D where M is 1 and shows S where
// it is 0, which equals (D & M) | (S & ~M). With S = 0x55, M = 0x0F and D = 0xFF the steps give
// 0xAA, 0x0A, 0x5F, and the short form gives 0x0F | 0x50 = 0x5F.
TEST_F(PlayerTest, TheXorReductionSwitchDecidesWhetherASequenceIsReduced) {
  const Bytes xor8 = PackedDib(8, 8, 1, {0, 0xFFFFFF}, kMonoBits);
  const Bytes mask = PackedDib(8, 8, 1, {0, 0xFFFFFF}, Bytes(32, 0x0F));
  size_t first = 0;
  const Bytes job = OnePageWith(
      [&](SpoolBuilder& b) {
        b.Dib(0x66, kSource, kTarget, xor8);
        b.Dib(0x88, kSource, kTarget, mask);
        b.Dib(0x66, kSource, kTarget, xor8);
      },
      &first);
  const std::string dib = " src=0,0,8,8 dst=10,10,18,18 dib=8x8x1 compression=0 length=97";
  for (const int enabled : {0, 1}) {
    CRecordingPlayer player;
    // Set before Open, and read back after it, so opening a file must not put the switch back to
    // its default.
    player.EnableXorReduction(enabled);
    ASSERT_TRUE(player.Open(Put(job).c_str(), 0, 0, nullptr));
    EXPECT_EQ(player.IsXorReductionEnabled(), enabled);
    player.log.clear();
    ASSERT_EQ(player.PlayRecords(PlayModePage, 0), 1) << player.Joined();
    const std::string drawn = player.Joined();
    if (enabled) {
      // Only the signs of a reduction are checked: no XOR draw is left, and there is an OR draw
      // (0xee) with the same placement and format. How the AND step appears is left open.
      EXPECT_EQ(drawn.find("DrawDib rop=0x66"), std::string::npos) << drawn;
      EXPECT_NE(drawn.find("DrawDib rop=0xee" + dib), std::string::npos) << drawn;
    } else {
      EXPECT_EQ(drawn, "StartPage 0 0,0 | ClipToPage | DrawDib rop=0x66" + dib + " | DrawDib rop=0x88" + dib +
                           " | DrawDib rop=0x66" + dib + " | EndPage");
    }
  }
}

// --- Points ---------------------------------------------------------------------------

TEST_F(PlayerTest, ThePointBufferIsSizedFromTheTocAndNeverShrinks) {
  // The capacity is the largest subpath plus two: 40 gives 42. The second claim is held to the
  // 65535 points a subpath can have, giving 65537, so an absurd count does not lead to an absurd
  // allocation.
  for (const uint32_t claimed : {40u, 0xFFFFFFFFu}) {
    SpoolBuilder builder;
    builder.StartDoc();
    builder.StartPage();
    builder.Path(op::StrokePath, 0, {{0x03, std::vector<Point16>(40, Point16{-1, 2})}});
    builder.EndPage();
    builder.EndDoc();
    builder.Toc().largestSubpath = claimed;
    CRecordingPlayer player;
    ASSERT_TRUE(player.Open(Put(builder.Finish()).c_str(), 0, 0, nullptr)) << Reports();
    EXPECT_EQ(player.GetPointCapacity(), claimed == 40 ? 42 : 65537) << "a subpath counts its points in a WORD";
  }
  CRecordingPlayer player;
  // The points are stored as signed 16-bit pairs and widened to POINT. The extreme values fail if
  // the sign is lost on the way.
  const SPoint points[] = {{-32768, 32767}, {5, -6}, {0, 0}};
  POINT* widened = player.LoadPoints(points, 3);
  ASSERT_NE(widened, nullptr);
  // LoadPoints makes room for two more points than it is given, 3 + 2 = 5, the same margin as on
  // opening. ReservePoints adds none: asking for 100 gives exactly 100, and asking for 2 leaves
  // the 5 alone.
  EXPECT_EQ(player.GetPointCapacity(), 5);
  EXPECT_EQ(widened[0].x, -32768);
  EXPECT_EQ(widened[0].y, 32767);
  EXPECT_EQ(widened[1].y, -6);
  EXPECT_EQ(player.ReservePoints(2), 1);
  EXPECT_EQ(player.GetPointCapacity(), 5);
  EXPECT_EQ(player.ReservePoints(100), 1);
  EXPECT_EQ(player.GetPointCapacity(), 100);
  // A negative count is refused instead of being turned into a huge unsigned size.
  EXPECT_EQ(player.LoadPoints(points, -1), nullptr);
}

// --- The page mapping -----------------------------------------------------------------

struct MappingCase {
  // One mapping and what it must do to the coordinate 10 on each axis. IsScaling turns true only
  // when an extent differs by more than the snapping allows.
  RECT page, device;
  BOOL scaling;
  int mapX10, mapY10;  // MapX(10), MapY(10)
};

// Small differences between page and device are dropped so that a nearly equal page is drawn
// without scaling. Extents and origins are judged separately: in the second row the width of 1002
// snaps to 1000, but the left edge of 20 does not. The top edge of 3 then stays as well, so Y 10
// maps to 13.
TEST_F(PlayerTest, PageMappingSnapsExtentsAndOriginsWithinFiveUnits) {
  const MappingCase rows[] = {
      {{0, 0, 1000, 800}, {2, 3, 1004, 802}, FALSE, 10, 10},     // both snap: the identity
      {{0, 0, 1000, 800}, {20, 3, 1022, 802}, FALSE, 30, 13},    // the origin does not snap
      {{0, 0, 1000, 800}, {0, 0, 1006, 800}, TRUE, 10, 10},      // 6 units wider: scaling
      {{0, 0, 1000, 800}, {0, 0, 500, 400}, TRUE, 5, 5},         // half
      {{100, 100, 300, 300}, {0, 0, 100, 100}, TRUE, -45, -45},  // (10 - 100) / 2
      {{0, 0, 1000, 1000}, {5, -5, 1005, 995}, FALSE, 10, 10},   // five units is still the same origin
  };
  for (const MappingCase& row : rows) {
    CRecordingPlayer player;
    player.SetPageMapping(&row.page, &row.device);
    EXPECT_EQ(player.IsScaling(), row.scaling) << row.device.left << "," << row.device.right;
    EXPECT_EQ(player.MapX(10), row.mapX10) << row.device.left << "," << row.device.right;
    EXPECT_EQ(player.MapY(10), row.mapY10) << row.device.top << "," << row.device.bottom;
    // The device rectangle is kept as given, even where the mapping snapped: the first row still
    // reports 1004.
    EXPECT_EQ(player.GetDeviceRect().right, row.device.right);
  }
}

// The scale is one third across and two thirds down, so a mix-up of the axes shows in nearly every
// line. Results are rounded to the nearest unit.
TEST_F(PlayerTest, PageMappingScalesRoundsAndKeepsSmallThingsVisible) {
  CRecordingPlayer player;
  const RECT page{0, 0, 3000, 3000};
  const RECT device{0, 0, 1000, 2000};
  player.SetPageMapping(&page, &device);
  EXPECT_EQ(player.ScaleX(3, FALSE), 1);
  EXPECT_EQ(player.ScaleX(4, FALSE), 1);    // 1.33
  EXPECT_EQ(player.ScaleX(-2, FALSE), -1);  // -0.67 to the nearest
  EXPECT_EQ(player.ScaleX(1, FALSE), 0);
  // The second argument asks that nothing vanish: a third of a unit rounds to 0 and is raised to
  // 1. A true zero stays zero, as the next line checks.
  EXPECT_EQ(player.ScaleX(1, TRUE), 1);
  EXPECT_EQ(player.ScaleX(0, TRUE), 0);
  EXPECT_EQ(player.ScaleY(3, FALSE), 2);
  EXPECT_EQ(player.UnscaleX(100), 300);
  POINT size{30, 30};
  player.ScaleSize(&size);
  EXPECT_EQ(size.x, 10);
  EXPECT_EQ(size.y, 20);
  POINT point{300, 300};
  player.MapPoint(&point);
  EXPECT_EQ(point.x, 100);
  EXPECT_EQ(point.y, 200);
  // Both edges are mapped on their own, 9 / 3 = 3 and 10 / 3 = 3.33, and both round to 3, so the
  // rectangle closes.
  RECT thin{9, 9, 10, 10};
  player.MapRect(&thin, FALSE);
  EXPECT_EQ(thin.right - thin.left, 0);
  RECT kept{9, 9, 10, 10};
  // Across, the right edge is pushed out to 4. Down, nothing needs doing: 9 * 2 / 3 = 6 and 10 * 2
  // / 3 = 6.67, which rounds to 7.
  player.MapRect(&kept, TRUE);
  EXPECT_EQ(kept.left, 3);
  EXPECT_EQ(kept.right, 4) << "a rectangle that had a width keeps one unit";
  EXPECT_EQ(kept.top, 6);
  EXPECT_EQ(kept.bottom, 7);
  // The left edge maps to 7 and the right to 3. The right edge is left alone, although the flag is
  // set.
  RECT inverted{20, 20, 10, 10};
  player.MapRect(&inverted, TRUE);
  EXPECT_EQ(inverted.right, 3) << "only rectangles in order are kept open";

  const RECT flat{0, 0, 0, 0};
  player.SetPageMapping(&flat, &device);
  EXPECT_EQ(player.ScaleX(10, FALSE), -1) << "a source without extent: MulDiv's -1, no division by zero";
}

class ScalePageTest : public PlayerTest {
 protected:
  // A letter page at 300 dpi with its printable area and content, and a
  // small photo page.
  void OpenLetter(uint16_t resolution = 300, bool noDocumentContent = false) {
    // Makes three pages: 0 is the letter page with content, 1 the photo page without any, 2 is
    // blank. The letter paper is 2550 by 3300 units with a printable area of 2450 by 3200 that
    // starts 50 units in. The photo page's printable area covers its whole paper of 1200 by 1800,
    // 4 by 6 inches.
    JobOptions options;
    options.resolution = resolution;
    SpoolBuilder builder(options);
    builder.StartDoc();
    builder.StartPage();
    builder.FillRect(0xF0, {300, 400, 900, 1000});
    builder.EndPage({300, 400, 900, 1000});
    PageSetup photo;
    photo.paperWidth = 1200;
    photo.paperLength = 1800;
    photo.pageRect = {0, 0, 1200, 1800};
    builder.StartPage(photo);
    builder.EndPage();
    builder.BlankPage();
    builder.EndDoc();
    builder.Toc().resolution = resolution;
    // Takes the document's content away, so that fit mode 4 has only its margins to work from.
    if (noDocumentContent) builder.Toc().portraitContent = kNoContent;
    Open(builder.Finish());
  }
};

TEST_F(ScalePageTest, EachFitModePlacesItsRectangleAndLeavesTheMappingAsItWas) {
  OpenLetter();
  const RECT identityPage{0, 0, 100, 100};
  // Sets a mapping that can be recognised afterwards: under the identity 10 stays 10, while
  // fitting 2450 units into 850 would bring it down to about 3.
  player_.SetPageMapping(&identityPage, &identityPage);
  const RECT target{0, 0, 850, 1100};
  // Mode 4 measures its three inches, 900 units, on the printable area. The left edge is the
  // smaller of 300 and 900; the right is the larger of 900 and 2450 - 900 = 1550, so the width is
  // 1250. Down the page it runs from 400 to 3200 - 900 = 2300, a height of 1900.
  struct Row {
    int fitMode;
    LONG left, top;      // of the placement
    LONG width, height;  // of the placement at least
  } rows[] = {
      {1, -50, -50, 2550, 3300},  // the paper, in printable-area coordinates
      {2, 0, 0, 2450, 3200},      // the printable area
      {3, 300, 400, 600, 600},    // the page's content
      {4, 300, 400, 1250, 1900},  // the document's content, widened to three inches from each edge
  };
  for (const Row& row : rows) {
    RECT placement, device;
    player_.ScalePage(0, &target, row.fitMode, &placement, &device);
    EXPECT_EQ(placement.left, row.left) << row.fitMode;
    EXPECT_EQ(placement.top, row.top) << row.fitMode;
    EXPECT_GE(placement.right - placement.left, row.width) << row.fitMode;
    // The placement may come out up to three units larger than the rectangle asked for, and the
    // next check wants both directions to grow by the same amount.
    EXPECT_LE(placement.right - placement.left, row.width + 3) << row.fitMode;
    EXPECT_EQ(placement.bottom - placement.top - row.height, placement.right - placement.left - row.width);
    EXPECT_GE(device.left, target.left);
    EXPECT_LE(device.right, target.right);
    EXPECT_GE(device.top, target.top);
    EXPECT_LE(device.bottom, target.bottom);
    // Fitted: one side touches the target's edges; centred on the other.
    const bool byWidth = device.right - device.left >= 849;
    const bool byHeight = device.bottom - device.top >= 1099;
    EXPECT_TRUE(byWidth || byHeight) << row.fitMode;
    EXPECT_LE(std::abs((device.left - target.left) - (target.right - device.right)), 1) << row.fitMode;
    EXPECT_LE(std::abs((device.top - target.top) - (target.bottom - device.bottom)), 1) << row.fitMode;
    // The last spool unit of the page's rectangle maps inside the device
    // rectangle (the placement may have grown by a unit or two for it).
    CRecordingPlayer probe;
    probe.SetPageMapping(&placement, &device);
    // Right and bottom lie outside a rectangle, so its last unit is at left + width - 1. The
    // comparisons below are strict for the same reason: a corner mapped onto device.right would
    // already be cut off.
    POINT corner{row.left + row.width - 1, row.top + row.height - 1};
    probe.MapPoint(&corner);
    EXPECT_LT(corner.x, device.right) << row.fitMode;
    EXPECT_LT(corner.y, device.bottom) << row.fitMode;
    EXPECT_EQ(player_.MapX(10), 10) << "the mapping in force is restored";
    EXPECT_FALSE(player_.IsScaling());
  }
}

// Without document content, the margins alone set the rectangle of mode 4. The second half uses
// the photo page, where 900 units from the left and 1200 - 900 = 300 from the right would cross
// over.
TEST_F(ScalePageTest, FitMode4OnAPageSmallerThanItsMarginsStaysInOrder) {
  OpenLetter(300, true);
  const RECT target{0, 0, 400, 600};
  RECT placement, device;
  player_.ScalePage(0, &target, 4, &placement, &device);
  EXPECT_EQ(placement.left, 900) << "three inches on a letter page";
  EXPECT_EQ(placement.top, 900);
  EXPECT_GE(placement.right, 1550);
  // A third of 4 x 6 inches instead of three inches, which would turn the
  // source inside out.
  player_.ScalePage(1, &target, 4, &placement, &device);
  // A third of 1200 is 400 and a third of 1800 is 600, which leaves the middle of the page, 400 to
  // 800 across and 600 to 1200 down.
  EXPECT_EQ(placement.left, 400);
  EXPECT_EQ(placement.top, 600);
  EXPECT_GE(placement.right, 800);
  EXPECT_GE(placement.bottom, 1200);
  EXPECT_GT(device.right, device.left);
  EXPECT_GT(device.bottom, device.top);
}

// A resolution of 0 gives no length for an inch. The printable area is known in spool units, so
// mode 2 can still place its full width of 2450.
TEST_F(ScalePageTest, WithoutAResolutionThePageIsStillPlaced) {
  OpenLetter(0);
  const RECT target{0, 0, 850, 1100};
  RECT placement, device;
  player_.ScalePage(0, &target, 2, &placement, &device);
  EXPECT_EQ(placement.right, 2450);
  EXPECT_GT(device.right, 0);
}

TEST_F(ScalePageTest, NothingIsPlacedForABlankPageAPageOutOfRangeOrAnUnknownFitMode) {
  OpenLetter();
  const RECT target{0, 0, 850, 1100};
  // Page 2 is the blank one, 3 and -1 lie outside the three pages, and 5 and 0 are just outside
  // the fit modes 1 to 4.
  for (const auto& [page, fitMode] : std::vector<std::pair<int, int>>{{2, 1}, {3, 1}, {-1, 1}, {0, 5}, {0, 0}}) {
    // Filled with ones so that the zeros expected below must have been written by ScalePage; a
    // call that returned without touching the rectangles would fail.
    RECT placement{1, 1, 1, 1}, device{1, 1, 1, 1};
    player_.ScalePage(page, &target, fitMode, &placement, &device);
    // Joining the four edges with OR gives 0 only if each of them is 0.
    EXPECT_EQ(placement.left | placement.top | placement.right | placement.bottom, 0) << page << "/" << fitMode;
    EXPECT_EQ(device.left | device.top | device.right | device.bottom, 0) << page << "/" << fitMode;
  }
  // A page without content under fit mode 3 has nothing to place either.
  RECT placement, device;
  // Page 1 is a valid page and 3 a valid mode, so it is the missing content alone that leaves the
  // device rectangle empty.
  player_.ScalePage(1, &target, 3, &placement, &device);
  EXPECT_EQ(device.right, 0);
}

}  // namespace
}  // namespace vqxtest
