// Images printed through a printer DC of the GDI stand-in on the virtual
// printer: the image records the driver writes (plain, run-length encoded
// and JPEG), read back through the GDI stand-in's DIB decoder (the one the
// renderer draws them with) or libjpeg; the raster operations of blits;
// pattern brushes; and a page of images played back by the renderer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include <jpeglib.h>

#include "formats/spool/ImageRecords.h"
#include "platform/ddi/printer_dc.h"
#include "platform/ddi/winddi.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/bitmaps/dib_codec.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/objects.h"
#include "support/system/paper/Xdm.h"
#include "tests/driver/driver_fixture.h"
#include "tests/platform/gdi/canvas.h"

namespace {

// Prints images and blits onto a virtual printer, then checks which records the driver wrote and
// that their pixels match the source. Most tests go through Print, which runs a drawing callback
// inside a one-page job, and then read the job file back with PageRecords or Drawn; two others
// call the driver's entry points directly on a Device. MakeSource builds the input DIBs. DibPixels
// and JpegPixels bring sources and records to one form, 0xRRGGBB with the top row first, so that
// they can be compared pixel by pixel.
constexpr char16_t kPrinter[] = u"Vellum PDF";
using Bytes = std::vector<uint8_t>;
using Record = vqxtest::BodyRecord;
using Drawing = std::function<void(HDC)>;

// A packed DIB made in the test: header and colour table, and its rows.
struct SourceDib {
  Bytes info;
  Bytes bits;
  // Points into the byte vector, so it holds only as long as `info` is neither resized nor
  // destroyed.
  const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
};

// `bitCount` bits a pixel; indexed images take `index(x, y)` into a table
// of grey levels or of colours, 24-bit images a gradient. Rows bottom-up,
// or top-down for a negative height; y counts from the top.
SourceDib MakeSource(WORD bitCount, LONG width, LONG height, bool grey) {
  SourceDib dib;
  // 2, 16 or 256 entries for 1, 4 or 8 bits. A 24-bit image has none, so the table loop below does
  // nothing for it.
  const DWORD entries = bitCount <= 8 ? 1u << bitCount : 0;
  dib.info.assign(sizeof(BITMAPINFOHEADER) + entries * sizeof(RGBQUAD), 0);
  // The sign of the height goes into the header unchanged, as it tells the reader the row order.
  // The image size may stay 0 for an uncompressed DIB.
  const BITMAPINFOHEADER header = {40, width, height, 1, bitCount, BI_RGB, 0, 0, 0, 0, 0};
  std::memcpy(dib.info.data(), &header, sizeof header);
  for (DWORD i = 0; i < entries; ++i) {
    // Spreads the greys evenly from 0 to 255: entry 5 of 16 gets 5 * 255 / 15 = 85, and with 256
    // entries the level is the index. The division is sound because the loop runs only for tables
    // of at least two entries.
    const DWORD level = i * 255 / (entries - 1);
    // An RGBQUAD is ordered blue, green, red. Entry 1 of the colour table has blue 53, green 91
    // and red 218, so exchanged channels show up.
    const RGBQUAD entry = grey ? RGBQUAD{BYTE(level), BYTE(level), BYTE(level), 0}
                               : RGBQUAD{BYTE(i * 53 % 256), BYTE(i * 91 % 256), BYTE(255 - i * 37 % 256), 0};
    std::memcpy(dib.info.data() + sizeof header + i * sizeof entry, &entry, sizeof entry);
  }
  // Rows are padded to whole 4-byte units. 85 pixels of 24 bits take 255 bytes and are stored in
  // 256, so four rows make 1024; 113 pixels take 340, so three rows make 1020.
  const DWORD stride = (static_cast<DWORD>(width) * bitCount + 31) / 32 * 4;
  const LONG rows = std::abs(height);
  dib.bits.assign(stride * static_cast<DWORD>(rows), 0);
  for (LONG y = 0; y < rows; ++y) {
    // Turns a row counted from the top into its place in storage: with six rows bottom-up, y = 0
    // lands in the last stored row.
    BYTE* row = dib.bits.data() + static_cast<size_t>(height < 0 ? y : rows - 1 - y) * stride;
    for (LONG x = 0; x < width; ++x) {
      // A gradient that differs in each channel and direction. The red value wraps from x = 86 on,
      // where 258 becomes 2; only the 113-pixel image is wide enough for that.
      if (bitCount == 24) {
        row[3 * x] = static_cast<BYTE>(255 - 2 * x);  // blue, green, red
        row[3 * x + 1] = static_cast<BYTE>(y * 40);
        row[3 * x + 2] = static_cast<BYTE>(x * 3);
        continue;
      }
      // Runs of 1 to 4 pixels, so that both literals and repeats occur.
      const DWORD index = static_cast<DWORD>(x / (1 + y % 4) + y) % entries;
      // The leftmost pixel sits in the highest bits of its byte. With 4 bits, x = 0 is shifted by
      // 4 and x = 1 by 0; with 1 bit, x = 10 goes into byte 1 shifted by 5. The OR needs the rows
      // to start zeroed.
      const int shift = 8 - bitCount - static_cast<int>(x * bitCount % 8);
      row[x * bitCount / 8] |= static_cast<BYTE>(index << shift);
    }
  }
  return dib;
}

// The pixels of a packed DIB (header, colour table, bits) as 0xRRGGBB,
// top row first, decoded as the renderer decodes them.
std::vector<DWORD> DibPixels(const BYTE* packed, const BYTE* bits) {
  platform::DibFormat format;
  // The checks are EXPECT and not ASSERT because a failed ASSERT returns without a value, which
  // this function cannot do.
  EXPECT_TRUE(platform::ReadDibFormat(reinterpret_cast<const BITMAPINFO*>(packed), DIB_RGB_COLORS, &format));
  platform::DibPixels pixels;
  EXPECT_TRUE(platform::DecodeDib(format, bits, 0, &pixels));
  // A run-length stream can skip pixels without setting them. The decoder marks those it did set,
  // so a gap fails here even if the unset pixel happens to match.
  for (BYTE set : pixels.defined) EXPECT_TRUE(set) << "a pixel the run-length stream left out";
  return pixels.pixels;
}

// The bits of a packed DIB in a record: behind its header and colour table.
const BYTE* BitsOf(const BYTE* packed) {
  // Copied instead of cast, since the DIB may start at any byte of the record body.
  BITMAPINFOHEADER header;
  std::memcpy(&header, packed, sizeof header);
  // Takes the table to be full, 8 bytes for 1 bit and 1024 for 8 bits, and does not look at the
  // header's count of colours used. It holds for DIBs with a complete table or with none.
  return packed + header.biSize + (header.biBitCount <= 8 ? (4u << header.biBitCount) : 0);
}

// A JFIF stream decoded by libjpeg as 0xRRGGBB, top row first.
std::vector<DWORD> JpegPixels(const BYTE* stream, size_t length, LONG* width, LONG* height) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr error;
  // The error handler has to be in place before the decompressor is created, because creating it
  // can already report an error.
  cinfo.err = jpeg_std_error(&error);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, stream, static_cast<unsigned long>(length));
  std::vector<DWORD> out;
  if (jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK) {
    // Must come after the header is read, which sets the default, and before decoding starts. It
    // makes a grey stream deliver three channels too, which the row buffer and the loop count on.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    *width = static_cast<LONG>(cinfo.output_width);
    *height = static_cast<LONG>(cinfo.output_height);
    Bytes row(cinfo.output_width * 3);
    // libjpeg advances output_scanline with each line read; the lines must all be taken before the
    // decompression is finished.
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW at = row.data();
      jpeg_read_scanlines(&cinfo, &at, 1);
      for (JDIMENSION x = 0; x < cinfo.output_width; ++x)
        out.push_back(DWORD{row[3 * x]} << 16 | DWORD{row[3 * x + 1]} << 8 | row[3 * x + 2]);
    }
    jpeg_finish_decompress(&cinfo);
  }
  // Runs on both ways out. If the header was not accepted, the result is empty and the width and
  // height keep the caller's values.
  jpeg_destroy_decompress(&cinfo);
  return out;
}

// The largest difference among the three channels, not their sum: 0x102030 against 0x122A30
// differs by 2, 10 and 0 and gives 10.
int ChannelDifference(DWORD a, DWORD b) {
  int worst = 0;
  for (int shift : {0, 8, 16}) worst = std::max(worst, std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)));
  return worst;
}

// The rectangles in a record stand at odd offsets, 1 and 9, so the bytes are copied out. The body
// must be long enough; nothing is checked here.
SRect PlacementRect(const Bytes& body, size_t at) {
  SRect rect;
  std::memcpy(&rect, body.data() + at, sizeof rect);
  return rect;
}

// Compares the raw bytes, which is equality as long as the structure has no padding between its
// members.
bool operator==(const SRect& a, const SRect& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class ImageRecordsTest : public vqxtest::DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    InstallPrinterWithDriver(kPrinter);
  }

  // The job DEVMODE: Letter at 300 dpi with these Compression bits.
  static XDM JobDevMode(WORD compression) {
    XDM xdm = {};
    xdm.dm = LetterDevMode();
    // Tells how many private bytes follow the public DEVMODE. The mask below names the two private
    // members this job sets, the compression bits and the JPEG quality.
    xdm.dm.dmDriverExtra = kXdmPrivateSize;
    xdm.priv.XdmSignature = kXdmSignature;
    xdm.priv.XdmLayoutVersion = kXdmLayoutVersion;
    xdm.priv.XdmPrivateMask = XDMF_COMPRESSION | XDMF_JPEGQUALITY;
    xdm.priv.Compression = compression;
    xdm.priv.JpegQuality = 90;
    return xdm;
  }

  // Prints one page; false when a call failed.
  bool Print(WORD compression, const Drawing& draw) {
    // The DC gets a pointer to the public part; the private part lies right behind it in the same
    // object, which stays alive for the whole job.
    const XDM devMode = JobDevMode(compression);
    HDC dc = CreateDCW(u"WINSPOOL", kPrinter, nullptr, &devMode.dm);
    if (dc == nullptr) return false;
    DOCINFOW info{sizeof(DOCINFOW), u"Images", nullptr, nullptr, 0};
    // Stops at the first call that fails: the callback runs only on an open page, and the page and
    // document are ended only after a good start. The DC is deleted either way.
    bool ok = StartDocW(dc, &info) > 0 && StartPage(dc) > 0;
    if (ok) draw(dc);
    ok = ok && EndPage(dc) > 0 && EndDoc(dc) > 0;
    DeleteDC(dc);
    return ok;
  }

  // Reads the job file anew on each call, so the result belongs to the job printed last.
  std::vector<Record> PageRecords() { return vqxtest::PageRecords(Contents(JobPath())); }

  // The drawing records of the page: images and fills.
  std::vector<Record> Drawn() {
    // Keeps the order of the page and drops state, brush, clip and page records. The records may
    // be moved out because the list is a temporary.
    std::vector<Record> out;
    for (Record& r : PageRecords()) {
      if (r.opcode == OpDib || r.opcode == OpJpeg || r.opcode == OpFillRect) out.push_back(std::move(r));
    }
    return out;
  }
};

TEST_F(ImageRecordsTest, ImagesOfEveryDepthReadBackWithTheirPixels) {
  // The cases sit in pairs on either side of a limit. Run-length encoding starts above 20 pixels
  // of width for 4 bits and above 10 for 8 bits. JPEG starts at 1024 image bytes counted with row
  // padding: 64 x 16 qualifies and 60 x 17 = 1020 does not. Where both bits are set, the grey ramp
  // becomes JPEG. For JPEG cases biCompression is not looked at.
  const struct {
    const char* what;
    WORD bitCount;
    LONG width, height;
    bool grey;
    WORD compression;
    BYTE opcode;
    DWORD biCompression;
  } cases[] = {
      {"1-bit", 1, 13, 7, false, 0, OpDib, BI_RGB},
      {"4-bit 20 pixels wide stays plain", 4, 20, 6, false, XDMC_RLE, OpDib, BI_RGB},
      {"4-bit 21 pixels wide is RLE4", 4, 21, 6, false, XDMC_RLE, OpDib, BI_RLE4},
      {"8-bit 10 pixels wide stays plain", 8, 10, 6, false, XDMC_RLE, OpDib, BI_RGB},
      {"8-bit 11 pixels wide is RLE8", 8, 11, 6, false, XDMC_RLE, OpDib, BI_RLE8},
      {"8-bit without RLE", 8, 11, 6, false, 0, OpDib, BI_RGB},
      {"8-bit colour palette is never JPEG", 8, 64, 32, false, XDMC_JPEG, OpDib, BI_RGB},
      {"8-bit grey ramp of 1020 image bytes", 8, 60, 17, true, XDMC_JPEG, OpDib, BI_RGB},
      {"8-bit grey ramp of 1024 image bytes", 8, 64, 16, true, XDMC_JPEG | XDMC_RLE, OpJpeg, 0},
      {"24-bit of 1020 image bytes", 24, 113, 3, false, XDMC_JPEG, OpDib, BI_RGB},
      {"24-bit of 1024 image bytes", 24, 85, 4, false, XDMC_JPEG, OpJpeg, 0},
      {"24-bit without JPEG", 24, 85, 4, false, XDMC_RLE, OpDib, BI_RGB},
      {"24-bit top-down", 24, 85, -4, false, 0, OpDib, BI_RGB},
      {"8-bit top-down", 8, 11, -6, false, XDMC_RLE, OpDib, BI_RLE8},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    const SourceDib source = MakeSource(test.bitCount, test.width, test.height, test.grey);
    const LONG w = test.width, h = std::abs(test.height);
    // At its size (the engine's copy) and three times as large (a stretch).
    ASSERT_TRUE(Print(test.compression, [&](HDC dc) {
      EXPECT_EQ(
          StretchDIBits(dc, 100, 100, w, h, 0, 0, w, h, source.bits.data(), source.Info(), DIB_RGB_COLORS, SRCCOPY), h);
      // The result counts the source's scan lines, so it is h here too and not 3 * h.
      EXPECT_EQ(StretchDIBits(dc, 300, 100, 3 * w, 3 * h, 0, 0, w, h, source.bits.data(), source.Info(), DIB_RGB_COLORS,
                              SRCCOPY),
                h);
    }));
    // The expected pixels come from the source through the same decoder, so the row order and the
    // colour table of the source are already settled.
    const std::vector<DWORD> expected = DibPixels(source.info.data(), source.bits.data());
    const std::vector<Record> drawn = Drawn();
    ASSERT_EQ(drawn.size(), 2u);
    // Readers size their record buffer by the largest record: an encoded
    // image counts with its size before encoding.
    const size_t largest = test.opcode == OpJpeg ? std::max(drawn[0].body.size(), drawn[1].body.size())
                                                 : kImagePlacementSize + source.info.size() + source.bits.size();
    // Copied out of the packed header: gtest takes its arguments by reference.
    const DWORD largestRecord = Reader().Read(JobPath()).header.largestRecord;
    // Not an equality, since some other record of the job may be larger than the images.
    EXPECT_GE(largestRecord, largest);
    for (size_t i = 0; i < drawn.size(); ++i) {
      const Bytes& body = drawn[i].body;
      ASSERT_EQ(drawn[i].opcode, test.opcode);
      // Comes before the reads at fixed offsets below; a shorter body would be read past its end.
      ASSERT_GT(body.size(), kDibHeadSize);
      // The first byte is the operation code, bits 16 to 23 of the raster operation: SRCCOPY is
      // 0x00CC0020, hence 0xCC.
      EXPECT_EQ(body[0], 0xCC);
      EXPECT_TRUE(PlacementRect(body, 1) == (SRect{0, 0, SHORT(w), SHORT(h)}));
      // The copy and the stretch differ only in where they start and how large they are. For the
      // 13-pixel image the right edges are 113 and 300 + 39 = 339.
      const SHORT left = i == 0 ? 100 : 300, scale = i == 0 ? 1 : 3;
      EXPECT_TRUE(PlacementRect(body, 9) == (SRect{left, 100, SHORT(left + scale * w), SHORT(100 + scale * h)}));
      const BYTE* image = body.data() + kImagePlacementSize;
      if (test.opcode == OpJpeg) {
        LONG width = 0, height = 0;
        const std::vector<DWORD> pixels = JpegPixels(image, body.size() - kImagePlacementSize, &width, &height);
        // With the size confirmed, both pixel lists have the same length, so the sum stays within
        // `expected` and the average does not divide by zero.
        ASSERT_EQ(width, w);
        ASSERT_EQ(height, h);
        long total = 0;
        for (size_t p = 0; p < pixels.size(); ++p) total += ChannelDifference(pixels[p], expected[p]);
        // JPEG's loss on small images with steep steps; red and blue
        // exchanged or rows upside down would be off by a hundred.
        EXPECT_LE(total / static_cast<long>(pixels.size()), 10);
        continue;
      }
      BITMAPINFOHEADER header;
      std::memcpy(&header, image, sizeof header);
      EXPECT_EQ(header.biCompression, test.biCompression);
      EXPECT_EQ(header.biBitCount, test.bitCount);
      // Measured from the start of the body, so that what is left behind it is the run-length
      // stream and nothing else. The size in the header must be exactly that remainder.
      const DWORD bitsAt = static_cast<DWORD>(BitsOf(image) - body.data());
      if (test.biCompression != BI_RGB) {
        EXPECT_EQ(header.biSizeImage, body.size() - bitsAt) << "the patched size of the stream";
      }
      // Exact, because neither plain nor run-length storage loses anything. It covers top-down
      // sources as well, since the decoded pixels start with the top row for either row order.
      EXPECT_EQ(DibPixels(image, BitsOf(image)), expected);
    }
  }
}

TEST_F(ImageRecordsTest, RasterOperationsDecideBetweenImageFillAndNothing) {
  vqxtest::Canvas source(24, 16);  // a top-down 32-bit DIB section
  // Red grows with x, green with y, and blue is constant, so a shifted, mirrored or
  // channel-swapped image cannot match.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x) SetPixel(source.dc(), x, y, RGB(x * 10, y * 15, 200));
  // The operation decides the kind of record: none when only the destination counts, a fill when
  // only the pattern does, an image once the source takes part. The last member is the flag
  // expected in the page's entry, set when the result depends on what is already on the page.
  const struct {
    const char* what;
    DWORD rop;
    std::vector<uint8_t> drawn;
    bool readsDestination;
  } cases[] = {
      {"source copy", SRCCOPY, {OpDib}, false},
      {"source and destination", SRCAND, {OpDib}, true},
      {"destination left alone", 0x00AA0029, {}, false},
      {"pattern copy with a source DC", PATCOPY, {OpFillRect}, false},
      {"pattern and source", MERGECOPY, {OpDib}, false},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    ASSERT_TRUE(Print(0, [&](HDC dc) {
      SelectObject(dc, GetStockObject(BLACK_BRUSH));
      EXPECT_TRUE(BitBlt(dc, 50, 60, 24, 16, source.dc(), 0, 0, test.rop));
    }));
    const std::vector<Record> records = PageRecords();
    std::vector<uint8_t> drawn;
    for (const Record& r : Drawn()) drawn.push_back(r.opcode);
    EXPECT_EQ(drawn, test.drawn);
    const vqxtest::ReadJob read = Reader().Read(JobPath());
    ASSERT_EQ(read.entries.size(), 1u);
    EXPECT_EQ((read.entries[0].flags & kPageReadsDestination) != 0, test.readsDestination);
    // Starts at 1 so that the record before an image can be looked at; the page's start record
    // stands at 0.
    for (size_t i = 1; i < records.size(); ++i) {
      const Record& r = records[i];
      if (r.opcode == OpFillRect) {
        // PATCOPY is 0x00F00021, hence 0xF0. The rectangle ends at 50 + 24 and 60 + 16, with the
        // right and bottom edges exclusive.
        EXPECT_EQ(r.body[0], 0xF0);
        EXPECT_TRUE(PlacementRect(r.body, 1) == (SRect{50, 60, 74, 76}));
      }
      if (r.opcode != OpDib) continue;
      // The brush colour an operation with a pattern reads (black: stock 4)
      // is set before the image.
      if (test.rop == MERGECOPY) {
        ASSERT_EQ(records[i - 1].opcode, OpDrawState);
        EXPECT_EQ(records[i - 1].body, (Bytes{0x08, 0x00, 0x04, 0x00, 0x00, 0x80}));
      }
      // The top-down source reads back the right way up, red and blue in place.
      const BYTE* image = r.body.data() + kImagePlacementSize;
      const std::vector<DWORD> pixels = DibPixels(image, BitsOf(image));
      ASSERT_EQ(pixels.size(), 24u * 16u);
      // Samples every fifth row and seventh column, the first and last row included. At x = 7, y =
      // 5 the pixel must be 0x464BC8: red 70, green 75, blue 200.
      for (int y = 0; y < 16; y += 5)
        for (int x = 0; x < 24; x += 7)
          EXPECT_EQ(pixels[static_cast<size_t>(y * 24 + x)], DWORD(x * 10) << 16 | DWORD(y * 15) << 8 | 200u)
              << x << "," << y;
    }
  }
}

TEST_F(ImageRecordsTest, APatternBrushIsRecordedOnceWithItsPattern) {
  vqxtest::Canvas pattern(8, 8);
  // Diagonal stripes with a period of 3, which does not divide 8. Upside down, the corner would be
  // blue instead of red, so a wrong row order is noticed.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) SetPixel(pattern.dc(), x, y, (x + y) % 3 == 0 ? RGB(200, 0, 0) : RGB(0, 0, 160));
  HBRUSH brush = CreatePatternBrush(pattern.bitmap());
  ASSERT_NE(brush, nullptr);
  ASSERT_TRUE(Print(0, [&](HDC dc) {
    // Two fills with one brush: the job must hold a single brush record and both fills.
    const RECT first = {10, 10, 110, 60}, second = {200, 10, 300, 60};
    EXPECT_TRUE(::FillRect(dc, &first, brush));
    EXPECT_TRUE(::FillRect(dc, &second, brush));
  }));
  DeleteObject(brush);
  std::vector<Record> brushes, fills;
  for (Record& r : PageRecords()) {
    if (r.opcode == OpBrush) brushes.push_back(r);
    if (r.opcode == OpFillRect) fills.push_back(r);
  }
  ASSERT_EQ(brushes.size(), 1u);
  EXPECT_EQ(fills.size(), 2u);
  const Bytes& body = brushes[0].body;
  // The pattern's packed DIB starts 20 bytes into the body; the type read below is in front of it,
  // at offset 4.
  ASSERT_GT(body.size(), 20u + sizeof(BITMAPINFOHEADER));
  DWORD type = 0;
  std::memcpy(&type, body.data() + 4, sizeof type);
  EXPECT_EQ(type, 5u) << "a pattern brush";
  const BYTE* image = body.data() + 20;
  const std::vector<DWORD> pixels = DibPixels(image, BitsOf(image));
  ASSERT_EQ(pixels.size(), 64u);
  // The decoded pixels have red in the high byte, so RGB(200, 0, 0) is expected as 0xC80000 and
  // RGB(0, 0, 160) as 0x0000A0.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(pixels[static_cast<size_t>(y * 8 + x)], (x + y) % 3 == 0 ? 0xC80000u : 0x0000A0u) << x << "," << y;
}

TEST_F(ImageRecordsTest, APageOfImagesPlaysBackAsDrawnOnAMemoryDc) {
  const SourceDib mono = MakeSource(1, 40, 24, false);
  const SourceDib indexed = MakeSource(8, 50, 30, false);
  const SourceDib four = MakeSource(4, 45, 20, false);
  const SourceDib colour = MakeSource(24, 80, 6, false);
  // One function draws the scene both on the printer and on the memory DC, so the two pictures
  // differ only by the way through the job file.
  const Drawing scene = [&](HDC dc) {
    StretchDIBits(dc, 20, 20, 160, 96, 0, 0, 40, 24, mono.bits.data(), mono.Info(), DIB_RGB_COLORS, SRCCOPY);
    StretchDIBits(dc, 200, 20, 200, 120, 0, 0, 50, 30, indexed.bits.data(), indexed.Info(), DIB_RGB_COLORS, SRCCOPY);
    StretchDIBits(dc, 20, 160, 180, 80, 0, 0, 45, 20, four.bits.data(), four.Info(), DIB_RGB_COLORS, SRCCOPY);
    StretchDIBits(dc, 220, 160, 240, 60, 0, 0, 80, 6, colour.bits.data(), colour.Info(), DIB_RGB_COLORS, SRCCOPY);
  };
  int width = 0, height = 0;
  ASSERT_TRUE(Print(XDMC_RLE | XDMC_JPEG, [&](HDC dc) {
    // The page size is taken inside the callback because Print deletes the DC before it returns.
    width = GetDeviceCaps(dc, HORZRES);
    height = GetDeviceCaps(dc, VERTRES);
    scene(dc);
  }));
  std::vector<uint8_t> kinds;
  for (const Record& r : Drawn()) kinds.push_back(r.opcode);
  // The colour image has 240 * 6 = 1440 bytes and so passes the limit for JPEG. The 8-bit image is
  // larger than 1024 bytes but has a colour palette and stays a DIB.
  EXPECT_EQ(kinds, (std::vector<uint8_t>{OpDib, OpDib, OpDib, OpJpeg}));

  // As large as the printer's page, so playing does not scale and each pixel can be compared with
  // its counterpart.
  vqxtest::Canvas played(width, height);
  const RECT target{0, 0, width, height};
  ASSERT_TRUE(Reader().DrawPage(JobPath(), 0, played.dc(), target, 2));
  played.Picture("driver_images_played");
  vqxtest::Canvas direct(width, height);
  scene(direct.dc());
  // The images end at 460 and 240, so the compared area leaves a margin of 20 pixels. The
  // tolerance is per channel and leaves room for the loss of the JPEG image.
  constexpr int kRight = 480, kBottom = 260, kTolerance = 48;
  int differing = 0;
  for (int y = 0; y < kBottom; ++y)
    for (int x = 0; x < kRight; ++x)
      differing += ChannelDifference(played.Pixel(x, y), direct.Pixel(x, y)) > kTolerance;
  // At most one pixel in fifty: 480 * 260 / 50 = 2496.
  EXPECT_LE(differing, kRight * kBottom / 50) << differing << " pixels differ";
}

// The device's own entry points, as the engine calls them.
TEST_F(ImageRecordsTest, BlitsThatDrawNothingRecordNothing) {
  Device device = MakeDevice();
  ASSERT_NE(device.pdev, nullptr);
  ASSERT_TRUE(DrvStartDoc(device.surface(), const_cast<LPWSTR>(u"Nothing"), 7));
  ASSERT_TRUE(DrvStartPage(device.surface()));
  // The bitmap uses this memory directly, 64 bytes a row for 16 pixels, so what the driver draws
  // into it can be read from the vector. The vector must not be resized or freed while the surface
  // exists.
  std::vector<DWORD> pixels(16 * 8, 0);  // black
  HBITMAP bitmap = EngCreateBitmap(SIZEL{16, 8}, 64, BMF_32BPP, BMF_TOPDOWN | BMF_USERMEM, pixels.data());
  ASSERT_NE(bitmap, nullptr);
  SURFOBJ* bits = EngLockSurface(reinterpret_cast<HSURF>(bitmap));
  ASSERT_NE(bits, nullptr);
  RECTL target = {10, 10, 26, 18};
  POINTL origin = {0, 0};
  // Foreground and background operation are both 0xAA, which keeps the destination, so the valid
  // source is not needed.
  EXPECT_TRUE(DrvBitBlt(device.surface(), bits, nullptr, nullptr, nullptr, &target, &origin, nullptr, nullptr, nullptr,
                        0xAAAA));
  // Left and right are equal, an empty target: the call still succeeds.
  RECTL noWidth = {10, 10, 10, 18}, whole = {0, 0, 16, 8};
  EXPECT_TRUE(DrvStretchBlt(device.surface(), bits, nullptr, nullptr, nullptr, nullptr, nullptr, &noWidth, &whole,
                            nullptr, COLORONCOLOR));
  // A copy from the device reads a white page.
  EXPECT_TRUE(DrvCopyBits(bits, device.surface(), nullptr, nullptr, &whole, &origin));
  // The buffer began black, so white in the first and last pixel shows that the copy reached both
  // ends. The mask ignores the unused high byte.
  EXPECT_EQ(pixels[0] & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(pixels[16 * 8 - 1] & 0xFFFFFF, 0xFFFFFFu);
  EngUnlockSurface(bits);
  EngDeleteSurface(reinterpret_cast<HSURF>(bitmap));
  ASSERT_TRUE(DrvSendPage(device.surface()));
  ASSERT_TRUE(DrvEndDoc(device.surface(), 0));
  std::vector<uint8_t> opcodes;
  for (const Record& r : PageRecords()) opcodes.push_back(r.opcode);
  EXPECT_EQ(opcodes, (std::vector<uint8_t>{OpStartPage, OpEndPage}));
}

TEST_F(ImageRecordsTest, ASourceRunningPastItsSurfaceIsCutWithTheTargetInProportion) {
  Device device = MakeDevice();
  ASSERT_NE(device.pdev, nullptr);
  ASSERT_TRUE(DrvStartDoc(device.surface(), const_cast<LPWSTR>(u"Cut"), 8));
  ASSERT_TRUE(DrvStartPage(device.surface()));
  std::vector<DWORD> pixels(16 * 8);
  // The value depends on the column alone, so a pixel read back names the column it came from:
  // column 12 is 0xC00000.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<DWORD>(i % 16) * 0x100000;
  HBITMAP bitmap = EngCreateBitmap(SIZEL{16, 8}, 64, BMF_32BPP, BMF_TOPDOWN | BMF_USERMEM, pixels.data());
  SURFOBJ* bits = EngLockSurface(reinterpret_cast<HSURF>(bitmap));
  ASSERT_NE(bits, nullptr);
  // Twice as large as the source, from (12, 6): 4 x 2 pixels are left,
  // drawn 8 x 4 from the target's corner.
  RECTL target = {100, 50, 116, 58}, stretchedFrom = {12, 6, 20, 10};
  EXPECT_TRUE(DrvStretchBlt(device.surface(), bits, nullptr, nullptr, nullptr, nullptr, nullptr, &target,
                            &stretchedFrom, nullptr, COLORONCOLOR));
  // The surface goes before the page is sent, so the record must hold its own copy of the pixels
  // by then.
  EngUnlockSurface(bits);
  EngDeleteSurface(reinterpret_cast<HSURF>(bitmap));
  ASSERT_TRUE(DrvSendPage(device.surface()));
  ASSERT_TRUE(DrvEndDoc(device.surface(), 0));
  const std::vector<Record> drawn = Drawn();
  ASSERT_EQ(drawn.size(), 1u);
  ASSERT_EQ(drawn[0].opcode, OpDib);
  // The record's source starts at 0, 0 although the call began at (12, 6): only the 4 x 2 pixels
  // that remain are stored.
  EXPECT_TRUE(PlacementRect(drawn[0].body, 1) == (SRect{0, 0, 4, 2}));
  EXPECT_TRUE(PlacementRect(drawn[0].body, 9) == (SRect{100, 50, 108, 54}));
  const BYTE* image = drawn[0].body.data() + kImagePlacementSize;
  const std::vector<DWORD> read = DibPixels(image, BitsOf(image));
  ASSERT_EQ(read.size(), 8u);
  // The first stored pixel is from column 12 and the last from column 15, the surface's right
  // edge.
  EXPECT_EQ(read[0], 12u * 0x100000);
  EXPECT_EQ(read[7], 15u * 0x100000);
}

}  // namespace
