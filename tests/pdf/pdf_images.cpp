/*
 * Builds bitmaps in memory from a function that gives each pixel, and gets images back out of
 * finished PDF files. MakeDib and MakeDeviceBitmap lay out header, colour table and rows byte by
 * byte, then run the decoder over that body to fill the fixture's record. ExpectedColour tells
 * what a DIB's pixel should look like afterwards; it uses the same mask arithmetic as MakeDib, so
 * both lose the same precision. The PdfImageTest methods run pdfimages on a document and return
 * its list, its pictures or its JPEG streams.
 */
#include "tests/pdf/pdf_images.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "support/base/ByteOrder.h"
#include "support/gdi/BitmapGeometry.h"

namespace vqxtest {
namespace {

// The mask's bits: its lowest bit and its largest value.
void MaskRange(DWORD mask, int* shift, DWORD* top) {
  *shift = 0;
  while (mask && !((mask >> *shift) & 1)) ++*shift;
  *top = mask >> *shift;
}

// The mask of component n: 0 red, 1 green, 2 blue. Without masks of its own a 16-bit DIB has five
// bits for each, and other depths get eight.
DWORD DefaultMask(const DibSpec& spec, int n) {
  if (spec.compression == BI_BITFIELDS) return spec.masks[n];
  static const DWORD k555[3] = {0x7C00, 0x03E0, 0x001F};
  static const DWORD k888[3] = {0xFF0000, 0x00FF00, 0x0000FF};
  return spec.depth == 16 ? k555[n] : k888[n];
}

// A colour component put into the bits of a mask, rounded down.
DWORD Encode(BYTE component, DWORD mask) {
  int shift;
  DWORD top;
  MaskRange(mask, &shift, &top);
  // Mask 0x03E0 has shift 5 and top 31, so component 128 becomes 128 * 31 / 255 = 15, stored as
  // 0x01E0. An empty mask stores nothing.
  return top ? (component * top / 255) << shift : 0;
}

BYTE Decode(DWORD pixel, DWORD mask) {
  int shift;
  DWORD top;
  MaskRange(mask, &shift, &top);
  // The way back also rounds down: 15 * 255 / 31 = 123, not the 128 that went in. Testing `top`
  // avoids a division by zero for an empty mask.
  return top ? static_cast<BYTE>(((pixel & mask) >> shift) * 255 / top) : 0;
}

DWORD MaskedPixel(const DibSpec& spec, DWORD rgb) {
  DWORD value = 0;
  for (int n = 0; n < 3; ++n) value |= Encode(static_cast<BYTE>(rgb >> (16 - 8 * n)), DefaultMask(spec, n));
  return value;
}

// Puts a pixel of 1, 2, 4 or 8 bits into a row, the leftmost in the highest bits: at depth 4, x =
// 3 starts at bit 12, the low half of byte 1. The bits are ORed in, so the row must start as
// zeros, and an index too large for the depth would spill into its neighbours.
void PutIndex(BYTE* row, int x, int depth, DWORD index) {
  const int bit = x * depth;
  row[bit / 8] |= static_cast<BYTE>(index << (8 - depth - bit % 8));
}

}  // namespace

void MakeDib(const DibSpec& spec, DibFixture* out) {
  BITMAPINFOHEADER header = {};
  header.biSize = sizeof(BITMAPINFOHEADER);
  header.biWidth = spec.width;
  // A negative height marks a DIB whose first stored row is the top one.
  header.biHeight = spec.topDown ? -spec.height : spec.height;
  header.biPlanes = 1;
  header.biBitCount = static_cast<WORD>(spec.depth);
  header.biCompression = spec.compression;
  DWORD colours = 0, paletteBytes = 0, stride = 0, imageSize = 0;
  header.biCompression = BI_RGB;  // the geometry of the rows, whatever the masks
  (void)GetDibGeometry(&header, &colours, &paletteBytes, &stride, &imageSize);
  header.biCompression = spec.compression;
  header.biSizeImage = imageSize;
  // With BI_BITFIELDS three 4-byte masks stand where the palette would be.
  const size_t table = spec.compression == BI_BITFIELDS ? 12 : paletteBytes;
  std::vector<BYTE>& body = out->body;
  // The zero fill is needed: PutIndex only sets bits, and row padding and unused palette entries
  // are never written. The kDibAt bytes before the header stay zero.
  body.assign(kDibAt + sizeof(BITMAPINFOHEADER) + table + imageSize, 0);
  EncodeBitmapInfoHeader(header, body.data() + kDibAt);
  BYTE* entries = body.data() + kDibAt + sizeof(BITMAPINFOHEADER);
  if (spec.compression == BI_BITFIELDS) {
    for (int n = 0; n < 3; ++n) StoreLittleEndian32(entries + 4 * n, spec.masks[n]);
  } else {
    // Stopping at `colours` keeps a long palette from running into the pixel bits. A short one
    // leaves black entries, as ExpectedColour assumes.
    for (size_t n = 0; n < spec.palette.size() && n < colours; ++n) {
      entries[4 * n] = static_cast<BYTE>(spec.palette[n]);
      entries[4 * n + 1] = static_cast<BYTE>(spec.palette[n] >> 8);
      entries[4 * n + 2] = static_cast<BYTE>(spec.palette[n] >> 16);
    }
  }
  BYTE* bits = entries + table;
  for (int y = 0; y < spec.height; ++y) {
    // Bottom-up rows are stored in reverse: of three rows, y = 0 goes to row 2.
    BYTE* row = bits + static_cast<size_t>(spec.topDown ? y : spec.height - 1 - y) * stride;
    for (int x = 0; x < spec.width; ++x) {
      const DWORD value = spec.pixel(x, y);
      if (spec.depth <= 8) {
        PutIndex(row, x, spec.depth, value);
      } else if (spec.depth == 24) {
        // DIB pixels are stored blue, green, red, while `value` is 0xRRGGBB.
        row[3 * x] = static_cast<BYTE>(value);
        row[3 * x + 1] = static_cast<BYTE>(value >> 8);
        row[3 * x + 2] = static_cast<BYTE>(value >> 16);
      } else if (spec.depth == 16) {
        StoreLittleEndian16(row + 2 * x, static_cast<WORD>(MaskedPixel(spec, value)));
      } else {
        StoreLittleEndian32(row + 4 * x, MaskedPixel(spec, value));
      }
    }
  }
  const ImageStatus status = DecodeDib(body.data(), static_cast<DWORD>(body.size()), false, &out->record);
  // A failure here is reported but doesn't stop the test, which goes on with whatever the record
  // holds.
  EXPECT_EQ(status, ImageStatus::Ok);
}

DWORD ExpectedColour(const DibSpec& spec, int x, int y) {
  const DWORD value = spec.pixel(x, y);
  if (spec.depth <= 8) return value < spec.palette.size() ? spec.palette[value] : 0;
  if (spec.depth == 24) return value;
  // The colour goes into the masks and out again, so the expectation has the loss of the stored
  // pixel: five bits turn 128 into 123. Palette and 24-bit colours come back exact.
  const DWORD pixel = MaskedPixel(spec, value);
  return static_cast<DWORD>(Decode(pixel, DefaultMask(spec, 0))) << 16 |
         static_cast<DWORD>(Decode(pixel, DefaultMask(spec, 1))) << 8 | Decode(pixel, DefaultMask(spec, 2));
}

void MakeDeviceBitmap(int width, int height, int depth, const PicturePixel& pixel, DeviceBitmapFixture* out) {
  // Rows of a device bitmap are padded to 16 bits, not to 32 as in a DIB: three pixels of 24 bits
  // are 72 bits, (72 + 15) / 16 * 2 = 10 bytes.
  const int widthBytes = (width * depth + 15) / 16 * 2;
  std::vector<BYTE>& body = out->body;
  body.assign(kDeviceBitmapBitsAt + static_cast<size_t>(widthBytes) * height, 0);
  BYTE* bitmap = body.data() + kImagePlacementSize;
  StoreLittleEndian32(bitmap + 4, static_cast<DWORD>(width));
  StoreLittleEndian32(bitmap + 8, static_cast<DWORD>(height));
  StoreLittleEndian32(bitmap + 12, static_cast<DWORD>(widthBytes));
  StoreLittleEndian16(bitmap + 16, 1);
  StoreLittleEndian16(bitmap + 18, static_cast<WORD>(depth));
  for (int y = 0; y < height; ++y) {
    // Rows run from the top down, so y isn't turned round as in MakeDib.
    BYTE* row = body.data() + kDeviceBitmapBitsAt + static_cast<size_t>(y) * widthBytes;
    for (int x = 0; x < width; ++x) {
      const DWORD value = pixel(x, y);
      if (depth == 1) {
        PutIndex(row, x, 1, value);
      } else {
        // Red comes first here, the reverse of MakeDib's order. Every depth but 1 is written as
        // three bytes a pixel.
        row[3 * x] = static_cast<BYTE>(value >> 16);
        row[3 * x + 1] = static_cast<BYTE>(value >> 8);
        row[3 * x + 2] = static_cast<BYTE>(value);
      }
    }
  }
  EXPECT_EQ(DecodeDeviceBitmap(body.data(), static_cast<DWORD>(body.size()), &out->record), ImageStatus::Ok);
}

std::vector<ListedImage> PdfImageTest::ListImages(const std::string& name, const std::string& password) {
  const std::string upw = password.empty() ? "" : "-upw '" + password + "' ";
  const ToolResult list = RunTool("pdfimages -list " + upw + "'" + HostPdfPath(name) + "'");
  EXPECT_EQ(list.exitCode, 0) << list.output;
  std::vector<ListedImage> images;
  std::istringstream lines(list.output);
  std::string line;
  // A line that doesn't yield all the fields read below is passed over, which drops the column
  // titles and the dashes under them.
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    ListedImage image;
    std::string number, components, interpolate, generation;
    // page num type width height color comp bpc enc interp object ID ...
    if (!(fields >> image.page >> number >> image.type >> image.width >> image.height >> image.colour >> components >>
          image.bpc >> image.encoding >> interpolate >> image.object))
      continue;
    images.push_back(image);
  }
  return images;
}

std::vector<Raster> PdfImageTest::ExtractImages(const std::string& name, int page, const std::string& password) {
  const std::string folder = Root() + "/extracted" + std::to_string(page);
  // Files left by an earlier call for the same page would be taken for images of this one.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string upw = password.empty() ? "" : "-upw '" + password + "' ";
  const std::string pages = "-f " + std::to_string(page) + " -l " + std::to_string(page) + " ";
  const ToolResult run = RunTool("pdfimages " + upw + pages + "'" + HostPdfPath(name) + "' " + folder + "/im");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path().string());
  // A directory is listed in no fixed order. pdfimages numbers its files with leading zeros, so
  // sorting by name restores the order of the images.
  std::sort(files.begin(), files.end());
  std::vector<Raster> images;
  for (const std::string& file : files) images.push_back(ReadPnm(file));
  return images;
}

std::vector<std::string> PdfImageTest::ExtractJpegs(const std::string& name, int page) {
  const std::string folder = Root() + "/jpegs" + std::to_string(page);
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string pages = "-f " + std::to_string(page) + " -l " + std::to_string(page) + " ";
  // With -j pdfimages saves JPEG images as .jpg files holding the stream as it is in the PDF.
  // Others come out in another format, and the extension test below leaves them out.
  const ToolResult run = RunTool("pdfimages -j " + pages + "'" + HostPdfPath(name) + "' " + folder + "/im");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".jpg") files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  std::vector<std::string> streams;
  // The bytes are returned undecoded, so a caller can compare them with the JPEG it put in.
  for (const std::string& file : files) streams.push_back(ReadHostText(file));
  return streams;
}

}  // namespace vqxtest
