// Vector drawing printed through a printer DC of the GDI stand-in on the
// virtual printer: the records the driver writes for paths, pens, brushes
// and clips, and the round trip (the job played back by the renderer looks
// like the same drawing made on a memory DC).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "driver/graphics/RectFill.h"
#include "formats/spool/VqPath.h"
#include "platform/base/error.h"
#include "platform/ddi/internal/engine_clip.h"
#include "platform/ddi/printer_dc.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/regions.h"
#include "support/base/ProductInfo.h"
#include "support/system/CDll.h"
#include "tests/driver/driver_fixture.h"
#include "tests/platform/gdi/canvas.h"

namespace {

constexpr char16_t kPrinter[] = u"Vellum PDF";
using Bytes = std::vector<uint8_t>;
using PageDrawing = std::function<void(HDC)>;

using Record = vqxtest::BodyRecord;

// Each test draws through Print and then takes apart the job file named by JobPath. Tests that
// print several times read the job after each Print and rely on it being the latest one.
class VectorRecordingTest : public vqxtest::DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    InstallPrinterWithDriver(kPrinter);
  }

  // Prints one document of a page per drawing; false when a call failed.
  bool Print(const std::vector<PageDrawing>& pages) {
    // A failed step turns ok false, and the short circuits then skip the rest: a page is drawn
    // only after its StartPage succeeded. The DC is deleted on that way out too. What the drawing
    // calls themselves return is not part of the result, so the drawings check it with their own
    // EXPECT lines.
    HDC dc = CreateDCW(u"WINSPOOL", kPrinter, nullptr, nullptr);
    if (dc == nullptr) return false;
    DOCINFOW info{sizeof(DOCINFOW), u"Vectors", nullptr, nullptr, 0};
    bool ok = StartDocW(dc, &info) > 0;
    for (const PageDrawing& draw : pages) {
      ok = ok && StartPage(dc) > 0;
      if (ok) draw(dc);
      ok = ok && EndPage(dc) > 0;
    }
    ok = ok && EndDoc(dc) > 0;
    DeleteDC(dc);
    return ok;
  }

  // The records of the job's pages, page start to page end, and the brush
  // records, with their bodies.
  std::vector<Record> PageRecords() { return vqxtest::PageRecords(Contents(JobPath())); }

  // The order of the records is kept, so comparing the whole list checks the sequence as well as
  // which records are there.
  static std::vector<uint8_t> Opcodes(const std::vector<Record>& records) {
    std::vector<uint8_t> out;
    for (const Record& r : records) out.push_back(r.opcode);
    return out;
  }
  // The matches are copied with their bodies, so a caller may pass the temporary that PageRecords
  // returns and keep the result.
  static std::vector<Record> Only(const std::vector<Record>& records, uint8_t opcode) {
    std::vector<Record> out;
    for (const Record& r : records)
      if (r.opcode == opcode) out.push_back(r);
    return out;
  }
};

template <class T>
T At(const Bytes& body, size_t offset) {
  // Fields lie at whatever offset the ones before them leave, often unaligned, so the value is
  // copied out rather than read through a cast pointer. The caller has to make sure that offset
  // plus the size of T lies within the body.
  T value{};
  std::memcpy(&value, body.data() + offset, sizeof value);
  return value;
}

// The offset in an OpDrawState body of the field of `bit` (in mask order).
size_t FieldOffset(const Bytes& body, WORD bit) {
  // A state body is a WORD mask followed by the fields whose bits are set, from the highest bit
  // down, with no gaps. With the mask 0xE0F2 of a geometric pen the colour (0x0080) lies at 2 + 1
  // + 1 + 4 = 8, the mix (0x0040) at 12 and the width (0x0020) at 13. A new field needs its row
  // here in mask order, or the offsets after it shift.
  const struct {
    WORD bit;
    size_t size;
  } fields[] = {{0x8000, 1}, {0x4000, 1}, {0x2000, 4}, {0x1000, 2}, {0x0080, 4}, {0x0040, 1},
                {0x0020, 1}, {0x0010, 1}, {0x0008, 4}, {0x0004, 1}, {0x0002, 1}};
  const WORD mask = At<WORD>(body, 0);
  size_t offset = 2;
  for (const auto& field : fields) {
    // A bit missing from the mask still gives the offset its field would have had, which belongs
    // to the next field. Callers therefore check the mask before they trust the value.
    if (field.bit == bit) break;
    if (mask & field.bit) offset += field.size;
  }
  return offset;
}

// The points of every subpath of a compact path body.
std::vector<std::vector<SPoint>> PathPoints(const Bytes& body) {
  VqPathEx path;
  // A body that does not decode fails the running test but does not end it, as the helper returns
  // a value and cannot use ASSERT.
  EXPECT_TRUE(DecodeVqPathEx(body.data(), static_cast<DWORD>(body.size()), &path));
  std::vector<std::vector<SPoint>> out;
  VqSubpathCursor cursor = FirstSubpath(&path);
  VqSubpath subpath;
  while (NextSubpath(&cursor, &subpath)) {
    // The entry is added before its points are read, so a subpath without points still counts and
    // the indexes match those in the record.
    out.emplace_back();
    for (WORD i = 0; i < subpath.pointCount; ++i) out.back().push_back(SubpathPoint(subpath, i));
  }
  return out;
}

TEST_F(VectorRecordingTest, StrokesAreRecordedAsCompressedPathsWithTheirPenState) {
  HPEN red = CreatePen(PS_SOLID, 3, RGB(255, 0, 0));
  ASSERT_TRUE(Print({[&](HDC dc) {
    HGDIOBJ old = SelectObject(dc, red);
    // The first three points lie on one horizontal line and the last three on one vertical line,
    // which gives the driver something to leave out.
    const POINT line[] = {{100, 100}, {110, 100}, {120, 100}, {120, 110}, {120, 120}};
    EXPECT_TRUE(Polyline(dc, line, 5));
    EXPECT_TRUE(Polyline(dc, line, 5));  // the same pen again: no new state
    // GDI does not delete an object that is selected into a DC, so the old pen goes back in before
    // the test deletes its own.
    SelectObject(dc, old);
  }}));
  DeleteObject(red);
  const auto records = PageRecords();
  EXPECT_EQ(Opcodes(records),
            (std::vector<uint8_t>{OpStartPage, OpDrawState, OpStrokePathEx, OpStrokePathEx, OpEndPage}));
  const Bytes& state = records[1].body;
  const WORD mask = At<WORD>(state, 0);
  // A pen wider than one pixel is geometric: cap, join and miter limit too.
  EXPECT_EQ(mask, 0x8000 | 0x4000 | 0x2000 | 0x0080 | 0x0040 | 0x0020 | 0x0010 | 0x0002);
  // CreatePen takes no cap, join or miter limit: its pens are round at ends and corners, and 10 is
  // the miter limit a DC starts with.
  EXPECT_EQ(state[FieldOffset(state, 0x8000)], ENDCAP_ROUND);
  EXPECT_EQ(state[FieldOffset(state, 0x4000)], JOIN_ROUND);
  EXPECT_EQ(At<FLOAT>(state, FieldOffset(state, 0x2000)), 10.0f);
  // A COLORREF has red in its low byte, so RGB(255, 0, 0) is 0x000000FF; the record sets the bit
  // 0x40000000 above the colour.
  EXPECT_EQ(At<DWORD>(state, FieldOffset(state, 0x0080)), 0x400000FFu) << "pen colour";
  EXPECT_EQ(state[FieldOffset(state, 0x0040)], 13) << "R2_COPYPEN";
  EXPECT_EQ(state[FieldOffset(state, 0x0020)], 3) << "pen width";
  EXPECT_EQ(state[FieldOffset(state, 0x0010)], 0) << "solid";
  EXPECT_EQ(state[FieldOffset(state, 0x0002)], 2) << "winding";
  const auto points = PathPoints(records[2].body);
  ASSERT_EQ(points.size(), 1u);
  // (110, 100) is gone, swallowed by the run from (100, 100) to (120, 100). (120, 110) stays
  // although it too lies on a straight run: it comes just before the last point.
  const std::vector<std::pair<int, int>> expected = {{100, 100}, {120, 100}, {120, 110}, {120, 120}};
  ASSERT_EQ(points[0].size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(points[0][i].x, expected[i].first);
    EXPECT_EQ(points[0][i].y, expected[i].second);
  }
}

// The engine hands cosmetic styles over in style units, which the driver
// lays out one step a unit; geometric ones in world units, spread over the
// eight steps. Set bits are gaps.
TEST_F(VectorRecordingTest, StyledPensAreRecordedWithTheirEightStepPattern) {
  const LOGBRUSH black{BS_SOLID, RGB(0, 0, 0), 0};
  // Dash, gap, dash, gap: 2 + 1 + 1 + 4 fills the eight steps exactly, so no rounding hides a step
  // in the wrong place.
  const DWORD userStyle[] = {2, 1, 1, 4};
  // The first step is the highest bit. The user style 2, 1, 1, 4 is thus 00 1 0 1111, or 0x2F, and
  // the cosmetic dash-dot 000 11 0 11, or 0x1B: three steps of dash, two of gap, one dot, two of
  // gap. The geometric dash-dot differs, 00001010 or 0x0A, because its lengths are scaled to the
  // eight steps.
  const struct {
    const char* name;
    HPEN pen;
    BYTE style;
  } cases[] = {
      {"cosmetic dash", CreatePen(PS_DASH, 1, RGB(0, 0, 0)), 0x03},
      {"cosmetic dot", CreatePen(PS_DOT, 0, RGB(0, 0, 0)), 0x55},
      {"cosmetic dash-dot", CreatePen(PS_DASHDOT, 1, RGB(0, 0, 0)), 0x1B},
      {"cosmetic dash-dot-dot", CreatePen(PS_DASHDOTDOT, 1, RGB(0, 0, 0)), 0x15},
      {"cosmetic user style, dash first", ExtCreatePen(PS_COSMETIC | PS_USERSTYLE, 1, &black, 4, userStyle), 0x2F},
      {"geometric dash", ExtCreatePen(PS_GEOMETRIC | PS_DASH, 6, &black, 0, nullptr), 0x03},
      {"geometric dash-dot", ExtCreatePen(PS_GEOMETRIC | PS_DASHDOT, 6, &black, 0, nullptr), 0x0A},
      {"solid", CreatePen(PS_SOLID, 1, RGB(0, 0, 0)), 0x00},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.pen, nullptr);
    // Every pen gets a job of its own, so the one state record found below can be no other pen's.
    ASSERT_TRUE(Print({[&](HDC dc) {
      HGDIOBJ old = SelectObject(dc, c.pen);
      MoveToEx(dc, 100, 100, nullptr);
      EXPECT_TRUE(LineTo(dc, 900, 100));
      SelectObject(dc, old);
    }}));
    DeleteObject(c.pen);
    const auto states = Only(PageRecords(), OpDrawState);
    ASSERT_EQ(states.size(), 1u);
    const Bytes& state = states[0].body;
    // The style has to be in the mask even for the solid pen, which writes 0x00. Without this
    // check FieldOffset would point at the next field and the comparison would mean nothing.
    ASSERT_NE(At<WORD>(state, 0) & 0x0010, 0);
    EXPECT_EQ(state[FieldOffset(state, 0x0010)], c.style);
  }
}

TEST_F(VectorRecordingTest, CountsAndPenWidthsTakeTheirLongFormsBeyondAByte) {
  // 253 is the largest count stored in the byte itself. 254 in that byte announces a WORD count
  // after it, so a path of exactly 254 points needs the long form as well.
  const struct {
    int points;
    bool wordCount;
  } counts[] = {{253, false}, {254, true}, {300, true}};
  for (const auto& c : counts) {
    HPEN wide = CreatePen(PS_SOLID, 300, RGB(0, 0, 255));
    ASSERT_TRUE(Print({[&](HDC dc) {
      std::vector<POINT> zigzag;
      // The points alternate between y 100 and 102: (100, 100), (102, 102), (104, 100). No three
      // in a row lie on a line, so none is dropped and the recorded count is the count drawn.
      for (int i = 0; i < c.points; ++i) zigzag.push_back({100 + i * 2, 100 + (i % 2) * 2});
      HGDIOBJ old = SelectObject(dc, wide);
      EXPECT_TRUE(Polyline(dc, zigzag.data(), c.points));
      SelectObject(dc, old);
    }}));
    DeleteObject(wide);
    const auto paths = Only(PageRecords(), OpStrokePathEx);
    ASSERT_EQ(paths.size(), 1u);
    const Bytes& body = paths[0].body;
    // Byte 0 holds the path's flags and byte 1 the number of subpaths; the point count of the
    // first subpath starts at byte 3, and its long form at byte 4.
    EXPECT_EQ(body[1], 1) << "one subpath";
    if (c.wordCount) {
      EXPECT_EQ(body[3], 254);
      EXPECT_EQ(At<WORD>(body, 4), c.points);
    } else {
      EXPECT_EQ(body[3], c.points);
    }
    const auto states = Only(PageRecords(), OpDrawState);
    ASSERT_FALSE(states.empty());
    const WORD mask = At<WORD>(states[0].body, 0);
    // A width has two possible fields, a byte under 0x0020 and a WORD under 0x1000. 300 does not
    // fit a byte, so the WORD has to be there and the byte has to be absent.
    EXPECT_NE(mask & 0x1000, 0) << "a pen 300 wide is a WORD";
    EXPECT_EQ(mask & 0x0020, 0);
    EXPECT_EQ(At<WORD>(states[0].body, FieldOffset(states[0].body, 0x1000)), 300);
  }
}

TEST_F(VectorRecordingTest, ShapesBeyondTheCoordinateRangeAreClampedNotWrapped) {
  ASSERT_TRUE(Print({[&](HDC dc) {
    // Recorded coordinates are 16 bits wide. Cut to its low 16 bits, 40000 would become 40000 -
    // 65536 = -25536 and the line would run to the left; -40000 would likewise turn into 25536.
    // Clamping keeps the direction and ends at the limit.
    MoveToEx(dc, 100, 100, nullptr);
    EXPECT_TRUE(LineTo(dc, 40000, 100));
    MoveToEx(dc, 100, 200, nullptr);
    EXPECT_TRUE(LineTo(dc, -40000, 200));
  }}));
  const auto paths = Only(PageRecords(), OpStrokePathEx);
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_EQ(PathPoints(paths[0].body)[0].back().x, 32767);
  EXPECT_EQ(PathPoints(paths[1].body)[0].back().x, -32768);
}

TEST_F(VectorRecordingTest, WhiteOnAnEmptyPageIsLeftOutUnlessTheMixChangesWhite) {
  HPEN white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
  auto drawWhite = [&](int rop2) {
    // The drawing runs inside Print, when the call that made it has returned. Its parameter rop2
    // is therefore copied, while the pen lives in the test body and may be held by reference.
    return [&, rop2](HDC dc) {
      HGDIOBJ old = SelectObject(dc, white);
      SetROP2(dc, rop2);
      MoveToEx(dc, 10, 10, nullptr);
      EXPECT_TRUE(LineTo(dc, 200, 10));
      SelectObject(dc, old);
    };
  };
  // White copied onto blank paper changes nothing, so the first page holds neither path nor state.
  // White XORed with white gives black (0xFF ^ 0xFF = 0), so on the second page the same line has
  // to be recorded.
  ASSERT_TRUE(Print({drawWhite(R2_COPYPEN), drawWhite(R2_XORPEN)}));
  DeleteObject(white);
  const auto records = PageRecords();
  EXPECT_EQ(Opcodes(records),
            (std::vector<uint8_t>{OpStartPage, OpEndPage, OpStartPage, OpDrawState, OpStrokePathEx, OpEndPage}));
  const vqxtest::ReadJob read = Reader().Read(JobPath());
  // The page entries carry the flag that tells a reader whether the page's result depends on what
  // is already there; a page with nothing recorded must not have it.
  ASSERT_EQ(read.entries.size(), 2u);
  EXPECT_EQ(read.entries[0].flags & kPageReadsDestination, 0);
  EXPECT_NE(read.entries[1].flags & kPageReadsDestination, 0) << "XOR reads the page";
}

TEST_F(VectorRecordingTest, ANopMixDropsWhatItWouldDraw) {
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  ASSERT_TRUE(Print({[&](HDC dc) {
    HGDIOBJ old = SelectObject(dc, blue);
    // R2_NOP leaves the destination as it is, whatever pen or brush is selected. Not even a state
    // record may appear, yet the drawing calls still have to report success.
    SetROP2(dc, R2_NOP);
    EXPECT_TRUE(Rectangle(dc, 10, 10, 100, 100));  // stroke and fill
    // The temporary vector lives until the end of the whole expression, so the pointer from data()
    // is valid during the call.
    EXPECT_TRUE(Polygon(dc, std::vector<POINT>{{10, 10}, {50, 90}, {90, 10}}.data(), 3));
    MoveToEx(dc, 0, 0, nullptr);
    EXPECT_TRUE(LineTo(dc, 100, 100));
    SelectObject(dc, old);
  }}));
  DeleteObject(blue);
  EXPECT_EQ(Opcodes(PageRecords()), (std::vector<uint8_t>{OpStartPage, OpEndPage}));
}

TEST_F(VectorRecordingTest, StateIsWrittenAgainOnEveryPageAndANotFillMarksThePage) {
  // The two greys differ by one step of green, which is enough to decide between a stock brush
  // number and a written colour.
  HBRUSH grey = CreateSolidBrush(RGB(0xC0, 0xC0, 0xC0));
  HBRUSH nearGrey = CreateSolidBrush(RGB(0xC0, 0xC1, 0xC0));
  auto fill = [&](HBRUSH brush, int rop2) {
    return [&, brush, rop2](HDC dc) {
      HGDIOBJ oldBrush = SelectObject(dc, brush);
      // Without a pen the ellipse is a fill alone; with the default pen it would be recorded as a
      // stroke and fill together.
      HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
      SetROP2(dc, rop2);
      EXPECT_TRUE(Ellipse(dc, 50, 50, 150, 120));
      SelectObject(dc, oldBrush);
      SelectObject(dc, oldPen);
    };
  };
  // The third page selects the same grey as the first, so a state carried over between pages would
  // show up as a missing brush field.
  ASSERT_TRUE(Print({fill(grey, R2_COPYPEN), fill(nearGrey, R2_COPYPEN), fill(grey, R2_NOT)}));
  DeleteObject(grey);
  DeleteObject(nearGrey);
  const auto states = Only(PageRecords(), OpDrawState);
  ASSERT_EQ(states.size(), 3u);
  // Brush, fill mix and fill mode, and no pen field since nothing is stroked. The brush takes
  // bytes 2 to 5, which puts the mix at byte 6 and the mode at byte 7.
  for (const Record& state : states) EXPECT_EQ(At<WORD>(state.body, 0), 0x0008 | 0x0004 | 0x0002);
  EXPECT_EQ(At<DWORD>(states[0].body, 2), 0x80000001u) << "light grey is stock";
  // RGB(0xC0, 0xC1, 0xC0) is 0x00C0C1C0, and with the colour bit 0x40C0C1C0. The grey of the first
  // page is written as 0x80000001 instead, with another high bit and a number in place of the
  // colour.
  EXPECT_EQ(At<DWORD>(states[1].body, 2), 0x4000C1C0u | 0xC0u << 16);
  EXPECT_EQ(states[2].body[6], R2_NOT);
  const auto fills = Only(PageRecords(), OpFillPathEx);
  ASSERT_EQ(fills.size(), 3u);
  // An ellipse reaches the driver as curves, so its path body has the Bezier flag set.
  EXPECT_EQ(fills[0].body[0] & PO_BEZIERS, PO_BEZIERS);
  const vqxtest::ReadJob read = Reader().Read(JobPath());
  ASSERT_EQ(read.entries.size(), 3u);
  EXPECT_EQ(read.entries[0].flags & kPageReadsDestination, 0);
  EXPECT_NE(read.entries[2].flags & kPageReadsDestination, 0);
}

// Pen and fill share one mix: a path that strokes and fills writes it once,
// under the fill's bit, and a stroke with the same mix after it writes none.
TEST_F(VectorRecordingTest, AStrokeAndFillWritesItsMixOnceAsTheFills) {
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  ASSERT_TRUE(Print({[&](HDC dc) {
    HGDIOBJ old = SelectObject(dc, blue);
    // The mix is set before both shapes and not changed in between, so the line finds it already
    // written by the rectangle.
    SetROP2(dc, R2_MASKPEN);
    EXPECT_TRUE(Rectangle(dc, 10, 10, 100, 100));
    MoveToEx(dc, 0, 200, nullptr);
    EXPECT_TRUE(LineTo(dc, 100, 200));
    SelectObject(dc, old);
  }}));
  DeleteObject(blue);
  const auto records = PageRecords();
  ASSERT_EQ(Opcodes(records), (std::vector<uint8_t>{OpStartPage, OpDrawState, OpStrokeFillPathEx, OpDrawState,
                                                    OpStrokePathEx, OpEndPage}));
  const Bytes& both = records[1].body;
  const WORD mask = At<WORD>(both, 0);
  EXPECT_EQ(mask & 0x0040, 0) << "not the pen's bit";
  ASSERT_NE(mask & 0x0004, 0);
  EXPECT_EQ(both[FieldOffset(both, 0x0004)], R2_MASKPEN);
  // The line still gets a state record, but with neither mix bit. Were the mix remembered
  // separately for pen and fill, the pen's bit would turn up here.
  EXPECT_EQ(At<WORD>(records[3].body, 0) & (0x0040 | 0x0004), 0) << "the stroke's mix is written already";
}

TEST_F(VectorRecordingTest, HatchBrushesAreWrittenOncePerDocument) {
  HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(0, 128, 0));
  auto draw = [&](HDC dc) {
    HGDIOBJ old = SelectObject(dc, hatch);
    EXPECT_TRUE(Rectangle(dc, 10, 10, 100, 100));
    EXPECT_TRUE(Rectangle(dc, 200, 10, 300, 100));
    SelectObject(dc, old);
  };
  // Two pages of two rectangles use the brush four times in a document, yet it is written once.
  // The second round prints with the same HBRUSH and must write it again: each job has to be
  // complete by itself, so what was written before is forgotten between documents.
  for (int document = 0; document < 2; ++document) {
    ASSERT_TRUE(Print({draw, draw}));
    const auto records = PageRecords();
    const auto brushes = Only(records, OpBrush);
    ASSERT_EQ(brushes.size(), 1u) << "document " << document;
    // Five DWORDs: the id at 0, the style at 4, the colour at 8, the hatch at 12 and the
    // background at 16. The background is white because that is what a DC starts with.
    const Bytes& head = brushes[0].body;
    ASSERT_EQ(head.size(), 20u);
    EXPECT_EQ(At<DWORD>(head, 4), 2u) << "hatched";
    EXPECT_EQ(At<DWORD>(head, 8), RGB(0, 128, 0));
    EXPECT_EQ(At<DWORD>(head, 12), static_cast<DWORD>(HS_CROSS));
    EXPECT_EQ(At<DWORD>(head, 16), RGB(255, 255, 255));
    // State records refer to the brush by its id. Those without the brush bit have no such field
    // and are passed over.
    for (const Record& state : Only(records, OpDrawState)) {
      if (At<WORD>(state.body, 0) & 0x0008) {
        EXPECT_EQ(At<DWORD>(state.body, FieldOffset(state.body, 0x0008)), At<DWORD>(head, 0)) << "brush id";
      }
    }
  }
  DeleteObject(hatch);
}

TEST_F(VectorRecordingTest, ClipsAreRecordedOnlyWhenTheyChange) {
  HRGN one = CreateRectRgn(0, 0, 500, 500);
  HRGN two = CreateRectRgn(0, 0, 100, 100);
  HRGN other = CreateRectRgn(200, 200, 300, 300);
  // The destination may be one of the sources. The two squares do not touch, so the region stays
  // two rectangles.
  ASSERT_NE(CombineRgn(two, two, other, RGN_OR), ERROR);
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  ASSERT_TRUE(Print({[&](HDC dc) {
    SelectObject(dc, black);
    SelectObject(dc, GetStockObject(NULL_PEN));
    SelectClipRgn(dc, one);
    EXPECT_TRUE(Ellipse(dc, 10, 10, 90, 90));  // inside the clip: a reset
    // This ellipse reaches to 600 and crosses the clip's edge at 500, so the clip has to be
    // written; the same ellipse again needs no second record. The two-part region then brings one
    // new clip record for the two ellipses drawn under it.
    EXPECT_TRUE(Ellipse(dc, 400, 400, 600, 600));
    EXPECT_TRUE(Ellipse(dc, 400, 400, 600, 600));
    SelectClipRgn(dc, two);
    EXPECT_TRUE(Ellipse(dc, 0, 0, 300, 300));
    EXPECT_TRUE(Ellipse(dc, 10, 0, 300, 300));
  }}));
  DeleteObject(one);
  DeleteObject(two);
  DeleteObject(other);
  const auto records = PageRecords();
  // State records are left out of the comparison, which is about where the clips stand among the
  // paths.
  std::vector<uint8_t> clipsAndPaths;
  for (uint8_t op : Opcodes(records))
    if (op != OpDrawState) clipsAndPaths.push_back(op);
  EXPECT_EQ(clipsAndPaths, (std::vector<uint8_t>{OpStartPage, OpFillPathEx, OpClipRects, OpFillPathEx, OpFillPathEx,
                                                 OpClipRects, OpFillPathEx, OpFillPathEx, OpEndPage}));
  const auto clips = Only(records, OpClipRects);
  ASSERT_EQ(clips.size(), 2u);
  // A rectangle takes 8 bytes, four coordinates of 16 bits, so the two of the second region take
  // 16.
  EXPECT_EQ(clips[0].body.size(), 8u);
  EXPECT_EQ(clips[1].body.size(), 16u) << "two rectangles are smaller than their path";
}

TEST_F(VectorRecordingTest, AClipOfMoreRectanglesThanTheRecordHoldsIsRecordedAsItsPath) {
  std::vector<RECTL> many;
  // One rectangle more than the limit, 200 to a row. Each is one pixel in size with a free pixel
  // beside and below it: (0, 0, 1, 1), (2, 0, 3, 1), and with i = 200 (0, 2, 1, 3). None touch, so
  // they cannot be joined into fewer.
  for (LONG i = 0; i < static_cast<LONG>(kMaxClipRects) + 1; ++i) {
    const LONG x = (i % 200) * 2, y = (i / 200) * 2;
    many.push_back({x, y, x + 1, y + 1});
  }
  const RECTL page = {0, 0, 2400, 3150}, drawing = {0, 0, 400, 400};
  platform::ddi::EngineClip manyClip(many, false, page, drawing);
  platform::ddi::EngineClip fewClip({{0, 0, 10, 10}, {20, 0, 30, 10}}, false, page, drawing);
  // The driver is called directly here, without GDI in between, so that it gets exactly these clip
  // objects. The calls have to keep the engine's order: document, page, drawing, page sent,
  // document ended.
  Device device = MakeDevice();
  ASSERT_TRUE(DrvStartDoc(device.surface(), const_cast<LPWSTR>(u"Clips"), 3));
  ASSERT_TRUE(DrvStartPage(device.surface()));
  const SRect bounds = {0, 0, 400, 400};
  // Four selections give three records: the second finds its clip already in force. A null clip is
  // written as a reset, because the clip before it would otherwise still hold.
  EXPECT_TRUE(SelectClip(*device.pdev, &manyClip, &bounds));
  EXPECT_TRUE(SelectClip(*device.pdev, &manyClip, &bounds));
  EXPECT_TRUE(SelectClip(*device.pdev, &fewClip, &bounds));
  EXPECT_TRUE(SelectClip(*device.pdev, nullptr, &bounds));
  ASSERT_TRUE(DrvSendPage(device.surface()));
  ASSERT_TRUE(DrvEndDoc(device.surface(), 0));
  const auto records = PageRecords();
  EXPECT_EQ(Opcodes(records), (std::vector<uint8_t>{OpStartPage, OpClipPathEx, OpClipRects, OpClipReset, OpEndPage}));
  const auto paths = PathPoints(records[1].body);
  // Each rectangle is a subpath of its own, in the order of the list.
  ASSERT_EQ(paths.size(), many.size());
  EXPECT_EQ(paths.back().size(), 4u) << "a closed rectangle";
  const vqxtest::ReadJob read = Reader().Read(JobPath());
  // Copied out of the packed header: gtest takes its arguments by reference.
  const DWORD largestSubpath = read.header.largestSubpath, largestClipList = read.header.largestClipList;
  EXPECT_EQ(largestSubpath, 4u);
  // The long clip went out as a path, so it does not count here and the largest list is the one of
  // two rectangles.
  EXPECT_EQ(largestClipList, 2u);
}

TEST_F(VectorRecordingTest, ARepeatedInvertingFillIsRecordedTwice) {
  // Black over the same black area changes nothing, so the last of the five calls can be left out.
  // An inversion repeated undoes the first, so dropping it would leave the area white: black,
  // inverted, inverted, black make four records.
  ASSERT_TRUE(Print({[&](HDC dc) {
    EXPECT_TRUE(PatBlt(dc, 10, 10, 100, 100, BLACKNESS));
    EXPECT_TRUE(PatBlt(dc, 10, 10, 100, 100, DSTINVERT));
    EXPECT_TRUE(PatBlt(dc, 10, 10, 100, 100, DSTINVERT));
    EXPECT_TRUE(PatBlt(dc, 10, 10, 100, 100, BLACKNESS));
    EXPECT_TRUE(PatBlt(dc, 10, 10, 100, 100, BLACKNESS));
  }}));
  EXPECT_EQ(Only(PageRecords(), OpFillRect).size(), 4u);
}

// --- Round trip -------------------------------------------------------------

// The same scene on any DC: solid, hatched and empty fills in both fill
// modes, wide and dashed pens, curves and a clip of two rectangles.
void DrawScene(HDC dc) {
  HBRUSH blue = CreateSolidBrush(RGB(30, 60, 200));
  HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(200, 0, 0));
  HPEN thick = CreatePen(PS_SOLID, 12, RGB(0, 140, 0));
  HPEN dashed = CreatePen(PS_DASH, 1, RGB(0, 0, 0));
  HGDIOBJ oldBrush = SelectObject(dc, blue);
  HGDIOBJ oldPen = SelectObject(dc, thick);
  // The corners are joined in star order, so the outline crosses itself and winds twice round the
  // middle. ALTERNATE leaves the middle empty and WINDING fills it; a mode lost on the way would
  // show.
  const POINT star[] = {{200, 40}, {260, 220}, {100, 100}, {300, 100}, {140, 220}};
  SetPolyFillMode(dc, ALTERNATE);
  EXPECT_TRUE(Polygon(dc, star, 5));
  SetPolyFillMode(dc, WINDING);
  const POINT star2[] = {{500, 40}, {560, 220}, {400, 100}, {600, 100}, {440, 220}};
  EXPECT_TRUE(Polygon(dc, star2, 5));
  SelectObject(dc, hatch);
  SelectObject(dc, dashed);
  EXPECT_TRUE(Ellipse(dc, 80, 280, 380, 480));
  EXPECT_TRUE(RoundRect(dc, 420, 280, 700, 480, 60, 60));
  HRGN clip = CreateRectRgn(80, 520, 260, 700);
  HRGN second = CreateRectRgn(360, 520, 700, 600);
  CombineRgn(clip, clip, second, RGN_OR);
  SelectClipRgn(dc, clip);
  SelectObject(dc, blue);
  SelectObject(dc, thick);
  // The ellipse is larger than the clip on all sides, so what appears is cut by both rectangles
  // and the gap between them stays empty.
  EXPECT_TRUE(Ellipse(dc, 60, 500, 720, 740));
  // The curve below starts and ends at y 760, outside the clip, which reaches down to 700.
  SelectClipRgn(dc, nullptr);
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  const POINT curve[] = {{80, 760}, {250, 650}, {450, 900}, {700, 760}};
  EXPECT_TRUE(PolyBezier(dc, curve, 4));
  // The memory DC lives on after this function, so its first brush and pen go back in before the
  // scene's objects are deleted.
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(clip);
  DeleteObject(second);
  DeleteObject(blue);
  DeleteObject(hatch);
  DeleteObject(thick);
  DeleteObject(dashed);
}

TEST_F(VectorRecordingTest, PlayedBackTheJobLooksLikeTheSameDrawingOnAMemoryDc) {
  // The size is taken from the printer DC while it exists. Both canvases get the same size, so the
  // page plays back one to one and pixels can be compared by position.
  int width = 0, height = 0;
  ASSERT_TRUE(Print({[&](HDC dc) {
    width = GetDeviceCaps(dc, HORZRES);
    height = GetDeviceCaps(dc, VERTRES);
    DrawScene(dc);
  }}));
  CDll library;
  ASSERT_TRUE(library.Load(kNtFileNames.ReaderLibrary, true)) << GetLastError();
  // The functions are found by name at run time; decltype takes just their types from the header.
  // The pointers are valid as long as library stays loaded.
  auto open = reinterpret_cast<decltype(&VqOpenFile)>(library.GetProcAddress("VqOpenFile"));
  auto draw = reinterpret_cast<decltype(&VqDrawPage)>(library.GetProcAddress("VqDrawPage"));
  auto close = reinterpret_cast<decltype(&VqCloseFile)>(library.GetProcAddress("VqCloseFile"));
  ASSERT_TRUE(open && draw && close);
  HVQFILE job = open(JobPath().c_str(), 0, 0);
  ASSERT_NE(job, nullptr);
  vqxtest::Canvas played(width, height);
  // The driver leaves white out on an empty page, so both canvases have to start white for
  // untouched pixels to agree.
  played.Fill(RGB(255, 255, 255));
  const RECT target{0, 0, width, height};
  EXPECT_EQ(draw(job, 0, played.dc(), &target, 2, 0, nullptr), 1);
  close(job);
  vqxtest::Canvas direct(width, height);
  direct.Fill(RGB(255, 255, 255));
  DrawScene(direct.dc());
  played.Picture("driver_vectors_played");
  direct.Picture("driver_vectors_direct");

  // The area encloses the scene with its pen widths: 760 x 940 = 714400 pixels. A pixel differs
  // when its worst channel is off by more than 48, which lets small differences at edges pass.
  constexpr int kSceneRight = 760, kSceneBottom = 940, kTolerance = 48;
  int differing = 0, drawn = 0;
  for (int y = 0; y < kSceneBottom; ++y) {
    for (int x = 0; x < kSceneRight; ++x) {
      const COLORREF a = played.Pixel(x, y), b = direct.Pixel(x, y);
      drawn += b != RGB(255, 255, 255);
      const int dr = std::abs(int(GetRValue(a)) - int(GetRValue(b)));
      const int dg = std::abs(int(GetGValue(a)) - int(GetGValue(b)));
      const int db = std::abs(int(GetBValue(a)) - int(GetBValue(b)));
      differing += std::max({dr, dg, db}) > kTolerance;
    }
  }
  // Two empty canvases would agree perfectly, so more than a tenth of the area, 71440 pixels, has
  // to be drawn. At most a fiftieth, 14288 pixels, may differ.
  EXPECT_GT(drawn, kSceneRight * kSceneBottom / 10) << "the scene covers the area compared";
  EXPECT_LE(differing, kSceneRight * kSceneBottom / 50) << differing << " pixels differ";
  // Outside the scene the page stays white.
  EXPECT_EQ(played.Pixel(width - 10, height - 10), RGB(255, 255, 255));
}

}  // namespace
