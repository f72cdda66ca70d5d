// Image fixtures of the PDF writer's tests: DIB and device-bitmap records
// built byte by byte as a spool file holds them (and decoded by the
// reader's own decoders), and what poppler's pdfimages says of a file.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "formats/spool/ImageRecords.h"
#include "platform/base/types.h"
#include "tests/pdf/pdf_fixture.h"

namespace vqxtest {

// A picture: the colour (0xRRGGBB) or palette index at (x, y), top row 0.
using PicturePixel = std::function<DWORD(int x, int y)>;

struct DibSpec {
  int width = 0;
  int height = 0;  // the picture's rows; the DIB stores them bottom-up
  int depth = 0;
  bool topDown = false;
  DWORD compression = BI_RGB;
  // Palette colours (0xRRGGBB) for depths up to 8; the table holds 2 to
  // the depth entries, the rest black.
  std::vector<DWORD> palette;
  // Red, green and blue masks of 16 and 32 bits (BI_RGB: 5-5-5 and 8-8-8).
  DWORD masks[3] = {0, 0, 0};
  PicturePixel pixel;  // an index up to 8 bits, else 0xRRGGBB
};

// An OpDib body (placement, header, colour table, rows) and the record the
// reader decodes from it; the record points into `body`, so the pair is
// not copied.
struct DibFixture {
  std::vector<BYTE> body;
  DibRecord record;
};
void MakeDib(const DibSpec& spec, DibFixture* out);
// The colour the PDF shows for a pixel of the described DIB: 0xRRGGBB, after the
// component scaling of 16- and 32-bit masks.
DWORD ExpectedColour(const DibSpec& spec, int x, int y);

// An OpDeviceBitmap body of 1 (an index) or 24 bits (red, green, blue in
// memory order) with WORD-aligned rows, top row first.
struct DeviceBitmapFixture {
  std::vector<BYTE> body;
  DeviceBitmapRecord record;
};
void MakeDeviceBitmap(int width, int height, int depth, const PicturePixel& pixel, DeviceBitmapFixture* out);

// One line of `pdfimages -list`.
struct ListedImage {
  int page = 0;
  std::string type;  // image, stencil, smask...
  int width = 0;
  int height = 0;
  std::string colour;  // gray, rgb, index...
  int bpc = 0;
  std::string encoding;  // image, jpeg...
  int object = 0;
};

class PdfImageTest : public PdfTest {
 protected:
  std::vector<ListedImage> ListImages(const std::string& name, const std::string& password = "");
  // The images of page `page` as pdfimages writes them (PBM, PGM or PPM of
  // the decoded samples, in data order), one per placement.
  std::vector<Raster> ExtractImages(const std::string& name, int page, const std::string& password = "");
  // The JPEG streams of page `page` as pdfimages -j writes them.
  std::vector<std::string> ExtractJpegs(const std::string& name, int page);
};

}  // namespace vqxtest
