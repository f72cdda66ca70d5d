// What the renderer puts into the DC: the figures of paths (read back with
// GetPath), where a stroke goes without a path bracket, the pens and
// brushes made from the drawing state under Windows 9x and NT, and pattern
// brushes from the brush table, including damaged ones.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/text_out.h"
#include "reader/render/CVqRenderer.h"
#include "support/base/ProductInfo.h"
#include "testing/SpoolBuilder.h"
#include "tests/platform/gdi/canvas.h"
#include "tests/reader/render/render_fixture.h"
#include "tests/reader/vqfile_fixture.h"

using namespace fixtures;

namespace vqxtest {
namespace {

constexpr int kSize = kRenderPageSize;
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// The DC's path as "M0,0 L10,0 B..." (move, line, Bézier); empty when none.
std::string PathText(HDC dc) {
  const int count = GetPath(dc, nullptr, nullptr, 0);
  if (count <= 0) return "";
  std::vector<POINT> points(static_cast<size_t>(count));
  std::vector<BYTE> types(static_cast<size_t>(count));
  if (GetPath(dc, points.data(), types.data(), count) != count) return "?";
  std::string text;
  for (int i = 0; i < count; ++i) {
    const BYTE type = types[static_cast<size_t>(i)] & ~PT_CLOSEFIGURE;
    char item[32];
    std::snprintf(item, sizeof item, "%s%c%ld,%ld", i ? " " : "",
                  type == PT_MOVETO   ? 'M'
                  : type == PT_LINETO ? 'L'
                                      : 'B',
                  static_cast<long>(points[i].x), static_cast<long>(points[i].y));
    text += item;
  }
  return text;
}

// A renderer that, by mode, captures the figures a path record builds, or
// what a path record leaves in a bracket of the test's own, and the pen
// and brush in force at every fill.
class CCaptureRenderer : public CVqRenderer {
 public:
  enum class Mode { Draw, BuildPath, OwnBracket };

  int DrawPath(BYTE opcode, const VqPath* path) override {
    HDC dc = GetTargetDc();
    switch (mode) {
      case Mode::BuildPath:
        BuildPath(path, TRUE, nullptr);
        paths.push_back(PathText(dc));
        AbortPath(dc);
        return 1;
      case Mode::OwnBracket: {
        BeginPath(dc);
        const int result = CVqRenderer::DrawPath(opcode, path);
        EndPath(dc);
        paths.push_back(PathText(dc));
        AbortPath(dc);
        return result;
      }
      default:
        return CVqRenderer::DrawPath(opcode, path);
    }
  }

  int FillRect(const BYTE* body) override {
    HDC dc = GetTargetDc();
    HGDIOBJ pen = GetCurrentObject(dc, OBJ_PEN);
    penType = GetObjectType(pen);
    if (penType == OBJ_EXTPEN) {
      EXTLOGPEN ext{};
      (void)GetObjectW(pen, sizeof ext, &ext);
      penStyle = ext.elpPenStyle;
      penWidth = ext.elpWidth;
      penColour = ext.elpColor;
    } else {
      LOGPEN logPen{};
      (void)GetObjectW(pen, sizeof logPen, &logPen);
      penStyle = logPen.lopnStyle;
      penWidth = static_cast<DWORD>(logPen.lopnWidth.x);
      penColour = logPen.lopnColor;
    }
    LOGBRUSH brush{};
    (void)GetObjectW(GetCurrentObject(dc, OBJ_BRUSH), sizeof brush, &brush);
    brushes.push_back(brush);
    backgrounds.push_back(GetBkColor(dc));
    return CVqRenderer::FillRect(body);
  }

  int ReportError(ErrorCode code, LPCSTR, LPCSTR) override {
    errors.push_back(code);
    return 1;
  }

  Mode mode = Mode::Draw;
  std::vector<std::string> paths;
  DWORD penType = 0, penStyle = 0, penWidth = 0;
  COLORREF penColour = 0;
  std::vector<LOGBRUSH> brushes;
  std::vector<COLORREF> backgrounds;
  std::vector<int> errors;
};

class RendererPathTest : public VqFileTest {
 protected:
  void Open(const std::function<void(SpoolBuilder&)>& records) {
    renderer_.Close();
    ASSERT_TRUE(renderer_.Open(Put(SquarePageJob(records)).c_str(), 0, 0, nullptr)) << Reports();
  }

  int Draw(Canvas& canvas, const std::string& picture) { return DrawOnCanvas(renderer_, canvas, picture); }

  CCaptureRenderer renderer_;
};

TEST_F(RendererPathTest, FiguresOfSubpathFlags) {
  const struct {
    const char* name;
    std::vector<Subpath> subpaths;
    const char* figures;
  } kCases[] = {
      {"open polyline", {{0x03, {{0, 0}, {10, 0}, {10, 10}}}}, "M0,0 L10,0 L10,10"},
      // The closing point is appended; no second closing line.
      {"closed polyline", {{0x0B, {{0, 0}, {0, 9}, {9, 9}, {9, 0}}}}, "M0,0 L0,9 L9,9 L9,0 L0,0"},
      {"closed Bezier", {{0x19, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}}}, "M0,0 B10,0 B10,10 B0,10 L0,0"},
      {"collinear points merged", {{0x03, {{0, 0}, {5, 0}, {10, 0}, {10, 10}}}}, "M0,0 L10,0 L10,10"},
      // A continuation closes to the start of the figure it continues.
      {"continued and closed", {{0x01, {{0, 0}, {10, 0}}}, {0x0A, {{10, 10}}}}, "M0,0 L10,0 L10,10 L0,0"},
      {"continued Bezier", {{0x01, {{0, 0}}}, {0x10, {{5, 0}, {10, 5}, {10, 10}}}}, "M0,0 B5,0 B10,5 B10,10"},
      {"two figures", {{0x03, {{0, 0}, {4, 4}}}, {0x03, {{8, 8}, {12, 8}}}}, "M0,0 L4,4 M8,8 L12,8"},
  };
  Open([&](SpoolBuilder& b) {
    for (const auto& c : kCases) b.Path(op::FillPath, 0, c.subpaths);
  });
  renderer_.mode = CCaptureRenderer::Mode::BuildPath;
  Canvas canvas(kSize, kSize);
  ASSERT_EQ(Draw(canvas, ""), 1);
  ASSERT_EQ(renderer_.paths.size(), std::size(kCases));
  for (size_t i = 0; i < std::size(kCases); ++i) EXPECT_EQ(renderer_.paths[i], kCases[i].figures) << kCases[i].name;
}

// A stroke of one subpath is drawn by the line calls (they land in the
// test's own bracket); other strokes and every fill bring their own
// bracket, which they consume.
TEST_F(RendererPathTest, OnlyASingleStrokedSubpathGoesWithoutABracket) {
  Open([](SpoolBuilder& b) {
    b.Path(op::StrokePath, 0, {{0x03, {{0, 0}, {10, 0}}}});
    b.Path(op::StrokePath, 0, {{0x03, {{0, 0}, {10, 0}}}, {0x03, {{0, 5}, {10, 5}}}});
    b.Path(op::FillPath, 0, {{0x0B, {{0, 0}, {0, 9}, {9, 9}}}});
    b.Path(op::StrokeFillPath, 0, {{0x0B, {{0, 0}, {0, 9}, {9, 9}}}});
  });
  renderer_.mode = CCaptureRenderer::Mode::OwnBracket;
  Canvas canvas(kSize, kSize);
  ASSERT_EQ(Draw(canvas, ""), 1);
  EXPECT_EQ(renderer_.paths, (std::vector<std::string>{"M0,0 L10,0", "", "", ""}));
}

TEST_F(RendererPathTest, PensOfTheDrawingStateByPlatform) {
  const struct {
    int win9x;
    uint8_t lineStyle, endCap, lineJoin;
    int16_t width;
    DWORD type, style, penWidth;
  } kCases[] = {
      {0, 0x00, 1, 2, 3, OBJ_EXTPEN, PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_SQUARE | PS_JOIN_MITER, 3},
      {0, 0x03, 2, 1, 2, OBJ_EXTPEN, PS_GEOMETRIC | PS_DASH | PS_ENDCAP_FLAT | PS_JOIN_BEVEL, 2},
      {2, 0x03, 2, 1, 1, OBJ_PEN, PS_DASH, 1},
      {2, 0x00, 0, 0, 2, OBJ_EXTPEN, PS_GEOMETRIC | PS_SOLID, 2},
      {0, 0xFF, 0, 0, 5, OBJ_PEN, PS_NULL, 0},
      {0, 0x07, 0, 0, 2, OBJ_EXTPEN, PS_GEOMETRIC | PS_DASHDOTDOT, 2},
      // Styled and one pixel wide: the application's cosmetic pen.
      {0, 0x03, 2, 1, 1, OBJ_PEN, PS_DASH, 1},
      {0, 0x07, 0, 0, 1, OBJ_PEN, PS_DASHDOTDOT, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "9x " << c.win9x << " style " << int{c.lineStyle});
    MutableProductInfo().Win9xLevel = c.win9x;
    MutableProductInfo().NtLevel = c.win9x ? 0 : 3;
    Open([&](SpoolBuilder& b) {
      DrawStateFields state;
      state.mask = kStateLineStyle | kStatePenBrush | kStatePenWidth | kStateEndCap | kStateLineJoin;
      state.lineStyle = c.lineStyle;
      state.endCap = c.endCap;
      state.lineJoin = c.lineJoin;
      state.penWidth = c.width;
      state.penBrush = 0x40000000 | RGB(1, 2, 3);
      b.DrawState(state);
      b.FillRect(0xAA, {0, 0, 1, 1});
    });
    Canvas canvas(kSize, kSize);
    ASSERT_EQ(Draw(canvas, ""), 1);
    EXPECT_EQ(renderer_.penType, c.type);
    EXPECT_EQ(renderer_.penStyle, c.style);
    EXPECT_EQ(renderer_.penWidth, c.penWidth);
    EXPECT_EQ(renderer_.penColour, c.lineStyle == 0xFF ? 0u : RGB(1, 2, 3));
  }
}

TEST_F(RendererPathTest, BrushesOfTheDrawingState) {
  Open([](SpoolBuilder& b) {
    const uint32_t hatched = b.Brush(BS_HATCHED, RGB(0, 0, 255), HS_CROSS, RGB(255, 255, 0));
    DrawStateFields state;
    state.mask = kStateFillBrush;
    for (uint32_t reference : {0x80000002u, 0x40000000u | RGB(9, 8, 7), hatched, 0x80000005u}) {
      state.fillBrush = reference;
      b.DrawState(state);
      b.FillRect(0xAA, {0, 0, 1, 1});
    }
  });
  Canvas canvas(kSize, kSize);
  ASSERT_EQ(Draw(canvas, ""), 1);
  ASSERT_EQ(renderer_.brushes.size(), 4u);
  const struct {
    UINT style;
    COLORREF colour;
    ULONG_PTR hatch;
  } kExpected[] = {{BS_SOLID, RGB(128, 128, 128), 0},
                   {BS_SOLID, RGB(9, 8, 7), 0},
                   {BS_HATCHED, RGB(0, 0, 255), HS_CROSS},
                   {BS_NULL, 0, 0}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(renderer_.brushes[i].lbStyle, kExpected[i].style) << i;
    if (kExpected[i].style != BS_NULL) {
      EXPECT_EQ(renderer_.brushes[i].lbColor, kExpected[i].colour) << i;
    }
    EXPECT_EQ(renderer_.brushes[i].lbHatch, kExpected[i].hatch) << i;
  }
  // A hatched brush brings its background colour.
  EXPECT_EQ(renderer_.backgrounds[2], RGB(255, 255, 0));
}

// Pattern brushes from the brush table: a device bitmap (BITMAP of 24
// bytes, then its rows) and a packed DIB; data shorter than the pattern
// needs gives the white brush instead of reading past it.
TEST_F(RendererPathTest, PatternBrushesFromTheBrushTable) {
  LittleEndianBytes bitmap;
  bitmap.U32(0).U32(8).U32(8).U32(2).U16(1).U16(1).U32(0);
  for (int row = 0; row < 8; ++row) bitmap.U8(row % 2 ? 0x55 : 0xAA).U8(0);
  const Bytes whole = bitmap.bytes;
  const Bytes cut(whole.begin(), whole.end() - 4);
  const Bytes stripes(32, 0xF0);
  const Bytes dib = PackedDib(8, 8, 1, {0x000000, 0xFFFFFF}, stripes);
  const Bytes cutDib(dib.begin(), dib.end() - 8);
  const struct {
    const char* name;
    uint32_t style;
    Bytes pattern;
    const char* row0;
    const char* row1;
  } kCases[] = {
      {"bitmap", BS_PATTERN, whole, ".#.#.#.#", "#.#.#.#."},
      {"cut bitmap", BS_PATTERN, cut, "........", "........"},
      {"dib", 5, dib, "....####", "....####"},
      {"cut dib", 5, cutDib, "........", "........"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Open([&](SpoolBuilder& b) {
      const uint32_t brush = b.Brush(c.style, 0, 0, 0xFFFFFF, c.pattern);
      b.DrawState(FillBrush(brush));
      b.FillRect(0xF0, {0, 0, 16, 16});
    });
    Canvas canvas(kSize, kSize);
    canvas.Fill(RGB(0, 0, 255));
    ASSERT_EQ(Draw(canvas, std::string("pattern_") + (c.name[0] == 'c' ? "cut_" : "") +
                               (c.style == BS_PATTERN ? "bitmap" : "dib")),
              1);
    const auto rows = canvas.Rows(kBlackWhite);
    EXPECT_EQ(rows[0].substr(0, 8), c.row0);
    EXPECT_EQ(rows[1].substr(0, 8), c.row1);
    EXPECT_EQ(rows[8].substr(8, 8), c.row0);
  }
}

}  // namespace
}  // namespace vqxtest
