/*
 * Draws on pages through CPdfFile and checks what reaches the finished PDF: operators, graphics
 * state, clipping, page boxes and image objects. The fixture's helper writes a one-page document
 * and returns its content, which several tests compare literally, so spaces and line breaks count
 * as well as operators. Tests that need their own paper call Open, StartPage, EndPage and Finish
 * in that order and read the file back afterwards. Rendering tests look at pixels through other
 * programs instead. Drawing calls take device units from the top left, while PDF coordinates are
 * points from the bottom left.
 */
#include <gtest/gtest.h>

#include <string>

#include "pdf/writer/CPdfFile.h"
#include "tests/pdf/pdf_fixture.h"

namespace vqxtest {
namespace {

class CPdfFileContentTest : public PdfTest {
 protected:
  // The content of a one-page document drawn by `draw`.
  std::string ContentOf(const std::function<void(CPdfFile&)>& draw, int* colorClass = nullptr) {
    // A fresh writer for each call means that no width, colour or dash set by an earlier case can
    // hide an operator from the next one.
    CPdfFile writer;
    EXPECT_EQ(WriteDocument(writer, "content.pdf", CPdfOptions(), 1,
                            [&](CPdfFile& w) {
                              draw(w);
                              // The class is read while the page is still open and after the
                              // drawing, so it covers everything `draw` did.
                              if (colorClass) *colorClass = w.GetColorClass();
                            }),
              1);
    return PageContent("content.pdf");
  }
};

TEST_F(CPdfFileContentTest, OperatorsAndStateChanges) {
  // With 600 units to the inch and a page 792 points high, (600, 600) becomes x = 600 * 72 / 600 =
  // 72 and y = 792 - 72 = 720. The square's lower edge at 1200 becomes 792 - 144 = 648, the y that
  // `re` starts from.
  const POINT a{600, 600}, b{1200, 600};
  const RECT square{600, 600, 1200, 1200};
  // Setters only record the wanted state; operators appear when something is drawn, and only for
  // values that differ from those in force. A case must therefore draw after its setters for them
  // to show in the content.
  const struct {
    const char* name;
    std::function<void(CPdfFile&)> draw;
    const char* content;
  } cases[] = {
      {"line", [&](CPdfFile& w) { w.MoveTo(a), w.LineTo(b), w.Stroke(false); }, "72 720 m\n144 720 l\nS"},
      {"thinnest line is written", [&](CPdfFile& w) { w.SetLineWidth(0), w.MoveTo(a), w.LineTo(b), w.Stroke(true); },
       "0 w 72 720 m\n144 720 l\ns"},
      {"initial width is not", [&](CPdfFile& w) { w.SetLineWidthPt(1.0), w.MoveTo(a), w.Stroke(false); },
       "72 720 m\nS"},
      {"width once",
       [&](CPdfFile& w) { w.SetLineWidth(1200), w.MoveTo(a), w.SetLineWidth(1200), w.LineTo(b), w.Stroke(false); },
       "144 w 72 720 m\n144 720 l\nS"},
      {"state order",
       [&](CPdfFile& w) {
         // The setters run in exactly the reverse of the expected operator order, which shows that
         // the writer's order is fixed and not that of the calls. Green is replaced by blue before
         // anything is drawn, so a single `rg` comes out.
         w.SetDash(60, 30, 15), w.SetLineWidthPt(2), w.SetFillColor(RGB(0, 255, 0)), w.SetBrushColor(RGB(0, 0, 255));
         w.SetStrokeColor(RGB(255, 0, 0)), w.SetMiterLimit(4), w.SetLineJoin(2), w.SetLineCap(1);
         w.MoveTo(a);
       },
       "1 J 2 j 4 M 1 0 0 RG 0 0 1 rg 2 w [7.2 3.6] 1.8 d 72 720 m"},
      {"equal dash", [&](CPdfFile& w) { w.SetDash(60, 60, 0), w.MoveTo(a); }, "[7.2] 0 d 72 720 m"},
      {"dash off again", [&](CPdfFile& w) { w.SetDash(60, 30, 0), w.MoveTo(a), w.SetDash(60, 0, 5), w.LineTo(b); },
       "[7.2 3.6] 0 d 72 720 m\n[] 0 d 144 720 l"},
      {"fill rectangle", [&](CPdfFile& w) { w.SetBrushColor(0x000080), w.FillRectangle(square); },
       "0.5 0 0 rg 72 648 72 72 re f"},
      {"fill rules",
       [&](CPdfFile& w) {
         // Rule 1 gives the even-odd operators with a star, rule 2 the nonzero ones. The flag of
         // Rectangle decides whether a line break or a space follows `re`, and the first flag of
         // FillStroke picks the closing `b` over `B`.
         w.Rectangle(square, true), w.Fill(1), w.Rectangle(square, false), w.FillStroke(false, 2);
         w.Rectangle(square, true), w.FillStroke(true, 1);
       },
       "72 648 72 72 re\nf*\n72 648 72 72 re B\n72 648 72 72 re\nb*"},
      {"clip replaced and reset",
       [&](CPdfFile& w) {
         // A PDF clip can only shrink within one graphics state. Replacing it therefore takes a
         // `Q` back to the unclipped state and a new `q` before the next path; the final `Q` comes
         // from the page end.
         w.ClipToRects(&square, 1, 2);
         const RECT other{0, 0, 600, 600};
         w.ClipToRects(&other, 1, 1);
         w.ResetClip();
       },
       "q 72 648 72 72 re h W n\nQ q 0 720 72 72 re h W* n\nQ q Q "},
      {"clip to two rectangles",
       [&](CPdfFile& w) {
         // Both rectangles must be subpaths of one path so that a single `W` clips to their union.
         // Clipped one after the other they would intersect, and these two share no more than the
         // corner at (72, 720).
         const RECT two[2] = {{0, 0, 600, 600}, square};
         w.ClipToRects(two, 2, 2);
       },
       "q 0 792 m 72 792 l 72 720 l 0 720 l 72 720 m 144 720 l 144 648 l 72 648 l h W n\nQ "},
      {"clip to a path",
       [&](CPdfFile& w) {
         EXPECT_EQ(w.ClipToCurrentPath(2), 0);  // no level opened before the path
         w.BeginClipPath(), w.MoveToPt(0, 0), w.LineToPt(72, 0), w.LineToPt(72, 72), w.ClipToCurrentPath(1);
       },
       "q 0 0 m\n72 0 l\n72 72 l\nh W* n\nQ "},
      {"text object closed for graphics and saves",
       [&](CPdfFile& w) { w.BeginText(true), w.SaveState(), w.MoveToPt(1, 2), w.BeginText(true), w.RestoreState(); },
       "BT\nET\nq 1 2 m\nBT\nET\nQ "},
  };
  for (const auto& c : cases) EXPECT_EQ(ContentOf(c.draw), c.content) << c.name;
  // All of them as the pages of one document, for an independent parser.
  size_t page = 0;
  // The callback runs once a page, in order, so `page` steps through the cases.
  ASSERT_EQ(WriteDocument("all.pdf", CPdfOptions(), static_cast<int>(std::size(cases)),
                          [&](CPdfFile& w) { cases[page++].draw(w); }),
            1);
  ExpectQpdfClean("all.pdf");
}

TEST_F(CPdfFileContentTest, EllipseUsesControlPointsAtTwoAndSevenNinths) {
  // On a box of 90 points, 2/9 and 7/9 are 20 and 70. Each control point is thus 25 from the
  // centre line at 45, or 5/9 of the radius, close to the usual circle factor of 0.5523.
  const std::string content = ContentOf([](CPdfFile& w) { w.EllipsePt(0, 0, 90, 90), w.Fill(2); });
  EXPECT_EQ(content, "90 45 m\n90 70 70 90 45 90 c\n20 90 0 70 0 45 c\n0 20 20 0 45 0 c\n70 0 90 20 90 45 c\nf");
}

TEST_F(CPdfFileContentTest, ColourClassOfThePage) {
  const struct {
    COLORREF color;
    // 0 stands for black or white alone, 1 for other greys and 2 for colour. A COLORREF keeps red
    // in its low byte, so 0x000080 is a dark red.
    int colorClass;
  } cases[] = {{0x000000, 0}, {0xFFFFFF, 0}, {0x808080, 1}, {0x000080, 2}};
  for (const auto& c : cases) {
    // No class is -1, so a callback that never ran cannot pass for class 0.
    int colorClass = -1;
    ContentOf([&](CPdfFile& w) { w.SetBrushColor(c.color), w.FillRectangle(RECT{0, 0, 60, 60}); }, &colorClass);
    EXPECT_EQ(colorClass, c.colorClass) << std::hex << c.color;
  }
}

TEST_F(CPdfFileContentTest, SaveStackIsBounded) {
  const std::string content = ContentOf([](CPdfFile& w) {
    for (int n = 0; n < CPdfFile::kMaxSaveDepth; ++n) EXPECT_EQ(w.SaveState(), 1);
    EXPECT_EQ(w.SaveState(), 0);
    EXPECT_EQ(w.GetSaveDepth(), CPdfFile::kMaxSaveDepth);
    for (int n = 0; n < CPdfFile::kMaxSaveDepth; ++n) EXPECT_EQ(w.RestoreState(), 1);
    EXPECT_EQ(w.RestoreState(), 0);
    w.SaveState();  // left open: the page end closes it
  });
  // The four pairs pin kMaxSaveDepth to 4. The refused save and the surplus restore must write
  // nothing, or the operators would no longer balance.
  EXPECT_EQ(content, "q q q q Q Q Q Q q Q ");
}

TEST_F(CPdfFileContentTest, MediaBoxInWholePoints) {
  const struct {
    RECT paper;
    WORD resolution;
    // Sizes are cut, not rounded: 7016 * 72 / 600 = 841.92 gives 841, and 3508 units at 300 to the
    // inch give the same.
    const char* box;
  } cases[] = {{{0, 0, 5100, 6600}, 600, "/MediaBox [0 0 612 792]"},
               {{0, 0, 4960, 7016}, 600, "/MediaBox [0 0 595 841]"},
               {{0, 0, 2480, 3508}, 300, "/MediaBox [0 0 595 841]"}};
  for (const auto& c : cases) {
    CPdfFile writer;
    ASSERT_TRUE(PutOutputFolder());
    ASSERT_TRUE(writer.Open(PdfPath("box.pdf").c_str(), CPdfOptions()));
    ASSERT_TRUE(writer.StartPage(c.paper, c.paper, c.resolution));
    ASSERT_TRUE(writer.EndPage());
    ASSERT_TRUE(writer.Finish(nullptr, nullptr));
    // The first page is expected as object 6, so writing one more object ahead of it would break
    // this lookup.
    const std::string page = ObjectText("box.pdf", 6);
    EXPECT_NE(page.find(c.box), std::string::npos) << page;
    EXPECT_NE(page.find("/ProcSet [/PDF]"), std::string::npos) << page;
  }
}

// The media box is cut to whole points; the drawing is flipped at its top
// edge, so that a square at the paper's top-left corner touches the page's.
TEST_F(CPdfFileContentTest, DrawingIsFlippedAtTheMediaBoxTop) {
  const struct {
    const char* name;
    RECT paper;
    WORD resolution;
    int width, height;  // the media box
  } cases[] = {{"letter", {0, 0, 5100, 6600}, 600, 612, 792},
               {"a4", {0, 0, 4960, 7016}, 600, 595, 841},
               {"a4-landscape", {0, 0, 7016, 4960}, 600, 841, 595},
               {"a4-landscape-300", {0, 0, 3508, 2480}, 300, 841, 595}};
  for (const auto& c : cases) {
    const std::string name = std::string(c.name) + ".pdf";
    CPdfFile writer;
    ASSERT_TRUE(PutOutputFolder());
    ASSERT_TRUE(writer.Open(PdfPath(name).c_str(), CPdfOptions()));
    ASSERT_TRUE(writer.StartPage(c.paper, c.paper, c.resolution));
    double x, y;
    writer.DevicePointToPdf(POINT{0, 0}, &x, &y);
    // The origin must land on the cut height, 841 for A4. Flipping at the uncut 841.92 would push
    // the square partly off the page.
    EXPECT_EQ(y, c.height) << c.name;
    // One inch square at the top-left corner.
    writer.SetBrushColor(RGB(255, 0, 0));
    ASSERT_TRUE(writer.FillRectangle(RECT{0, 0, c.resolution, c.resolution}));
    ASSERT_TRUE(writer.EndPage());
    ASSERT_TRUE(writer.Finish(nullptr, nullptr));
    const std::string box = "/MediaBox [0 0 " + std::to_string(c.width) + " " + std::to_string(c.height) + "]";
    EXPECT_NE(ObjectText(name, 6).find(box), std::string::npos) << c.name;
    EXPECT_EQ(PageContent(name), "1 0 0 rg 0 " + std::to_string(c.height - 72) + " 72 72 re f") << c.name;
    const Raster p = Render(name, "mupdf");
    ASSERT_EQ(p.height, c.height) << c.name;
    // One pixel is one point here, so the square covers pixels 0 to 71 and 72 is the first white
    // one.
    EXPECT_EQ(p.At(0, 0), 0xFF0000u) << c.name;
    EXPECT_EQ(p.At(71, 71), 0xFF0000u) << c.name;
    EXPECT_EQ(p.At(72, 72), 0xFFFFFFu) << c.name;
  }
}

TEST_F(CPdfFileContentTest, FilledAndClippedRectanglesRenderWhereDrawn) {
  CPdfFile writer;
  ASSERT_EQ(WriteDocument(writer, "render.pdf", CPdfOptions(), 1,
                          [](CPdfFile& w) {
                            w.SetBrushColor(RGB(255, 0, 0));
                            w.FillRectangle(RECT{600, 600, 1800, 1800});
                            const RECT clip{3000, 3000, 3600, 3600};
                            w.ClipToRects(&clip, 1, 2);
                            w.SetBrushColor(RGB(0, 0, 255));
                            // This square spans 288 to 504 points and the clip 360 to 432, so the
                            // pixel at (300, 300) turns blue if the clip is lost.
                            w.FillRectangle(RECT{2400, 2400, 4200, 4200});
                            // The ellipse lies outside the clip and would vanish without this
                            // reset.
                            w.ResetClip();
                            w.SetBrushColor(RGB(0, 255, 0));
                            w.Ellipse(RECT{600, 4200, 1800, 5400});
                            w.Fill(2);
                          }),
            1);
  ExpectQpdfClean("render.pdf");
  for (const char* tool : {"poppler", "mupdf"}) {
    const Raster p = Render("render.pdf", tool);
    ASSERT_EQ(p.width, 612) << tool;
    ASSERT_EQ(p.height, 792) << tool;
    EXPECT_EQ(p.At(144, 144), 0xFF0000u) << tool;  // the red square
    EXPECT_EQ(p.At(396, 396), 0x0000FFu) << tool;  // the blue square inside the clip
    EXPECT_EQ(p.At(300, 300), 0xFFFFFFu) << tool;  // the blue square outside it
    EXPECT_EQ(p.At(144, 576), 0x00FF00u) << tool;  // the ellipse's centre
    EXPECT_EQ(p.At(80, 512), 0xFFFFFFu) << tool;   // its bounding box's corner
    EXPECT_EQ(p.At(500, 700), 0xFFFFFFu) << tool;
  }
}

TEST_F(CPdfFileContentTest, ObjectsOfTheTemporaryFileAreRelocated) {
  CPdfFile writer;
  ASSERT_EQ(
      WriteDocument(writer, "image.pdf", CPdfOptions(), 2,
                    [](CPdfFile& w) {
                      // A 2 x 1 RGB image written as the image writer does.
                      int image = 0;
                      const int object = w.NewImageObject(&image);
                      const int length = w.ReserveObject();
                      CBufferedFile& temp = w.GetTempFile();
                      ASSERT_GE(w.BeginObjectIn(temp, object), 0);
                      // The dictionary is left open on purpose: Write, given the filter and the
                      // length's object number, has to complete it before the data.
                      ASSERT_TRUE(
                          temp.WriteString("<<\n/Type /XObject\n/Subtype /Image\n/Width 2\n/Height 1\n"
                                           "/BitsPerComponent 8\n/ColorSpace /DeviceRGB\n"));
                      const BYTE pixels[6] = {0, 255, 0, 255, 0, 255};
                      ASSERT_TRUE(w.GetTempStream().Write(pixels, 6, false, length, 0, "/FlateDecode", nullptr, 0));
                      w.AddPageImage(image);
                      // The second registration must not add a second entry: the page's /XObject
                      // dictionary is expected to hold /im1 once.
                      w.AddPageImage(image);
                      w.AddProcSet(CPdfFile::kProcSetImageC);
                      // The matrix stretches the image's unit square to 144 by 72 points at (72,
                      // 648), so each of the two pixels becomes 72 points wide. Their centres are
                      // at x = 108 and 180, where the rendering is probed for green and magenta.
                      const std::string draw = "q 144 0 0 72 72 648 cm /im" + std::to_string(image) + " Do Q\n";
                      EXPECT_TRUE(w.GetOutput().WriteString(draw.c_str()));
                    }),
      1);
  ExpectQpdfClean("image.pdf");
  const std::string page = ObjectText("image.pdf", 6);
  EXPECT_NE(page.find("/ProcSet [/PDF/ImageC]"), std::string::npos) << page;
  EXPECT_NE(page.find("/XObject\n<<\n/im1 7 0 R\n>>"), std::string::npos) << page;
  const Raster p = Render("image.pdf", "mupdf");
  EXPECT_EQ(p.At(108, 108), 0x00FF00u);
  EXPECT_EQ(p.At(180, 108), 0xFF00FFu);
}

}  // namespace
}  // namespace vqxtest
