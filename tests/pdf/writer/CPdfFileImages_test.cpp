// The PDF writer's images, checked with poppler (pdfimages: kind, colour
// space, depth, encoding, object, and the decoded samples), mupdf and
// poppler renderings, and qpdf.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "pdf/writer/CPdfFile.h"
#include "platform/gdi/bitmap.h"
#include "platform/kernel/files.h"
#include "platform/user/messagebox.h"
#include "reader/file/CVqFile.h"
#include "testing/JpegBuilder.h"
#include "testing/SpoolBuilder.h"
#include "tests/pdf/pdf_images.h"

namespace vqxtest {
namespace {

// Where pictures are drawn: 5 x 3 pixels of 120 device units (14.4 points)
// from one inch in from the top left.
constexpr int kPixel = 120;
RECT PictureRect(int width, int height) { return RECT{600, 600, 600 + width * kPixel, 600 + height * kPixel}; }
// The rendered pixel at the centre of picture pixel (x, y), at 72 dpi.
int RenderedX(int x) { return static_cast<int>(72 + (x + 0.5) * kPixel * 72 / 600); }
int RenderedY(int y) { return RenderedX(y); }

DWORD Rgb(BYTE r, BYTE g, BYTE b) { return static_cast<DWORD>(r) << 16 | g << 8 | b; }
// The COLORREF of 0xRRGGBB.
COLORREF ColorOf(DWORD rgb) { return RGB(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// Distinct colours for a 5 x 3 picture.
DWORD ColourAt(int x, int y) { return Rgb(static_cast<BYTE>(40 * x + 20), static_cast<BYTE>(90 * y + 10), 200); }

std::vector<DWORD> RampPalette(int entries) {
  std::vector<DWORD> palette;
  for (int n = 0; n < entries; ++n)
    palette.push_back(Rgb(static_cast<BYTE>(n * 37), static_cast<BYTE>(255 - n), static_cast<BYTE>(n * 11)));
  return palette;
}

// Draws the picture of `spec` at PictureRect as a DIB or, with `device`, as
// a device bitmap (of its depth, with its first two palette colours).
int DrawPicture(CPdfFile& w, BYTE rop, const DibSpec& spec, bool device = false) {
  const RECT at = PictureRect(spec.width, spec.height);
  if (!device) {
    DibFixture dib;
    MakeDib(spec, &dib);
    return w.DrawDib(rop, at, &dib.record);
  }
  DeviceBitmapFixture bitmap;
  MakeDeviceBitmap(spec.width, spec.height, spec.depth, spec.pixel, &bitmap);
  RGBQUAD colours[2] = {};
  for (size_t n = 0; n < 2 && n < spec.palette.size(); ++n)
    colours[n] = RGBQUAD{static_cast<BYTE>(spec.palette[n]), static_cast<BYTE>(spec.palette[n] >> 8),
                         static_cast<BYTE>(spec.palette[n] >> 16), 0};
  return w.DrawDeviceBitmap(rop, RECT{0, 0, spec.width, spec.height}, at, &bitmap.record, colours);
}

class CPdfFileImagesTest : public PdfImageTest {
 protected:
  void TearDown() override {
    CPdfFile::ImageCacheSize = CPdfFile::kDefaultImageCacheSize;
    PdfImageTest::TearDown();
  }

  // The colour (0xRRGGBB) of a rendered pixel, the same with both renderers
  // (mupdf's colour management may move a component of a mask's colour by
  // one or two).
  void ExpectRendered(const std::string& name, int page, int x, int y, DWORD colour, const std::string& what) {
    for (const char* tool : {"poppler", "mupdf"}) {
      const Raster raster = Render(name, tool, page);
      if (raster.width == 0) continue;
      const DWORD shown = raster.At(x, y);
      bool near = true;
      for (int shift : {0, 8, 16})
        near = near &&
               std::abs(static_cast<int>((shown >> shift) & 0xFF) - static_cast<int>((colour >> shift) & 0xFF)) <= 2;
      EXPECT_TRUE(near) << what << " with " << tool << " at " << x << "," << y << ": " << std::hex << shown
                        << " instead of " << colour;
    }
  }
};

// Every depth a DIB or a device bitmap comes in is written as an image
// whose decoded samples are the bitmap's colours, upright on the page.
TEST_F(CPdfFileImagesTest, EveryDepthDecodesToItsPixels) {
  auto index = [](int modulo) { return [modulo](int x, int y) -> DWORD { return (x + 3 * y) % modulo; }; };
  struct Case {
    const char* name;
    DibSpec spec;
    bool device;
    const char* colour;  // as pdfimages names the colour space
    int bpc;
  };
  std::vector<Case> cases = {
      {"dib 1 bit", {5, 3, 1, false, BI_RGB, {Rgb(10, 20, 30), Rgb(200, 100, 50)}, {}, index(2)}, false, "index", 1},
      {"dib 4 bits", {5, 3, 4, false, BI_RGB, RampPalette(16), {}, index(16)}, false, "index", 4},
      {"dib 8 bits", {5, 3, 8, false, BI_RGB, RampPalette(256), {}, index(15)}, false, "index", 8},
      {"dib 16 bits", {5, 3, 16, false, BI_RGB, {}, {}, ColourAt}, false, "rgb", 8},
      {"dib 16 bits 5-6-5", {5, 3, 16, false, BI_BITFIELDS, {}, {0xF800, 0x07E0, 0x001F}, ColourAt}, false, "rgb", 8},
      {"dib 24 bits", {5, 3, 24, false, BI_RGB, {}, {}, ColourAt}, false, "rgb", 8},
      {"dib 24 bits top-down", {5, 3, 24, true, BI_RGB, {}, {}, ColourAt}, false, "rgb", 8},
      {"dib 32 bits", {5, 3, 32, false, BI_RGB, {}, {}, ColourAt}, false, "rgb", 8},
      {"dib 32 bits blue first",
       {5, 3, 32, false, BI_BITFIELDS, {}, {0xFF, 0xFF00, 0xFF0000}, ColourAt},
       false,
       "rgb",
       8},
      {"device 1 bit", {5, 3, 1, true, BI_RGB, {Rgb(0, 0, 128), Rgb(255, 255, 0)}, {}, index(2)}, true, "index", 1},
      {"device 24 bits", {5, 3, 24, true, BI_RGB, {}, {}, ColourAt}, true, "rgb", 8},
  };
  CPdfFile writer;
  int failures = 0;
  ASSERT_EQ(WriteDocument(writer, "depths.pdf", CPdfOptions(), static_cast<int>(cases.size()),
                          [&](CPdfFile& w) {
                            const Case& c = cases[static_cast<size_t>(w.GetPageIndex())];
                            const int done = DrawPicture(w, 0xCC, c.spec, c.device);
                            if (!done) ++failures;
                          }),
            1);
  EXPECT_EQ(failures, 0);
  ExpectQpdfClean("depths.pdf");
  const std::vector<ListedImage> listed = ListImages("depths.pdf");
  ASSERT_EQ(listed.size(), cases.size());
  for (size_t n = 0; n < cases.size(); ++n) {
    const Case& c = cases[n];
    EXPECT_EQ(listed[n].type, "image") << c.name;
    EXPECT_EQ(listed[n].width, c.spec.width) << c.name;
    EXPECT_EQ(listed[n].height, c.spec.height) << c.name;
    EXPECT_EQ(listed[n].colour, c.colour) << c.name;
    EXPECT_EQ(listed[n].bpc, c.bpc) << c.name;
    EXPECT_EQ(listed[n].encoding, "image") << c.name;

    // The samples in data order: device bitmaps and top-down DIBs hold
    // the top row first, bottom-up DIBs the bottom row. Two-colour images
    // come out as their bits (1 black), the others in their colours.
    const int page = static_cast<int>(n) + 1;
    const std::vector<Raster> images = ExtractImages("depths.pdf", page);
    ASSERT_EQ(images.size(), 1u) << c.name;
    const Raster& image = images[0];
    ASSERT_EQ(image.width, c.spec.width) << c.name;
    ASSERT_EQ(image.height, c.spec.height) << c.name;
    const bool topFirst = c.device || c.spec.topDown;
    for (int y = 0; y < c.spec.height; ++y)
      for (int x = 0; x < c.spec.width; ++x) {
        const int row = topFirst ? y : c.spec.height - 1 - y;
        const DWORD expected = c.spec.depth == 1 ? (c.spec.pixel(x, y) ? 0 : 0xFFFFFF) : ExpectedColour(c.spec, x, y);
        EXPECT_EQ(image.At(x, row), expected) << c.name << " pixel " << x << "," << y;
      }
    // On the page the picture stands upright.
    ExpectRendered("depths.pdf", page, RenderedX(0), RenderedY(0), ExpectedColour(c.spec, 0, 0), c.name);
    ExpectRendered("depths.pdf", page, RenderedX(4), RenderedY(2), ExpectedColour(c.spec, 4, 2), c.name);
  }
}

// A 4 x 3 picture of 24 bits: colours, white in its left column and black
// in its right one.
DibSpec KeyedPicture() {
  return {4, 3, 24, false, BI_RGB, {}, {}, [](int x, int y) -> DWORD {
            return x == 0 ? 0xFFFFFF : x == 3 ? 0 : Rgb(static_cast<BYTE>(60 * y), 120, 200);
          }};
}

// A two-colour picture: 0 bits in its left half, 1 bits in its right half.
DibSpec TwoColourPicture(DWORD colour0, DWORD colour1) {
  return {4, 2, 1, false, BI_RGB, {colour0, colour1}, {}, [](int x, int) -> DWORD { return x >= 2; }};
}

// The image objects of a document's placements, in order.
std::vector<int> Objects(const std::vector<ListedImage>& listed) {
  std::vector<int> objects;
  for (const ListedImage& image : listed) objects.push_back(image.object);
  return objects;
}

// An image drawn again in the same form is written once, across pages;
// other sizes, depths or forms of the same bytes are objects of their own.
TEST_F(CPdfFileImagesTest, ImageDrawnAgainReusesItsObject) {
  const DibSpec picture = {4, 3, 24, false, BI_RGB, {}, {}, ColourAt};
  // The same 36 bytes as 6 x 2 pixels.
  DibSpec wide = picture;
  wide.width = 6;
  wide.height = 2;
  wide.pixel = [](int x, int y) -> DWORD {
    const int n = x + 6 * (1 - y);  // the rows' order in the bits
    return ColourAt(n % 4, 2 - n / 4);
  };
  const DibSpec mono = TwoColourPicture(0, 0xFFFFFF);
  CPdfFile writer;
  ASSERT_EQ(WriteDocument(writer, "reuse.pdf", CPdfOptions(), 2,
                          [&](CPdfFile& w) {
                            EXPECT_TRUE(DrawPicture(w, 0xCC, picture));
                            EXPECT_TRUE(DrawPicture(w, 0xCC, picture));
                            if (w.GetPageIndex() == 1) return;
                            EXPECT_TRUE(DrawPicture(w, 0xCC, wide));
                            // Opaque, stencil and colour-keyed forms of one bitmap.
                            EXPECT_TRUE(DrawPicture(w, 0xCC, mono));
                            EXPECT_TRUE(DrawPicture(w, 0x88, mono));
                            EXPECT_TRUE(DrawPicture(w, 0xCC, mono));
                            EXPECT_TRUE(DrawPicture(w, 0x88, picture));
                            EXPECT_TRUE(DrawPicture(w, 0x88, mono));
                          }),
            1);
  ExpectQpdfClean("reuse.pdf");
  const std::vector<ListedImage> listed = ListImages("reuse.pdf");
  ASSERT_EQ(listed.size(), 10u);
  const std::vector<int> objects = Objects(listed);
  // Page 1: picture, picture, wide, mono, mono stencil, mono, keyed
  // picture, mono stencil; page 2: picture, picture.
  const int a = objects[0];
  EXPECT_EQ(objects[1], a);
  EXPECT_EQ(objects[8], a);
  EXPECT_EQ(objects[9], a);
  EXPECT_NE(objects[2], a);
  EXPECT_EQ(objects[5], objects[3]);
  EXPECT_NE(objects[4], objects[3]);
  EXPECT_EQ(objects[7], objects[4]);
  EXPECT_NE(objects[6], a);
  EXPECT_EQ(listed[3].type, "image");
  EXPECT_EQ(listed[4].type, "stencil");
  EXPECT_EQ(std::set<int>(objects.begin(), objects.end()).size(), 5u);
  // The bytes that are the same make two pictures all the same.
  const std::vector<Raster> pageOne = ExtractImages("reuse.pdf", 1);
  ASSERT_EQ(pageOne.size(), 8u);
  EXPECT_EQ(pageOne[2].width, 6);
  EXPECT_EQ(pageOne[2].At(5, 0), ColourAt(1, 1));
  // Both placements of the first image name its resource.
  const std::string page = ObjectText("reuse.pdf", 6);
  EXPECT_NE(page.find("/im1 " + std::to_string(a) + " 0 R\n"), std::string::npos) << page;
  const std::string content = PageContent("reuse.pdf");
  EXPECT_NE(content.find("/im1 Do"), content.rfind("/im1 Do")) << content;
}

// Two-colour images drawn with a transparent raster operation become
// stencil masks painted in one of their colours over what lies beneath
// (a red square); the fill colour of graphics is kept.
TEST_F(CPdfFileImagesTest, TransparentTwoColourImagesBecomeStencils) {
  const DWORD red = 0xFF0000, white = 0xFFFFFF, black = 0, blue = 0x0000FF, green = 0x00FF00;
  const struct {
    const char* name;
    BYTE rop;
    DWORD colour0, colour1;
    DWORD brush;
    const char* type;
    DWORD shown0, shown1;  // over the left and right halves
  } cases[] = {
      {"srccopy", 0xCC, black, white, blue, "image", black, white},
      {"notsrccopy swaps", 0x33, black, white, blue, "image", white, black},
      {"srcand paints the 0 bits", 0x88, black, white, blue, "stencil", black, red},
      {"srcand in a colour", 0x88, green, white, blue, "stencil", green, red},
      {"srcand of black on black", 0x88, black, black, blue, "stencil", red, black},
      {"srcpaint paints the 1 bits", 0xEE, black, green, blue, "stencil", red, green},
      {"srcpaint over white is srcand", 0xEE, white, green, blue, "stencil", white, red},
      {"b8 paints the brush", 0xB8, black, white, blue, "stencil", blue, red},
      {"b8 with a white brush", 0xB8, black, blue, white, "image", white, blue},
  };
  const int pages = static_cast<int>(std::size(cases));
  ASSERT_EQ(WriteDocument("stencil.pdf", CPdfOptions(), pages,
                          [&](CPdfFile& w) {
                            const auto& c = cases[w.GetPageIndex()];
                            w.SetBrushColor(ColorOf(red));
                            EXPECT_TRUE(w.FillRectangle(PictureRect(4, 2)));
                            w.SetBrushColor(ColorOf(c.brush));
                            EXPECT_TRUE(DrawPicture(w, c.rop, TwoColourPicture(c.colour0, c.colour1)));
                            EXPECT_EQ(w.GetWantedState().BrushColor, ColorOf(c.brush)) << c.name;
                          }),
            1);
  ExpectQpdfClean("stencil.pdf");
  const std::vector<ListedImage> listed = ListImages("stencil.pdf");
  ASSERT_EQ(listed.size(), std::size(cases));
  for (int n = 0; n < pages; ++n) {
    const auto& c = cases[n];
    const ListedImage& image = listed[static_cast<size_t>(n)];
    EXPECT_EQ(image.type, c.type) << c.name;
    // A stencil mask has no colour space of its own.
    if (image.type == "stencil") {
      EXPECT_EQ(ObjectText("stencil.pdf", image.object).find("/ColorSpace"), std::string::npos) << c.name;
    }
    ExpectRendered("stencil.pdf", n + 1, RenderedX(0), RenderedY(0), c.shown0, c.name);
    ExpectRendered("stencil.pdf", n + 1, RenderedX(3), RenderedY(1), c.shown1, c.name);
  }
}

// Deeper images drawn with SRCAND (white transparent) or SRCPAINT (black
// transparent) get a colour-key mask, which needs PDF 1.3.
TEST_F(CPdfFileImagesTest, TransparentColourImagesGetAColourKey) {
  const DWORD red = 0xFF0000;
  // Indexes: white at 3 to 5 and again at 9; black at 0.
  std::vector<DWORD> palette = RampPalette(16);
  palette[0] = 0;
  palette[3] = palette[4] = palette[5] = palette[9] = 0xFFFFFF;
  const DibSpec indexed = {
      4,      3,       8,  false,
      BI_RGB, palette, {}, [](int x, int y) -> DWORD {
                             return x == 0 ? 4 : x == 1 ? 9 : x == 3 ? 0 : 10 + y; }};
  DibSpec indexedNoWhite = indexed;
  indexedNoWhite.palette[3] = indexedNoWhite.palette[4] = indexedNoWhite.palette[5] = indexedNoWhite.palette[9] =
      0x808080;
  const struct {
    const char* name;
    BYTE rop;
    DibSpec spec;
    const char* mask;           // null: none
    DWORD left, second, right;  // shown at columns 0, 1 and 3 of the top row
  } cases[] = {
      {"rgb srcand", 0x88, KeyedPicture(), "/Mask [255 255 255 255 255 255]\n", red, Rgb(0, 120, 200), 0},
      {"rgb srcpaint", 0xEE, KeyedPicture(), "/Mask [0 0 0 0 0 0]\n", 0xFFFFFF, Rgb(0, 120, 200), red},
      {"rgb srccopy", 0xCC, KeyedPicture(), nullptr, 0xFFFFFF, Rgb(0, 120, 200), 0},
      // Only the first run of white entries is keyed out.
      {"indexed srcand", 0x88, indexed, "/Mask [3 5]\n", red, 0xFFFFFF, 0},
      {"indexed srcpaint", 0xEE, indexed, "/Mask [0 0]\n", 0xFFFFFF, 0xFFFFFF, red},
      {"indexed without white", 0x88, indexedNoWhite, nullptr, 0x808080, 0x808080, 0},
  };
  const int pages = static_cast<int>(std::size(cases));
  ASSERT_EQ(WriteDocument("keyed.pdf", CPdfOptions(), pages,
                          [&](CPdfFile& w) {
                            const auto& c = cases[w.GetPageIndex()];
                            w.SetBrushColor(ColorOf(red));
                            EXPECT_TRUE(w.FillRectangle(PictureRect(4, 3)));
                            EXPECT_TRUE(DrawPicture(w, c.rop, c.spec));
                          }),
            1);
  ExpectQpdfClean("keyed.pdf");
  EXPECT_EQ(ReadHostText(HostPdfPath("keyed.pdf")).substr(0, 8), "%PDF-1.3");
  const std::vector<ListedImage> listed = ListImages("keyed.pdf");
  ASSERT_EQ(listed.size(), std::size(cases));
  for (int n = 0; n < pages; ++n) {
    const auto& c = cases[n];
    const std::string object = ObjectText("keyed.pdf", listed[static_cast<size_t>(n)].object);
    if (c.mask)
      EXPECT_NE(object.find(c.mask), std::string::npos) << c.name << object;
    else
      EXPECT_EQ(object.find("/Mask"), std::string::npos) << c.name << object;
    ExpectRendered("keyed.pdf", n + 1, RenderedX(0), RenderedY(0), c.left, c.name);
    ExpectRendered("keyed.pdf", n + 1, RenderedX(1), RenderedY(0), c.second, c.name);
    ExpectRendered("keyed.pdf", n + 1, RenderedX(3), RenderedY(0), c.right, c.name);
  }

  // With the level fixed at 1.2 and the user refusing to raise it, the
  // image is written without its mask.
  CPdfOptions fixed;
  fixed.PdfLevel = CPdfFile::kLevel12;
  platform::ScriptMessageBoxAnswers({IDNO});
  ASSERT_EQ(
      WriteDocument("fixed.pdf", fixed, 1, [&](CPdfFile& w) { EXPECT_TRUE(DrawPicture(w, 0x88, KeyedPicture())); }), 1);
  EXPECT_EQ(ReadHostText(HostPdfPath("fixed.pdf")).substr(0, 8), "%PDF-1.2");
  const std::vector<ListedImage> plain = ListImages("fixed.pdf");
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(ObjectText("fixed.pdf", plain[0].object).find("/Mask"), std::string::npos);
  ASSERT_EQ(platform::MessageBoxLog().size(), 1u);
  EXPECT_EQ(platform::MessageBoxLog()[0].text, "level|1.3|1.2|");
}

// A file holding `bytes`, open for reading at `offset`, as the spool file
// is when a JPEG record is played.
HANDLE OpenJob(const std::string& path, const std::string& bytes, LONG offset) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  EXPECT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
  EXPECT_NE(SetFilePointer(file, offset, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  return file;
}

// JPEG records go into the PDF as they are, after their header has been
// read: the stream a reader extracts is the recorded one, byte for byte.
TEST_F(CPdfFileImagesTest, JpegStreamsArePassedThrough) {
  const std::string grey = EncodeJpeg(24, 16, JpegKind::Grey, [](int, int) { return 0x808080u; });
  const std::string colour =
      EncodeJpeg(30, 20, JpegKind::Colour, [](int x, int) { return x < 15 ? 0xC83232u : 0x3232C8u; });
  ASSERT_FALSE(grey.empty());
  ASSERT_FALSE(colour.empty());
  // The streams lie between other records of the job.
  const std::string before(41, 'r'), between(17, 'p'), after(300, 's');
  const std::string job = before + grey + between + colour + after;
  const LONG greyAt = static_cast<LONG>(before.size());
  const LONG colourAt = greyAt + static_cast<LONG>(grey.size() + between.size());
  ASSERT_TRUE(PutOutputFolder());
  HANDLE file = OpenJob("C:\\out\\job.spl", job, greyAt);
  int classes[3] = {-1, -1, -1};
  ASSERT_EQ(WriteDocument("jpeg.pdf", CPdfOptions(), 3,
                          [&](CPdfFile& w) {
                            const int page = w.GetPageIndex();
                            const LONG at = page == 0 ? greyAt : colourAt;
                            const DWORD length = static_cast<DWORD>(page == 0 ? grey.size() : colour.size());
                            ASSERT_NE(SetFilePointer(file, at, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
                            EXPECT_EQ(w.DrawJpeg(0xCC, PictureRect(6, 4), file, length), 1);
                            // The file is left after the stream, where the next record starts.
                            EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), static_cast<DWORD>(at) + length);
                            // Drawn again: one object.
                            ASSERT_NE(SetFilePointer(file, at, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
                            EXPECT_EQ(w.DrawJpeg(0xCC, RECT{3000, 3000, 3600, 3400}, file, length), 1);
                            classes[page] = w.GetColorClass();
                          }),
            1);
  EXPECT_TRUE(CloseHandle(file));
  ExpectQpdfClean("jpeg.pdf");
  EXPECT_EQ(classes[0], 1);  // a grey JPEG makes the page grey
  EXPECT_EQ(classes[1], 2);  // a colour one a colour page
  const std::vector<ListedImage> listed = ListImages("jpeg.pdf");
  ASSERT_EQ(listed.size(), 6u);
  EXPECT_EQ(listed[0].colour, "gray");
  EXPECT_EQ(listed[2].colour, "rgb");
  for (size_t n = 0; n < listed.size(); ++n) {
    EXPECT_EQ(listed[n].encoding, "jpeg") << n;
    EXPECT_EQ(listed[n].bpc, 8) << n;
    EXPECT_EQ(listed[n].object, listed[n - n % 2].object) << n;
  }
  EXPECT_NE(listed[0].object, listed[2].object);
  EXPECT_EQ(listed[2].object, listed[4].object);  // the third page drew the colour stream again
  EXPECT_EQ(ExtractJpegs("jpeg.pdf", 1), std::vector<std::string>({grey, grey}));
  EXPECT_EQ(ExtractJpegs("jpeg.pdf", 2), std::vector<std::string>({colour, colour}));
  const Raster page = Render("jpeg.pdf", "poppler", 2);
  ASSERT_GT(page.width, 0);
  const DWORD left = page.At(RenderedX(1), RenderedY(1)), right = page.At(RenderedX(4), RenderedY(1));
  EXPECT_GT(left >> 16, (left >> 0 & 0xFF) + 100) << std::hex << left;  // red
  EXPECT_GT(right & 0xFF, (right >> 16) + 100) << std::hex << right;    // blue
}

// A JPEG record that is no usable stream fails before anything is
// allocated for it or written, and says why.
TEST_F(CPdfFileImagesTest, UnusableJpegRecordsFail) {
  const std::string colour = EncodeJpeg(8, 8, JpegKind::Colour, [](int, int) { return 0x102030u; });
  const std::string cmyk = EncodeJpeg(8, 8, JpegKind::Cmyk, [](int, int) { return 0x10203040u; });
  const struct {
    const char* name;
    std::string job;
    DWORD length;
    const char* reason;
  } cases[] = {
      {"empty record", colour, 0, "empty"},
      {"no jpeg", std::string(500, 'x'), 500, "header"},
      {"cmyk", cmyk, static_cast<DWORD>(cmyk.size()), "neither grey nor colour"},
      {"cut inside its header", colour.substr(0, 100), 100, "header"},
      // A length beyond the file is refused before a block that large is
      // allocated.
      {"longer than the file", colour, 0xFFFFFFF0, "past the end"},
  };
  ASSERT_TRUE(PutOutputFolder());
  for (const auto& c : cases) {
    platform::ClearMessageBoxLog();
    HANDLE file = OpenJob("C:\\out\\bad.spl", c.job, 0);
    ASSERT_EQ(WriteDocument("badjpeg.pdf", CPdfOptions(), 1,
                            [&](CPdfFile& w) { EXPECT_EQ(w.DrawJpeg(0xCC, PictureRect(2, 2), file, c.length), 0); }),
              1);
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_TRUE(ListImages("badjpeg.pdf").empty()) << c.name;
    ASSERT_EQ(platform::MessageBoxLog().size(), 1u) << c.name;
    EXPECT_NE(platform::MessageBoxLog()[0].text.find(c.reason), std::string::npos)
        << c.name << ": " << platform::MessageBoxLog()[0].text;
  }
}

// Run-length DIBs reach the writer as the converter draws them: read from
// a job for playing, their runs expanded by the spool-file object. The
// image holds the pixels the runs describe.
TEST_F(CPdfFileImagesTest, RunLengthDibsAreWrittenAsTheirExpandedPixels) {
  const struct {
    const char* name;
    uint16_t depth;
    uint32_t compression;
    fixtures::Bytes runs;
    int pixels[2][4];  // palette indexes, bottom row first as the DIB stores them
  } cases[] = {
      // A run of 4, the end of the line, an absolute block of 4, the end.
      {"RLE8", 8, BI_RLE8, {4, 1, 0, 0, 0, 4, 2, 3, 2, 3, 0, 1}, {{1, 1, 1, 1}, {2, 3, 2, 3}}},
      // Runs alternate the two values of their byte; an absolute block of
      // four pixels is two bytes.
      {"RLE4", 4, BI_RLE4, {4, 0x12, 0, 0, 0, 4, 0x34, 0x43, 0, 1}, {{1, 2, 1, 2}, {3, 4, 4, 3}}},
  };
  const std::vector<uint32_t> colours = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};
  ASSERT_TRUE(PutOutputFolder());
  for (const auto& c : cases) {
    std::vector<uint32_t> palette = colours;
    palette.resize(c.depth == 8 ? 256 : 16);
    fixtures::SpoolBuilder builder;
    builder.StartDoc();
    builder.StartPage();
    const size_t at = builder.Position();
    builder.Dib(0xCC, fixtures::Rect16{0, 0, 4, 2}, fixtures::Rect16{0, 0, 4, 2},
                fixtures::PackedDib(4, 2, c.depth, palette, c.runs, c.compression));
    builder.Toc().largestRecord = 4096;
    builder.EndPage();
    builder.EndDoc();
    const fixtures::Bytes job = builder.Finish();
    HANDLE handle = OpenJob("C:\\out\\rle.spl", std::string(job.begin(), job.end()), 0);
    ASSERT_TRUE(CloseHandle(handle));

    CVqFile file(FALSE, FALSE);
    ASSERT_TRUE(file.Open("C:\\out\\rle.spl", 0, 0, nullptr)) << c.name;
    ASSERT_TRUE(file.Seek(static_cast<LONG>(at), FILE_BEGIN));
    RecordDescriptor record{};
    ASSERT_TRUE(file.ReadRecordHeader(&record, ReadForPlaying)) << c.name;
    DibRecord dib;
    ASSERT_EQ(DecodeDib(record.data, record.consumed, record.remaining != 0, &dib), ImageStatus::Ok) << c.name;
    ASSERT_EQ(dib.bits, nullptr) << "the runs are still in the job";
    ASSERT_TRUE(file.ExpandRleDib(&dib)) << c.name;
    ASSERT_EQ(WriteDocument("rle.pdf", CPdfOptions(), 1,
                            [&](CPdfFile& w) { EXPECT_EQ(w.DrawDib(0xCC, PictureRect(4, 2), &dib), 1) << c.name; }),
              1);
    ExpectQpdfClean("rle.pdf");
    const std::vector<ListedImage> listed = ListImages("rle.pdf");
    ASSERT_EQ(listed.size(), 1u) << c.name;
    EXPECT_EQ(listed[0].colour, "index") << c.name;
    EXPECT_EQ(listed[0].bpc, c.depth) << c.name;
    const std::vector<Raster> images = ExtractImages("rle.pdf", 1);
    ASSERT_EQ(images.size(), 1u) << c.name;
    ASSERT_EQ(images[0].width, 4) << c.name;
    ASSERT_EQ(images[0].height, 2) << c.name;
    for (int row = 0; row < 2; ++row)
      for (int x = 0; x < 4; ++x)
        EXPECT_EQ(images[0].At(x, row), colours[static_cast<size_t>(c.pixels[row][x])])
            << c.name << " pixel " << x << " of row " << row;
  }
}

// Image records from a job are checked against what they hold before the
// writer allocates or writes anything: a bad one fails and is reported,
// the document stays sound.
TEST_F(CPdfFileImagesTest, BadImageRecordsFailBeforeAnythingIsWritten) {
  const DibSpec eight = {5, 3, 8, false, BI_RGB, RampPalette(256), {}, [](int x, int) -> DWORD { return x; }};
  const DibSpec masked = {5, 3, 32, false, BI_BITFIELDS, {}, {0xFF, 0xFF00, 0xFF0000}, ColourAt};
  const struct {
    const char* name;
    DibSpec spec;
    std::function<void(DibRecord&)> damage;
    const char* reason;
  } dibs[] = {
      {"run-length bits left in the file", eight, [](DibRecord& r) { r.bits = nullptr; }, "not expanded"},
      {"run-length bits not expanded", eight, [](DibRecord& r) { r.header.biCompression = BI_RLE8; }, "compressed"},
      {"two bits a pixel", eight, [](DibRecord& r) { r.header.biBitCount = 2; }, "bit count"},
      {"bits shorter than the rows", eight, [](DibRecord& r) { --r.bitsSize; }, "shorter than its rows"},
      {"more rows than bits", eight, [](DibRecord& r) { r.header.biHeight = -4; }, "shorter than its rows"},
      {"the most negative height", eight, [](DibRecord& r) { r.header.biHeight = INT32_MIN; }, "size"},
      {"colour table cut", eight, [](DibRecord& r) { r.paletteBytes = 1020; }, "colour table"},
      {"header past the record", eight, [](DibRecord& r) { r.header.biSize = r.dibLength + 1; }, "header"},
      {"masks past the record", masked, [](DibRecord& r) { r.dibLength = 48; }, "colour table"},
      {"masks on 24 bits", masked, [](DibRecord& r) { r.header.biBitCount = 24; }, "bit count"},
  };
  ASSERT_TRUE(PutOutputFolder());
  CPdfFile writer;
  ASSERT_TRUE(writer.Open(PdfPath("bad.pdf").c_str(), CPdfOptions()));
  ASSERT_TRUE(writer.StartPage(kLetterPaper, kLetterPage, 600));
  for (const auto& c : dibs) {
    platform::ClearMessageBoxLog();
    DibFixture dib;
    MakeDib(c.spec, &dib);
    c.damage(dib.record);
    EXPECT_EQ(writer.DrawDib(0xCC, PictureRect(5, 3), &dib.record), 0) << c.name;
    ASSERT_EQ(platform::MessageBoxLog().size(), 1u) << c.name;
    EXPECT_NE(platform::MessageBoxLog()[0].text.find(c.reason), std::string::npos)
        << c.name << ": " << platform::MessageBoxLog()[0].text;
  }

  const PicturePixel mono = [](int x, int) -> DWORD { return x & 1; };
  const RGBQUAD colours[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  const struct {
    const char* name;
    int depth;
    std::function<void(DeviceBitmapRecord&)> damage;
    const RGBQUAD* palette;
  } bitmaps[] = {
      {"eight bits without colours", 1, [](DeviceBitmapRecord& r) { r.bitsPixel = 8; }, colours},
      {"four bits without colours", 1, [](DeviceBitmapRecord& r) { r.bitsPixel = 4; }, colours},
      {"thirty-two bits", 24, [](DeviceBitmapRecord& r) { r.bitsPixel = 32; }, nullptr},
      {"two colours without their palette", 1, [](DeviceBitmapRecord&) {}, nullptr},
      {"rows narrower than the pixels", 24, [](DeviceBitmapRecord& r) { r.widthBytes = 14; }, nullptr},
      {"two planes", 1, [](DeviceBitmapRecord& r) { r.planes = 2; }, colours},
  };
  for (const auto& c : bitmaps) {
    platform::ClearMessageBoxLog();
    DeviceBitmapFixture bitmap;
    MakeDeviceBitmap(5, 3, c.depth, c.depth == 1 ? mono : ColourAt, &bitmap);
    c.damage(bitmap.record);
    EXPECT_EQ(writer.DrawDeviceBitmap(0xCC, RECT{0, 0, 5, 3}, PictureRect(5, 3), &bitmap.record, c.palette), 0)
        << c.name;
    EXPECT_EQ(platform::MessageBoxLog().size(), 1u) << c.name;
  }

  // Images given to WriteImage itself.
  const BYTE data[16] = {};
  const BYTE palette[9] = {};
  const struct {
    const char* name;
    PdfImage image;
  } images[] = {
      {"no pixels", {0, 3, 8, data, 16, palette, 9, false, nullptr}},
      {"data shorter than the rows", {5, 4, 8, data, 16, palette, 9, false, nullptr}},
      {"three colours for one bit", {8, 2, 1, data, 2, palette, 9, false, nullptr}},
      {"a palette of part of a colour", {4, 4, 8, data, 16, palette, 8, false, nullptr}},
      {"indexes without a palette", {4, 4, 8, data, 16, nullptr, 0, false, nullptr}},
      {"an unknown filter", {4, 4, 8, data, 16, palette, 9, false, "/LZWDecode"}},
  };
  const double place[4] = {72, 720, 144, 648};
  for (const auto& c : images) {
    platform::ClearMessageBoxLog();
    EXPECT_EQ(writer.WriteImage(0xCC, place, c.image), 0) << c.name;
    EXPECT_EQ(platform::MessageBoxLog().size(), 1u) << c.name;
  }

  // The page goes on: a sound image is written, and only it.
  DibFixture good;
  MakeDib(eight, &good);
  EXPECT_EQ(writer.DrawDib(0xCC, PictureRect(5, 3), &good.record), 1);
  ASSERT_TRUE(writer.EndPage());
  ASSERT_EQ(writer.Finish(nullptr, nullptr), 1);
  ExpectQpdfClean("bad.pdf");
  EXPECT_EQ(ListImages("bad.pdf").size(), 1u);
}

// The page's colour class counts the colours an image shows, not the
// palette entries no pixel uses.
TEST_F(CPdfFileImagesTest, ColourClassFollowsThePixelsDrawn) {
  const DWORD grey = 0x808080, black = 0, red = 0xFF0000, white = 0xFFFFFF;
  auto only = [](DWORD index) { return [index](int, int) -> DWORD { return index; }; };
  auto both = [](int x, int) -> DWORD { return x & 1; };
  const struct {
    const char* name;
    DibSpec spec;
    bool device;
    int colourClass;
  } cases[] = {
      {"grey entry unused", {4, 2, 1, false, BI_RGB, {black, grey}, {}, only(0)}, false, 0},
      {"grey entry used", {4, 2, 1, false, BI_RGB, {black, grey}, {}, both}, false, 1},
      {"red entry unused", {4, 2, 8, false, BI_RGB, {black, white, red}, {}, both}, false, 0},
      {"red entry used", {4, 2, 8, false, BI_RGB, {black, white, red}, {}, only(2)}, false, 2},
      {"grey pixels", {4, 2, 24, false, BI_RGB, {}, {}, only(grey)}, false, 1},
      {"one red pixel last",
       {4, 2, 24, false, BI_RGB, {}, {}, [](int x, int y) -> DWORD { return x == 3 && y == 1 ? 0xFF0000 : 0x404040; }},
       false,
       2},
      {"black and white pixels",
       {4, 2, 32, false, BI_RGB, {}, {}, [](int x, int) -> DWORD { return x ? 0xFFFFFF : 0; }},
       false,
       0},
      {"device grey entry unused", {4, 2, 1, false, BI_RGB, {black, grey}, {}, only(0)}, true, 0},
      {"device grey entry used", {4, 2, 1, false, BI_RGB, {black, grey}, {}, both}, true, 1},
      {"device colour pixels", {4, 2, 24, false, BI_RGB, {}, {}, ColourAt}, true, 2},
  };
  for (const auto& c : cases) {
    int colourClass = -1;
    ASSERT_EQ(WriteDocument("class.pdf", CPdfOptions(), 1,
                            [&](CPdfFile& w) {
                              EXPECT_EQ(DrawPicture(w, 0xCC, c.spec, c.device), 1);
                              colourClass = w.GetColorClass();
                            }),
              1);
    EXPECT_EQ(colourClass, c.colourClass) << c.name;
  }
}

// A device bitmap whose source starts at column 0 is cut at the source's
// right edge, never wider than the bitmap.
TEST_F(CPdfFileImagesTest, DeviceBitmapIsCutAtTheSourcesRightEdge) {
  const struct {
    RECT source;
    int width;
  } cases[] = {{{0, 0, 3, 2}, 3}, {{0, 0, 9, 2}, 5}, {{1, 0, 3, 2}, 5}};
  ASSERT_EQ(WriteDocument("cut.pdf", CPdfOptions(), 1,
                          [&](CPdfFile& w) {
                            for (const auto& c : cases) {
                              DeviceBitmapFixture bitmap;
                              MakeDeviceBitmap(5, 2, 24, ColourAt, &bitmap);
                              EXPECT_EQ(w.DrawDeviceBitmap(0xCC, c.source, PictureRect(5, 2), &bitmap.record, nullptr),
                                        1);
                            }
                          }),
            1);
  ExpectQpdfClean("cut.pdf");
  const std::vector<Raster> images = ExtractImages("cut.pdf", 1);
  ASSERT_EQ(images.size(), std::size(cases));
  for (size_t n = 0; n < images.size(); ++n) {
    ASSERT_EQ(images[n].width, cases[n].width) << n;
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < cases[n].width; ++x) EXPECT_EQ(images[n].At(x, y), ColourAt(x, y)) << n;
  }
}

// The cache keeps images up to its limit, evicting images used once; full
// of images used more than once it stops caching, and later images are
// still written. An image larger than the limit stops nothing.
TEST_F(CPdfFileImagesTest, CacheLimitEvictsSingleUseImagesAndThenStops) {
  // 4 x 4 pixels of 24 bits: 48 bytes each.
  auto picture = [](DWORD seed) {
    return DibSpec{4, 4, 24, false, BI_RGB, {}, {}, [seed](int x, int y) -> DWORD { return seed + 16 * y + x; }};
  };
  const DibSpec a = picture(0x100000), b = picture(0x200000), c = picture(0x300000);
  const DibSpec big = {16, 16, 24, false, BI_RGB, {}, {}, ColourAt};
  CPdfFile::ImageCacheSize = 100;  // two of them
  CPdfFile writer;
  std::vector<std::string> steps;
  ASSERT_EQ(WriteDocument(writer, "cache.pdf", CPdfOptions(), 1,
                          [&](CPdfFile& w) {
                            const CPdfImageCache& cache = w.GetImageCache();
                            for (const DibSpec* spec : {&big, &a, &b, &c, &a, &b, &b, &c, &c, &a}) {
                              EXPECT_EQ(DrawPicture(w, 0xCC, *spec), 1);
                              steps.push_back(std::to_string(cache.GetCount()) + (cache.IsCaching() ? "" : "off"));
                            }
                          }),
            1);
  // big: not kept; a, b kept; c evicts a; a evicts b; b (again written)
  // evicts c; b reused; c evicts a; c reused (c and b used twice); a: no
  // room, no single-use image: caching stops.
  EXPECT_EQ(steps, std::vector<std::string>({"0", "1", "2", "2", "2", "2", "2", "2", "2", "2off"}));
  const std::vector<int> objects = Objects(ListImages("cache.pdf"));
  ASSERT_EQ(objects.size(), 10u);
  const std::vector<int> expected = {objects[0], objects[1], objects[2], objects[3], objects[4],
                                     objects[5], objects[5], objects[7], objects[7], objects[9]};
  EXPECT_EQ(objects, expected);
  EXPECT_EQ(std::set<int>(objects.begin(), objects.end()).size(), 8u);
  ExpectQpdfClean("cache.pdf");
}

// In an encrypted document the image data and the palettes are encrypted
// with their objects' keys and decode to the same pixels.
TEST_F(CPdfFileImagesTest, EncryptedImagesDecodeToTheirPixels) {
  CPdfOptions options;
  options.Secure = 1;
  options.KeyLength = 128;
  options.UserPassword = "user";
  options.OwnerPassword = "owner";
  const DibSpec indexed = {
      5, 3, 8, false, BI_RGB, RampPalette(256), {}, [](int x, int y) -> DWORD { return x + 5 * y; }};
  const DibSpec rgb = {5, 3, 24, false, BI_RGB, {}, {}, ColourAt};
  ASSERT_EQ(
      WriteDocument("secure.pdf", options, 2,
                    [&](CPdfFile& w) { EXPECT_EQ(DrawPicture(w, 0xCC, w.GetPageIndex() == 0 ? indexed : rgb), 1); }),
      1);
  ExpectQpdfClean("secure.pdf", "user");
  for (int page = 1; page <= 2; ++page) {
    const DibSpec& spec = page == 1 ? indexed : rgb;
    const std::vector<Raster> images = ExtractImages("secure.pdf", page, "user");
    ASSERT_EQ(images.size(), 1u);
    for (int y = 0; y < spec.height; ++y)
      for (int x = 0; x < spec.width; ++x)
        EXPECT_EQ(images[0].At(x, spec.height - 1 - y), ExpectedColour(spec, x, y)) << page << ": " << x << "," << y;
  }
}

}  // namespace
}  // namespace vqxtest
