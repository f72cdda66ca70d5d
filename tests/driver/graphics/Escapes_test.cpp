// The driver's escapes: the support query, the technology name, the
// PASSTHROUGH face-name pairs in the trailer, and the path escapes that
// capture a path, draw it and make it the clip in place of the engine's.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "driver/graphics/Escapes.h"
#include "formats/spool/VqPath.h"
#include "platform/ddi/printer_dc.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/regions.h"
#include "tests/driver/driver_fixture.h"

namespace {

// Exercises the driver's escapes in two ways: by calling DrvEscape on a bare Device, and by
// sending them through ExtEscape on a printer DC and reading back the finished job file. The job
// tests open a document and a page, mix escapes with GDI drawing, end both and compare the page's
// opcodes with an expected list. Small helpers pack the escape inputs and filter the records. The
// order of calls matters: a path is captured between BEGIN_PATH and END_PATH, a clip mode then
// acts on that path, and the file is read after EndDoc.
constexpr char16_t kPrinter[] = u"Vellum PDF";
using Bytes = std::vector<uint8_t>;
using Record = vqxtest::BodyRecord;

// A PASSTHROUGH input: the type WORD, then the strings as given.
Bytes PassThroughInput(WORD type, const std::vector<uint8_t>& strings) {
  // The vector starts as just the type WORD and the strings follow without padding, so type 2 with
  // a wide "A" gives the bytes 02 00 41 00 on a little-endian machine.
  Bytes input(sizeof type);
  std::memcpy(input.data(), &type, sizeof type);
  input.insert(input.end(), strings.begin(), strings.end());
  return input;
}

// Copies the code units in machine byte order and adds no terminator, so the text must carry its
// own zeros. Callers therefore build the string with an explicit length: u"A\0B\0\0" with 5 gives
// ten bytes, where a string made from the bare literal would stop after the "A".
Bytes Wide(const std::u16string& text) {
  Bytes bytes(text.size() * 2);
  std::memcpy(bytes.data(), text.data(), bytes.size());
  return bytes;
}

// Input for END_PATH with a solid black pen and a red brush; the caller picks the render mode and
// whether the brush counts. Members not set here stay zero. A test that needs another pen changes
// pen.style in the returned copy.
PathInfo Pen(WORD renderMode, UINT brushStyle) {
  PathInfo info{};
  info.renderMode = renderMode;
  info.fillMode = 1;
  info.pen.style = PS_SOLID;
  info.pen.width = {3, 0};
  info.pen.color = RGB(0, 0, 0);
  info.brush.style = brushStyle;
  info.brush.color = RGB(255, 0, 0);
  return info;
}

class EscapesTest : public vqxtest::DriverTest {
 protected:
  // The printer must be installed under kPrinter before a test names it in CreateDCW.
  void SetUp() override {
    DriverTest::SetUp();
    InstallPrinterWithDriver(kPrinter);
  }

  // Passes no output buffer, so a caller sees the return value and nothing else. The escape that
  // writes a result, the technology name, is tested through DrvEscape instead.
  static int Esc(HDC dc, int escape, const void* input = nullptr, int inputSize = 0) {
    return ExtEscape(dc, escape, inputSize, static_cast<LPCSTR>(input), 0, nullptr);
  }
  // The mode travels by address as a two-byte WORD; the parameter lives as long as the call that
  // reads it.
  static int ClipTo(HDC dc, WORD mode) { return Esc(dc, kEscClipToPath, &mode, sizeof mode); }
  // Hides the GDI function of the same name inside the tests, which is why those that close an
  // ordinary GDI path write ::EndPath.
  static int EndPath(HDC dc, const PathInfo& info) { return Esc(dc, kEscEndPath, &info, sizeof info); }

  // Leaves out the draw-state records unless asked for them, so that the expected lists show only
  // clips, drawing and page brackets and do not change with the pens and brushes set in between.
  static std::vector<uint8_t> Opcodes(const std::vector<Record>& records, bool withState = false) {
    std::vector<uint8_t> out;
    for (const Record& r : records)
      if (withState || r.opcode != OpDrawState) out.push_back(r.opcode);
    return out;
  }
  // Keeps the file order, which the face-name test relies on: index 0 is the record that stands
  // first in the file.
  static std::vector<Record> Only(const std::vector<Record>& records, uint8_t opcode) {
    std::vector<Record> out;
    for (const Record& r : records)
      if (r.opcode == opcode) out.push_back(r);
    return out;
  }
  // Every record of the job file with its body.
  std::vector<Record> AllRecords() {
    // The bytes are read once, and both the listing and the bodies come from that one copy. Unlike
    // PageRecords, this reaches records outside a page, such as the face names in the trailer.
    const Bytes file = Contents(JobPath());
    std::vector<Record> out;
    for (const vqxtest::ListedRecord& r : vqxtest::ListRecords(file))
      out.push_back({r.opcode, vqxtest::RecordBody(file, r)});
    return out;
  }
};

// Each round makes a new device, so the escape state starts empty, and writes the setting straight
// into the private devmode. The setting doubles as the expected value: with 1 the path escapes
// answer 1 and leave one level and one saved entry, with 0 they answer 0 and leave nothing.
TEST_F(EscapesTest, SupportQueryAnswersByEscapeAndThePathEscapeSetting) {
  for (WORD pathEscapes : {0, 1}) {
    Device device = MakeDevice();
    device.pdev->devMode.priv.PathEscapes = pathEscapes;
    // The escapes stand here as plain numbers, so the table does not move along with the constants
    // of Escapes.h. Only 4096 to 4098 follow the setting; the other answers are the same in both
    // rounds.
    struct Case {
      DWORD escape;
      ULONG answer;
    } cases[] = {{8, 1},
                 {19, 1},
                 {20, 1},
                 {25, 0},
                 {2049, 0},
                 {4115, 0},
                 {4096, pathEscapes},
                 {4097, pathEscapes},
                 {4098, pathEscapes},
                 {0, 0}};
    for (const Case& c : cases) {
      DWORD escape = c.escape;
      EXPECT_EQ(DrvEscape(device.surface(), kEscQuerySupport, sizeof escape, &escape, 0, nullptr), c.answer)
          << c.escape << " with PathEscapes " << pathEscapes;
    }
    DWORD escape = kEscPassThrough;
    // Two bytes cannot hold the DWORD that names the escape, and a null input has nothing to read
    // although its size says 4. Both answer 0, as does an escape number the driver does not know.
    EXPECT_EQ(DrvEscape(device.surface(), kEscQuerySupport, 2, &escape, 0, nullptr), 0u) << "short input";
    EXPECT_EQ(DrvEscape(device.surface(), kEscQuerySupport, 4, nullptr, 0, nullptr), 0u);
    EXPECT_EQ(DrvEscape(device.surface(), 12345, 0, nullptr, 0, nullptr), 0u);

    PathInfo info = Pen(kRenderClosed, BS_NULL);
    WORD save = kClipSave;
    // A save between BEGIN_PATH and END_PATH is allowed and leaves the open level alone: depth and
    // the saved list each stand at 1 afterwards when the setting is on.
    EXPECT_EQ(DrvEscape(device.surface(), kEscBeginPath, 0, nullptr, 0, nullptr), pathEscapes);
    EXPECT_EQ(DrvEscape(device.surface(), kEscClipToPath, sizeof save, &save, 0, nullptr), pathEscapes);
    EXPECT_EQ(device.pdev->document->escape.depth, pathEscapes);
    EXPECT_EQ(device.pdev->document->escape.saved.size(), pathEscapes);
    EXPECT_EQ(DrvEscape(device.surface(), kEscEndPath, sizeof info, &info, 0, nullptr), 0u) << "no path captured";
    // END_PATH returned 0 because nothing was drawn since BEGIN_PATH, yet the level goes from 1
    // back to 0. A bracket that caught nothing does not stay open.
    EXPECT_EQ(device.pdev->document->escape.depth, 0u);
  }
}

// The name has 9 characters, so 10 bytes are the least that will do. The result counts the
// characters without the terminator, and the string comparison passes only if the terminator was
// written over the '#' filling.
TEST_F(EscapesTest, TechnologyNameNeedsRoomForItsTerminator) {
  Device device = MakeDevice();
  char out[16];
  std::memset(out, '#', sizeof out);
  EXPECT_EQ(DrvEscape(device.surface(), kEscGetTechnology, 0, nullptr, 10, out), 9u);
  EXPECT_STREQ(out, "Quillmark");
  // The buffer is filled again because the first call left the name in it; without this the check
  // of out[0] would see the old text.
  std::memset(out, '#', sizeof out);
  EXPECT_EQ(DrvEscape(device.surface(), kEscGetTechnology, 0, nullptr, 9, out), 0u);
  EXPECT_EQ(out[0], '#') << "nothing written into a short buffer";
}

TEST_F(EscapesTest, PassThroughPairsEndTheDocumentNewestFirstAndOnlyThatDocument) {
  HDC dc = CreateDCW(u"WINSPOOL", kPrinter, nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  // One pair and the end of the list: "A", "B", then an empty string. The explicit length keeps
  // the zeros inside the literal.
  const Bytes wide = PassThroughInput(2, Wide(std::u16string(u"A\0B\0\0", 5)));
  EXPECT_EQ(Esc(dc, kEscPassThrough, wide.data(), static_cast<int>(wide.size())), 0) << "before any document";
  DOCINFOW info{sizeof(DOCINFOW), u"Faces", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(dc, &info), 0);
  ASSERT_GT(StartPage(dc), 0);
  // The result counts characters with their zeros, not bytes: 5 for ten bytes of strings.
  EXPECT_EQ(Esc(dc, kEscPassThrough, wide.data(), static_cast<int>(wide.size())), 5);
  // A name of 40 characters is longer than a face name may be; 31 are kept. The accepted count is
  // that of the shortened text: 31, its zero, "Emb", its zero and the final zero, 37 together.
  const std::string longName(40, 'x');
  Bytes ansiStrings(longName.begin(), longName.end());
  for (char c : std::string("\0Emb\0\0", 6)) ansiStrings.push_back(static_cast<uint8_t>(c));
  const Bytes ansi = PassThroughInput(1, ansiStrings);
  EXPECT_EQ(Esc(dc, kEscPassThrough, ansi.data(), static_cast<int>(ansi.size())), 31 + 1 + 3 + 1 + 1);
  // Each input breaks a single rule of the format. They must also leave nothing behind, which the
  // count of two face-name records after the document shows.
  struct Refused {
    const char* what;
    Bytes input;
  } refused[] = {
      {"no final empty string", PassThroughInput(2, Wide(std::u16string(u"A\0B\0", 4)))},
      {"a string without its terminator", PassThroughInput(1, Bytes{'F', 'a', 'c', 'e'})},
      {"an odd byte after wide strings", PassThroughInput(2, Bytes{'A', 0, 'B'})},
      {"type 3", PassThroughInput(3, Wide(std::u16string(u"A\0B\0\0", 5)))},
      {"no type", Bytes{2}},
  };
  for (const Refused& r : refused) {
    EXPECT_EQ(Esc(dc, kEscPassThrough, r.input.data(), static_cast<int>(r.input.size())), 0) << r.what;
  }
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  const auto faces = Only(AllRecords(), OpEmbFaceNames);
  ASSERT_EQ(faces.size(), 2u);
  // The body is bytes, so it is copied into 16-bit units for the comparison. The strings came in
  // as single-byte text and are stored wide. This record comes first although its call was the
  // second.
  std::u16string newest(faces[0].body.size() / 2, u'\0');
  std::memcpy(newest.data(), faces[0].body.data(), faces[0].body.size());
  EXPECT_EQ(newest, std::u16string(31, u'x') + std::u16string(u"\0Emb\0\0", 6));
  // The older pair comes last, with exactly the bytes that followed the type WORD in its input.
  EXPECT_EQ(faces[1].body, Wide(std::u16string(u"A\0B\0\0", 5)));
  EXPECT_TRUE(Reader().Read(JobPath()).opened);

  // The next document on the same DC has its own pairs only.
  ASSERT_GT(StartDocW(dc, &info), 0);
  ASSERT_GT(StartPage(dc), 0);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  EXPECT_TRUE(Only(AllRecords(), OpEmbFaceNames).empty());
}

// Walks one page through the states of the clip. From END_PATH on, the engine's clip is set aside;
// the inclusive mode puts the captured path in its place; the restore brings the engine's clip
// back. A matching save must come first, since a restore without one returns 0.
TEST_F(EscapesTest, AnEscapePathIsDrawnAndClipsInPlaceOfTheEnginesClipUntilRestored) {
  HDC dc = CreateDCW(u"WINSPOOL", kPrinter, nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  // Covers a quarter of the box of the ellipses drawn below, so the engine has a real clip to hand
  // over whenever its clip is in force.
  HRGN region = CreateRectRgn(0, 0, 50, 50);
  DOCINFOW info{sizeof(DOCINFOW), u"Escape paths", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(dc, &info), 0);
  ASSERT_GT(StartPage(dc), 0);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  EXPECT_EQ(ClipTo(dc, kClipSave), 1) << "saves no path";
  EXPECT_EQ(Esc(dc, kEscBeginPath), 1);
  EXPECT_TRUE(Rectangle(dc, 100, 100, 200, 300));  // captured, not drawn
  EXPECT_EQ(EndPath(dc, Pen(kRenderClosed, BS_NULL)), 1);
  // Without a pen the ellipses become plain fills, which keeps them apart from the stroke that
  // END_PATH draws.
  SelectObject(dc, GetStockObject(NULL_PEN));
  SelectClipRgn(dc, region);
  EXPECT_TRUE(Ellipse(dc, 0, 0, 100, 100));  // the engine's clip is not written
  EXPECT_EQ(ClipTo(dc, kClipInclusive), 1);
  EXPECT_TRUE(Ellipse(dc, 0, 0, 100, 100));
  EXPECT_EQ(ClipTo(dc, kClipRestore), 1);
  EXPECT_TRUE(Ellipse(dc, 0, 0, 100, 100));  // the engine's clip again
  EXPECT_EQ(ClipTo(dc, kClipRestore), 0) << "nothing saved";
  // Eight saves fit and the ninth is refused. The count starts from none because the restore above
  // used up the first save.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(ClipTo(dc, kClipSave), 1) << i;
  EXPECT_EQ(ClipTo(dc, kClipSave), 0) << "a ninth save";
  EXPECT_EQ(ClipTo(dc, 3), 0);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  const auto records = vqxtest::PageRecords(Contents(JobPath()));
  // Read in order: the captured rectangle is stroked, one fill has no clip before it, the next
  // follows the path clip and the last follows the engine's rectangles.
  EXPECT_EQ(Opcodes(records), (std::vector<uint8_t>{OpStartPage, OpStrokePathEx, OpFillPathEx, OpClipPathEx,
                                                    OpFillPathEx, OpClipRects, OpFillPathEx, OpEndPage}));
  const auto strokes = Only(records, OpStrokePathEx);
  ASSERT_EQ(strokes.size(), 1u);
  VqPathEx path;
  ASSERT_TRUE(DecodeVqPathEx(strokes[0].body.data(), static_cast<DWORD>(strokes[0].body.size()), &path));
  VqSubpathCursor cursor = FirstSubpath(&path);
  // The closing flag is wanted from the final subpath, so the loop runs to the end and keeps the
  // last one. It starts zeroed, so a path without subpaths fails the check.
  VqSubpath subpath{}, last{};
  while (NextSubpath(&cursor, &subpath)) last = subpath;
  EXPECT_NE(last.flags & PD_CLOSEFIGURE, 0) << "RENDER_CLOSED closes the last figure";
  EXPECT_EQ(Only(records, OpClipPathEx)[0].body, strokes[0].body) << "the clip is the escape path";
  DeleteObject(region);
  DeleteDC(dc);
}

// This clip is set without a save and never restored, so the test shows what ends it: the end of
// the document, not the end of the page.
TEST_F(EscapesTest, AnEscapeClipHoldsOnTheNextPageAndEndsWithItsDocument) {
  HDC dc = CreateDCW(u"WINSPOOL", kPrinter, nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  HRGN region = CreateRectRgn(0, 0, 50, 50);
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  SelectObject(dc, GetStockObject(NULL_PEN));
  DOCINFOW info{sizeof(DOCINFOW), u"Escape clip", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(dc, &info), 0);
  ASSERT_GT(StartPage(dc), 0);
  EXPECT_EQ(Esc(dc, kEscBeginPath), 1);
  EXPECT_TRUE(Ellipse(dc, 10, 10, 300, 300));
  // This mode draws nothing itself, yet it captures the path for the clip escape. The page
  // therefore goes from its start record straight to the clip.
  EXPECT_EQ(EndPath(dc, Pen(kRenderNoDisplay, BS_NULL)), 1);
  EXPECT_EQ(ClipTo(dc, kClipInclusive), 1);
  EXPECT_TRUE(Ellipse(dc, 0, 0, 100, 100));
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(StartPage(dc), 0);
  // A region selected while the escape clip is in force does not replace it. The path clip is
  // written again on the second page, ahead of its first drawing.
  SelectClipRgn(dc, region);
  EXPECT_TRUE(Ellipse(dc, 0, 0, 100, 100));
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  EXPECT_EQ(Opcodes(vqxtest::PageRecords(Contents(JobPath()))),
            (std::vector<uint8_t>{OpStartPage, OpClipPathEx, OpFillPathEx, OpEndPage, OpStartPage, OpClipPathEx,
                                  OpFillPathEx, OpEndPage}));

  // An END_PATH without BEGIN_PATH, and the next document: drawing and the
  // engine's clip as without escapes.
  ASSERT_GT(StartDocW(dc, &info), 0);
  ASSERT_GT(StartPage(dc), 0);
  // The refused END_PATH must not set the engine's clip aside. The region is still selected in the
  // DC, so the ellipse after it is clipped by rectangles.
  EXPECT_EQ(EndPath(dc, Pen(kRenderClosed, BS_NULL)), 0);
  EXPECT_TRUE(Ellipse(dc, 0, 0, 100, 100));
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  EXPECT_EQ(Opcodes(vqxtest::PageRecords(Contents(JobPath()))),
            (std::vector<uint8_t>{OpStartPage, OpClipRects, OpFillPathEx, OpEndPage}));
  DeleteObject(region);
  DeleteDC(dc);
}

// What is painted follows the pen and brush inside the END_PATH input, not those selected in the
// DC. END_PATH returns 1 even when both are null and no record results.
TEST_F(EscapesTest, FillsAndStrokeFillsTakeTheBrushAndNothingWhenBothAreNull) {
  struct Case {
    UINT penStyle;
    UINT brushStyle;
    std::vector<uint8_t> drawn;
  } cases[] = {
      {PS_NULL, BS_NULL, {}},
      {PS_NULL, BS_SOLID, {OpFillPathEx}},
      {PS_DOT, BS_SOLID, {OpStrokeFillPathEx}},
      {PS_DASH, BS_NULL, {OpStrokePathEx}},
  };
  for (const Case& c : cases) {
    HDC dc = CreateDCW(u"WINSPOOL", kPrinter, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOW info{sizeof(DOCINFOW), u"Render", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &info), 0);
    ASSERT_GT(StartPage(dc), 0);
    EXPECT_EQ(Esc(dc, kEscBeginPath), 1);
    EXPECT_TRUE(Rectangle(dc, 100, 100, 200, 300));
    PathInfo pathInfo = Pen(kRenderOpen, c.brushStyle);
    pathInfo.pen.style = c.penStyle;
    EXPECT_EQ(EndPath(dc, pathInfo), 1);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    std::vector<uint8_t> expected{OpStartPage};
    expected.insert(expected.end(), c.drawn.begin(), c.drawn.end());
    expected.push_back(OpEndPage);
    const auto records = vqxtest::PageRecords(Contents(JobPath()));
    EXPECT_EQ(Opcodes(records), expected) << c.penStyle << "/" << c.brushStyle;
    // Opcodes drops the state records, so a fill's state has to be looked for in the unfiltered
    // list.
    if (c.brushStyle == BS_SOLID) {
      ASSERT_FALSE(Only(records, OpDrawState).empty());
    }
  }
}

// A path with neither pen nor brush paints nothing, but an open path escape
// still takes it, whichever call draws it.
TEST_F(EscapesTest, APathWithNullPenAndBrushIsTakenByAPathEscapeAndOtherwiseDrawsNothing) {
  // Each function draws the same way inside and outside the escape bracket and returns the result
  // of its painting call. Rectangle stands for shapes drawn without a GDI path of their own.
  struct Case {
    const char* what;
    std::function<BOOL(HDC)> draw;
  } cases[] = {
      {"StrokeAndFillPath",
       [](HDC dc) {
         BeginPath(dc);
         Rectangle(dc, 100, 100, 200, 300);
         ::EndPath(dc);
         return StrokeAndFillPath(dc);
       }},
      {"FillPath",
       [](HDC dc) {
         BeginPath(dc);
         Ellipse(dc, 100, 100, 200, 300);
         ::EndPath(dc);
         return FillPath(dc);
       }},
      {"StrokePath",
       [](HDC dc) {
         BeginPath(dc);
         Rectangle(dc, 100, 100, 200, 300);
         ::EndPath(dc);
         return StrokePath(dc);
       }},
      {"Rectangle", [](HDC dc) { return Rectangle(dc, 100, 100, 200, 300); }},
  };
  for (const Case& c : cases) {
    for (bool escape : {false, true}) {
      HDC dc = CreateDCW(u"WINSPOOL", kPrinter, nullptr, nullptr);
      ASSERT_NE(dc, nullptr);
      SelectObject(dc, GetStockObject(NULL_PEN));
      SelectObject(dc, GetStockObject(NULL_BRUSH));
      DOCINFOW info{sizeof(DOCINFOW), u"Unpainted", nullptr, nullptr, 0};
      ASSERT_GT(StartDocW(dc, &info), 0);
      ASSERT_GT(StartPage(dc), 0);
      if (escape) {
        EXPECT_EQ(Esc(dc, kEscBeginPath), 1);
      }
      EXPECT_TRUE(c.draw(dc)) << c.what;
      if (escape) {
        // A return of 1 proves that the path arrived, since a bracket that caught nothing returns
        // 0. The stroke record then comes from the solid pen in the input; the DC itself has a
        // null pen.
        EXPECT_EQ(EndPath(dc, Pen(kRenderClosed, BS_NULL)), 1) << c.what << ": a path was captured";
      }
      ASSERT_GT(EndPage(dc), 0);
      ASSERT_GT(EndDoc(dc), 0);
      DeleteDC(dc);
      const auto expected = escape ? std::vector<uint8_t>{OpStartPage, OpStrokePathEx, OpEndPage}
                                   : std::vector<uint8_t>{OpStartPage, OpEndPage};
      EXPECT_EQ(Opcodes(vqxtest::PageRecords(Contents(JobPath()))), expected)
          << c.what << (escape ? " in" : " outside") << " a path escape";
    }
  }
}

// Played onto this printer, a page clips through the path escapes: a clip
// of several rectangles reaches the driver as the escape path and holds for
// the drawing under it.
TEST_F(EscapesTest, APlayedPageKeepsAClipOfSeveralRectangles) {
  HDC dc = CreateDCW(u"WINSPOOL", kPrinter, nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  // Two rectangles that do not touch, so neither one rectangle nor the bounding box can stand for
  // the region.
  HRGN clip = CreateRectRgn(100, 100, 300, 200);
  HRGN second = CreateRectRgn(400, 500, 600, 700);
  CombineRgn(clip, clip, second, RGN_OR);
  DOCINFOW info{sizeof(DOCINFOW), u"Recorded", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(dc, &info), 0);
  ASSERT_GT(StartPage(dc), 0);
  SelectObject(dc, GetStockObject(NULL_PEN));
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  SelectClipRgn(dc, clip);
  EXPECT_TRUE(Ellipse(dc, 0, 0, 800, 800));
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  const RECT page{0, 0, GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES)};
  // The bytes are taken now because the next document is read through JobPath() as well; the
  // recording then gets a path of its own to be played from.
  const Bytes recorded = Contents(JobPath());
  ASSERT_EQ(Opcodes(vqxtest::PageRecords(recorded)),
            (std::vector<uint8_t>{OpStartPage, OpClipRects, OpFillPathEx, OpEndPage}));
  const std::string recordedPath = "C:\\Jobs\\recorded.vqx";
  OpenBytes(recorded, recordedPath);

  ASSERT_GT(StartDocW(dc, &info), 0);
  ASSERT_GT(StartPage(dc), 0);
  EXPECT_TRUE(Reader().DrawPage(recordedPath, 0, dc, page, 2));
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  DeleteObject(clip);
  DeleteObject(second);

  const auto played = vqxtest::PageRecords(Contents(JobPath()));
  // Remembers the nearest clip record before each fill, as that is the one in force when the fill
  // is drawn. The pointers stay valid because the list of records does not change.
  const uint8_t* lastClip = nullptr;
  const Record* escapeClip = nullptr;
  size_t fills = 0;
  for (const Record& r : played) {
    if (r.opcode == OpClipRects || r.opcode == OpClipPathEx) lastClip = &r.opcode;
    if (r.opcode == OpClipPathEx) escapeClip = &r;
    if (r.opcode == OpFillPathEx) {
      ++fills;
      ASSERT_NE(lastClip, nullptr) << "the fill is clipped";
      EXPECT_EQ(*lastClip, OpClipPathEx) << "by the escape path";
    }
  }
  EXPECT_EQ(fills, 1u);
  ASSERT_NE(escapeClip, nullptr);
  VqPathEx path;
  ASSERT_TRUE(DecodeVqPathEx(escapeClip->body.data(), static_cast<DWORD>(escapeClip->body.size()), &path));
  std::vector<RECT> figures;
  VqSubpathCursor cursor = FirstSubpath(&path);
  VqSubpath subpath;
  while (NextSubpath(&cursor, &subpath)) {
    // Starts inside out so that the first point replaces all four sides. After (100,100) and
    // (300,200) the box is exactly that rectangle.
    RECT box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (WORD i = 0; i < subpath.pointCount; ++i) {
      const SPoint p = SubpathPoint(subpath, i);
      box = RECT{std::min<LONG>(box.left, p.x), std::min<LONG>(box.top, p.y), std::max<LONG>(box.right, p.x),
                 std::max<LONG>(box.bottom, p.y)};
    }
    figures.push_back(box);
  }
  ASSERT_EQ(figures.size(), 2u) << "one figure per rectangle";
  // The upper rectangle is expected first. Each side may be off by up to 2 after playing, so a
  // right edge from 298 to 302 passes for 300.
  const RECT wanted[] = {{100, 100, 300, 200}, {400, 500, 600, 700}};
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_NEAR(figures[i].left, wanted[i].left, 2) << i;
    EXPECT_NEAR(figures[i].top, wanted[i].top, 2) << i;
    EXPECT_NEAR(figures[i].right, wanted[i].right, 2) << i;
    EXPECT_NEAR(figures[i].bottom, wanted[i].bottom, 2) << i;
  }
}

}  // namespace
