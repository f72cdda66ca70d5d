// DecodeJpegToDib over streams that libjpeg encoded: the packed DIB's
// header, palette, row layout and order, and streams that are cut, empty,
// of another colour space or of a size no DIB may have.
#include "codec/JpegDib.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/memory.h"
#include "platform/gdi/bitmap.h"
#include "platform/kernel/files.h"
#include "testing/JpegBuilder.h"
#include "tests/codec/jpeg_file_fixture.h"

namespace {

using vqxtest::EncodeJpeg;
using vqxtest::JpegKind;

// JPEG is lossy, so samples are compared with this much slack either way: for an expected 255
// anything from 231 up passes, for an expected 0 anything up to 24.
constexpr int kTolerance = 24;

class JpegDibTest : public vqxtest::JpegFileTest {
 protected:
  // The stream starts at `offset` in the file. The handle is closed before the DIB is looked at,
  // so the result must not depend on the open file. A non-null result belongs to the caller, who
  // gives it back with FreeJpegDib.
  BYTE* Decode(const std::string& bytes, LONG offset, DWORD limit) {
    HANDLE file = OpenAt(bytes, offset);
    BYTE* dib = DecodeJpegToDib(file, limit);
    EXPECT_TRUE(CloseHandle(file));
    return dib;
  }
};

// Copies the header out instead of casting the byte pointer. The pointer must not be null, so
// callers check it first.
BITMAPINFOHEADER HeaderOf(const BYTE* dib) {
  BITMAPINFOHEADER header;
  std::memcpy(&header, dib, sizeof header);
  return header;
}

bool Near(int value, int expected) { return std::abs(value - expected) <= kTolerance; }

// Top half black, bottom half white.
unsigned HalfWhite(int, int y) { return y < 4 ? 0 : 0xFFFFFF; }
unsigned Red(int, int) { return 0xFF0000; }
// Mixes both coordinates so that neighbouring pixels differ sharply and the scan gets long enough
// to be cut in its middle. The mask keeps 0xRRGGBB: x = 1, y = 0 gives 37 * 0x010307 = 0x257003.
unsigned Noise(int x, int y) { return static_cast<unsigned>((x * 37 ^ y * 91) * 0x010307) & 0xFFFFFF; }

TEST_F(JpegDibTest, GreyImageIsEightBitsWithAGreyPaletteBottomRowFirst) {
  const std::string jpeg = EncodeJpeg(8, 8, JpegKind::Grey, HalfWhite, 100);
  ASSERT_FALSE(jpeg.empty());
  BYTE* dib = Decode(jpeg, 0, static_cast<DWORD>(jpeg.size()));
  ASSERT_NE(dib, nullptr);
  const BITMAPINFOHEADER header = HeaderOf(dib);
  EXPECT_EQ(header.biSize, 40u);
  EXPECT_EQ(header.biWidth, 8);
  EXPECT_EQ(header.biHeight, 8);
  EXPECT_EQ(header.biPlanes, 1);
  EXPECT_EQ(header.biBitCount, 8);
  EXPECT_EQ(header.biCompression, static_cast<DWORD>(BI_RGB));
  EXPECT_EQ(header.biSizeImage, 0u);
  EXPECT_EQ(header.biClrUsed, 256u);
  EXPECT_EQ(header.biXPelsPerMeter, 0);  // JFIF's default unit is none
  // The palette follows the 40-byte header directly. Its 256 entries of 4 bytes take 1024 bytes,
  // so the pixels start at offset 1064.
  const BYTE* palette = dib + 40;
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(palette[i * 4], i);
    ASSERT_EQ(palette[i * 4 + 1], i);
    ASSERT_EQ(palette[i * 4 + 2], i);
    ASSERT_EQ(palette[i * 4 + 3], 0);
  }
  const BYTE* bits = palette + 1024;
  // The first row in memory is the image's bottom one: white.
  EXPECT_TRUE(Near(bits[0], 255)) << int(bits[0]);
  // Eight pixels of one byte fill a row without padding, so offset 56 is the last row in memory,
  // the black top of the image.
  EXPECT_TRUE(Near(bits[7 * 8], 0)) << int(bits[7 * 8]);
  FreeJpegDib(dib);
}

TEST_F(JpegDibTest, ColourRowsAreBlueGreenRedPaddedWithZeros) {
  const std::string jpeg = EncodeJpeg(3, 2, JpegKind::Colour, Red, 100);
  ASSERT_FALSE(jpeg.empty());
  BYTE* dib = Decode(jpeg, 0, static_cast<DWORD>(jpeg.size()));
  ASSERT_NE(dib, nullptr);
  const BITMAPINFOHEADER header = HeaderOf(dib);
  EXPECT_EQ(header.biBitCount, 24);
  EXPECT_EQ(header.biClrUsed, 0u);
  // Three pixels take 9 bytes, padded to 12, so the whole block is 40 + 24 = 64 bytes.
  // GlobalHandle finds the block from the pointer, which therefore has to be the start of a global
  // block.
  EXPECT_EQ(GlobalSize(GlobalHandle(dib)), 40u + 2 * 12);
  for (int row = 0; row < 2; ++row) {
    const BYTE* bits = dib + 40 + row * 12;
    for (int x = 0; x < 3; ++x) {
      EXPECT_TRUE(Near(bits[x * 3], 0) && Near(bits[x * 3 + 1], 0) && Near(bits[x * 3 + 2], 255))
          << row << "," << x << ": " << int(bits[x * 3]) << " " << int(bits[x * 3 + 1]) << " " << int(bits[x * 3 + 2]);
    }
    // The OR is zero only if all three padding bytes are.
    EXPECT_EQ(bits[9] | bits[10] | bits[11], 0) << row;
  }
  FreeJpegDib(dib);
}

TEST_F(JpegDibTest, DotsPerCentimetreBecomePixelsPerMetre) {
  std::string jpeg = EncodeJpeg(8, 8, JpegKind::Grey, HalfWhite);
  ASSERT_GT(jpeg.size(), 18u);
  // The length is given because the identifier ends in a null byte. It sits at 6, after the start
  // marker, the APP0 marker and the segment length. The version takes 11 and 12, the unit 13, and
  // the two densities 14 to 17, high byte first.
  ASSERT_EQ(jpeg.compare(6, 5, std::string("JFIF\0", 5)), 0);
  jpeg[13] = 2;  // units: dots per centimetre
  jpeg[14] = 0;
  jpeg[15] = 40;
  jpeg[16] = 0;
  jpeg[17] = 50;
  // A limit of 0 does not cut the stream. 40 dots per centimetre are 4000 per metre, and the
  // differing vertical value of 50 shows a swap of the axes.
  BYTE* dib = Decode(jpeg, 0, 0);
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(HeaderOf(dib).biXPelsPerMeter, 4000);
  EXPECT_EQ(HeaderOf(dib).biYPelsPerMeter, 5000);
  FreeJpegDib(dib);
}

TEST_F(JpegDibTest, StreamsBetweenRecordsCutShortAndRefused) {
  const std::string colour = EncodeJpeg(40, 24, JpegKind::Colour, Noise);
  const std::string cmyk = EncodeJpeg(8, 8, JpegKind::Cmyk, Red);
  ASSERT_FALSE(colour.empty());
  ASSERT_FALSE(cmyk.empty());
  // A frame header claiming 65000 x 65000 pixels.
  std::string huge = colour;
  // Finds the baseline frame header. After the marker come two length bytes and one for the
  // precision, so the height is at +5 and +6 and the width at +7 and +8. 0xFDE8 is 65000.
  const size_t sof = huge.find("\xFF\xC0", 0, 2);
  ASSERT_NE(sof, std::string::npos);
  huge[sof + 5] = huge[sof + 7] = static_cast<char>(0xFD);
  huge[sof + 6] = huge[sof + 8] = static_cast<char>(0xE8);
  const std::string before(100, 'x'), after(5000, '\xFF');
  const DWORD size = static_cast<DWORD>(colour.size());
  const size_t scan = colour.find("\xFF\xDA", 0, 2);
  ASSERT_NE(scan, std::string::npos);
  // Keeps the halfway cut at least 100 bytes past the scan's marker, so that it falls into the
  // scan and not into a header.
  ASSERT_GT(size - scan, 200u);
  const DWORD inScan = static_cast<DWORD>(scan + (size - scan) / 2);
  // `at` is where the stream starts in the file, `limit` the byte count handed to the decoder, and
  // `decodes` whether a DIB is expected.
  const struct {
    const char* name;
    std::string file;
    LONG at;
    DWORD limit;
    bool decodes;
  } cases[] = {
      {"between records", before + colour + after, 100, size, true},
      {"limit past the stream", before + colour + after, 100, size + 17, true},
      {"cut in the scan: a fake end", colour, 0, inScan, true},
      {"cmyk", cmyk, 0, 0, false},
      {"cut inside the header", colour, 0, 60, false},
      {"no bytes to read", colour, static_cast<LONG>(colour.size()), 100, false},
      {"no jpeg", before + after, 0, 1000, false},
      {"larger than any dib", huge, 0, 0, false},
  };
  for (const auto& c : cases) {
    const size_t live = platform::LiveGlobalBlockCount();
    BYTE* dib = Decode(c.file, c.at, c.limit);
    EXPECT_EQ(dib != nullptr, c.decodes) << c.name;
    // A refused stream leaves no block behind, the decoded one is the only.
    EXPECT_EQ(platform::LiveGlobalBlockCount(), live + (dib ? 1 : 0)) << c.name;
    // The cases that decode share one 40 x 24 picture, so a new one of another size needs its own
    // expected values.
    if (dib) {
      EXPECT_EQ(HeaderOf(dib).biWidth, 40) << c.name;
      EXPECT_EQ(HeaderOf(dib).biHeight, 24) << c.name;
    }
    // Refused cases pass null here, which FreeJpegDib has to accept.
    FreeJpegDib(dib);
  }
}

// The result block cannot be allocated, or locked: nothing decodes and
// nothing stays allocated.
TEST_F(JpegDibTest, MemoryRunningOutLeavesNothingBehind) {
  const std::string jpeg = EncodeJpeg(16, 16, JpegKind::Colour, Red);
  ASSERT_FALSE(jpeg.empty());
  for (const platform::MemoryFaultOp op : {platform::MemoryFaultOp::Alloc, platform::MemoryFaultOp::Lock}) {
    const size_t live = platform::LiveGlobalBlockCount();
    // Armed after the count is taken and cleared before the next round, so that each fault meets
    // one decode only.
    platform::InjectMemoryFault(op);
    EXPECT_EQ(Decode(jpeg, 0, 0), nullptr);
    platform::ClearMemoryFaults();
    EXPECT_EQ(platform::LiveGlobalBlockCount(), live);
  }
}

}  // namespace
