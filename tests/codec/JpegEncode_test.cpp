// The DIB encoder: grey and colour DIBs written as JFIF streams into a
// file of the test machine and decoded again by libjpeg, densities, the
// size counter, and failures that come back as FALSE.
#include "codec/JpegEncode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "platform/gdi/bitmap.h"
#include "tests/codec/jpeg_file_fixture.h"

namespace {

using Bytes = std::vector<BYTE>;

// A packed DIB: a 40-byte header, then bottom-up rows of `pixel(x, y)`
// (y from the top; grey levels, or 0xRRGGBB).
struct Dib {
  // Zeroed, so compression is BI_RGB and both densities are 0 unless a test sets them.
  BITMAPINFOHEADER header = {};
  Bytes bits;
  DWORD stride = 0;
};

// Builds valid input for the encoder. `height` must not be negative, since it sizes the buffer as
// an unsigned number.
template <class Pixel>
Dib MakeDib(LONG width, LONG height, WORD bitCount, Pixel pixel) {
  Dib dib;
  dib.header.biSize = sizeof(BITMAPINFOHEADER);
  dib.header.biWidth = width;
  dib.header.biHeight = height;
  dib.header.biPlanes = 1;
  dib.header.biBitCount = bitCount;
  // Rows are rounded up to whole 32-bit units: 37 pixels take 40 bytes at 8 bits, and 112 at 24
  // bits, where the pixels alone need 111.
  dib.stride = (static_cast<DWORD>(width) * bitCount + 31) / 32 * 4;
  dib.bits.assign(dib.stride * static_cast<DWORD>(height), 0);
  for (LONG y = 0; y < height; ++y) {
    // Turns y from the top into a bottom-up row: of 41 rows, y = 0 goes to row 40 in memory.
    BYTE* row = dib.bits.data() + static_cast<size_t>(height - 1 - y) * dib.stride;
    for (LONG x = 0; x < width; ++x) {
      const DWORD value = pixel(x, y);
      // Depths other than 8 are written as three bytes a pixel, so only 8 and 24 suit this helper.
      // Tests of other depths change the header afterwards.
      if (bitCount == 8) {
        row[x] = static_cast<BYTE>(value);
      } else {
        row[3 * x] = static_cast<BYTE>(value);  // blue, green, red
        row[3 * x + 1] = static_cast<BYTE>(value >> 8);
        row[3 * x + 2] = static_cast<BYTE>(value >> 16);
      }
    }
  }
  return dib;
}

// Keeps its zeros when the header cannot be read.
struct Decoded {
  JDIMENSION width = 0, height = 0;
  int components = 0;
  UINT8 densityUnit = 0;
  UINT16 xDensity = 0;
  Bytes samples;  // top row first
};

// Uses libjpeg's standard error handler, which exits the process on a fatal error. Callers
// therefore make sure that they hold an encoded stream before they decode it.
Decoded Decode(const Bytes& stream) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr error;
  // The error handler has to be in place before the decompressor is created, since creating it can
  // already report an error.
  cinfo.err = jpeg_std_error(&error);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, stream.data(), static_cast<unsigned long>(stream.size()));
  Decoded out;
  if (jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK) {
    jpeg_start_decompress(&cinfo);
    // The output fields are settled only once decompression has started, so they are read after
    // that call and not after the header.
    out.width = cinfo.output_width;
    out.height = cinfo.output_height;
    out.components = cinfo.output_components;
    out.densityUnit = cinfo.density_unit;
    out.xDensity = cinfo.X_density;
    out.samples.resize(static_cast<size_t>(out.width) * out.height * static_cast<size_t>(out.components));
    // The library advances output_scanline with each row it delivers, so the target address is
    // worked out anew every time. All rows must be read before jpeg_finish_decompress, which
    // treats missing ones as an error.
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = out.samples.data() +
                     static_cast<size_t>(cinfo.output_scanline) * out.width * static_cast<size_t>(out.components);
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
  }
  jpeg_destroy_decompress(&cinfo);
  return out;
}

class JpegEncodeTest : public vqxtest::JpegFileTest {
 protected:
  // Encodes into a new file; the stream, or empty when encoding failed.
  Bytes EncodeToFile(const Dib& dib, int quality, DWORD* size) {
    // Read access is needed because the stream is read back through the same handle. CREATE_ALWAYS
    // empties the file, so nothing from an earlier case remains behind a shorter stream.
    HANDLE file = CreateFileA("C:\\out.jpg", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    const BOOL encoded =
        EncodeJpegImage(reinterpret_cast<const BYTE*>(&dib.header), dib.bits.data(), quality, file, size);
    Bytes stream(GetFileSize(file, nullptr));
    DWORD read = 0;
    // Writing left the position at the end of the stream; without going back, the read would
    // return no bytes.
    EXPECT_NE(SetFilePointer(file, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_TRUE(ReadFile(file, stream.data(), static_cast<DWORD>(stream.size()), &read, nullptr));
    CloseHandle(file);
    // A failed encoding may have left part of a stream in the file. Dropping it makes an empty
    // result mean failure.
    if (!encoded) stream.clear();
    return stream;
  }
};

TEST_F(JpegEncodeTest, GreyAndColourDibsDecodeToTheirPixelsTopRowFirst) {
  // Halves that tell the top from the bottom and red from blue, with a
  // smooth ramp across.
  const auto colour = [](LONG x, LONG y) -> DWORD {
    // x reaches 36, so the ramp stays at or below 144 and within its byte. It runs in blue above
    // the edge and in green below it.
    const DWORD ramp = static_cast<DWORD>(x * 4);
    return y < 20 ? 0xC00000 | ramp : 0x0000C0 | (ramp << 8);
  };
  // The levels run from 40 to 76 in the top half and from 200 down to 164 in the bottom one, so a
  // flipped image is far off everywhere.
  const auto grey = [](LONG x, LONG y) -> DWORD { return static_cast<DWORD>(y < 20 ? 40 + x : 200 - x); };
  // Neither 37 nor 41 is a multiple of 8, so the last blocks are only partly filled, and both
  // depths need padding at the end of a row.
  const struct {
    const char* what;
    Dib dib;
  } cases[] = {
      {"8-bit grey", MakeDib(37, 41, 8, grey)},
      {"24-bit colour", MakeDib(37, 41, 24, colour)},
  };
  for (const auto& test : cases) {
    DWORD size = 0;
    const Bytes stream = EncodeToFile(test.dib, 90, &size);
    ASSERT_FALSE(stream.empty()) << test.what;
    EXPECT_EQ(size, stream.size()) << test.what;
    const Decoded decoded = Decode(stream);
    const bool rgb = test.dib.header.biBitCount == 24;
    ASSERT_EQ(decoded.width, 37u) << test.what;
    ASSERT_EQ(decoded.height, 41u) << test.what;
    ASSERT_EQ(decoded.components, rgb ? 3 : 1) << test.what;
    long totalError = 0;
    int worst = 0;
    for (LONG y = 0; y < 41; ++y) {
      for (LONG x = 0; x < 37; ++x) {
        const DWORD want = rgb ? colour(x, y) : grey(x, y);
        // Decoded rows have no padding, unlike those of the DIB, so the pitch is just width times
        // components.
        const BYTE* got = decoded.samples.data() + (static_cast<size_t>(y) * 37 + x) * decoded.components;
        for (int c = 0; c < decoded.components; ++c) {
          // libjpeg delivers red first: component 0 takes bits 16 to 23, component 2 the lowest
          // eight.
          const int expected = rgb ? static_cast<int>(want >> (16 - 8 * c)) & 0xFF : static_cast<int>(want);
          const int error = std::abs(expected - got[c]);
          totalError += error;
          worst = std::max(worst, error);
        }
      }
    }
    // The integer division drops the fraction, so a mean error just below 4 still passes.
    EXPECT_LE(totalError / (37 * 41 * decoded.components), 3) << test.what;
    // Near the edge between the halves JPEG smears most; nowhere by half the range.
    EXPECT_LT(worst, 100) << test.what;
  }
}

TEST_F(JpegEncodeTest, DensityComesFromPixelsPerMetreAndTheCounterFollowsManyBlocks) {
  // The fixed seed gives the same noise, and so the same stream, on every run.
  std::mt19937 random(7);
  Dib dib = MakeDib(160, 120, 24, [&](LONG, LONG) -> DWORD { return random() & 0xFFFFFF; });
  // 11811 pixels per metre are 118.11 per centimetre, which the JFIF header holds as 118 with unit
  // 2.
  dib.header.biXPelsPerMeter = dib.header.biYPelsPerMeter = 11811;  // 300 dpi
  DWORD size = 0;
  const Bytes stream = EncodeToFile(dib, 95, &size);
  // With more than four blocks written, a counter that held only the last write would not match
  // the file's size.
  ASSERT_GT(stream.size(), 4u * kJpegDestinationBlock) << "noise does not compress";
  EXPECT_EQ(size, stream.size());
  const Decoded decoded = Decode(stream);
  EXPECT_EQ(decoded.densityUnit, 2);
  EXPECT_EQ(decoded.xDensity, 118);
  EXPECT_EQ(decoded.width, 160u);
}

TEST_F(JpegEncodeTest, FailuresReturnFalse) {
  const Dib grey = MakeDib(64, 64, 8, [](LONG x, LONG) -> DWORD { return static_cast<DWORD>(x); });
  // A file that takes no writes: the library's write error comes back.
  HANDLE created = CreateFileA("C:\\locked.jpg", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  // The file is created and closed first, because the second open needs an existing one and asks
  // for read access only.
  ASSERT_NE(created, INVALID_HANDLE_VALUE);
  CloseHandle(created);
  HANDLE readOnly = CreateFileA("C:\\locked.jpg", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(readOnly, INVALID_HANDLE_VALUE);
  // Starts at a value no result would have, so the check for 0 shows that the encoder resets the
  // counter even when it fails.
  DWORD size = 12345;
  EXPECT_FALSE(EncodeJpegImage(reinterpret_cast<const BYTE*>(&grey.header), grey.bits.data(), 75, readOnly, &size));
  EXPECT_EQ(size, 0u);
  CloseHandle(readOnly);

  const struct {
    const char* what;
    WORD bitCount;
    DWORD compression;
    LONG height;
  } refused[] = {
      {"16 bits", 16, BI_RGB, 8},
      {"run-length bits", 8, BI_RLE8, 8},
      {"no rows", 8, BI_RGB, 0},
  };
  for (const auto& test : refused) {
    // The header is changed after the DIB is built, so the pixels stay 64 bytes. At 16 bits the
    // header describes 128, so the encoder has to refuse before it reads rows.
    Dib dib = MakeDib(8, 8, 8, [](LONG, LONG) -> DWORD { return 0; });
    dib.header.biBitCount = test.bitCount;
    dib.header.biCompression = test.compression;
    dib.header.biHeight = test.height;
    EXPECT_TRUE(EncodeToFile(dib, 75, &size).empty()) << test.what;
  }
}

// A write function takes the same stream a file gets, in the destination's
// blocks; one that refuses a block fails the encoding.
TEST_F(JpegEncodeTest, AWriteFunctionTakesTheStreamAFileGets) {
  // The largest value is 199 * 1000 + 119 * 7 = 199833, well within 24 bits.
  const Dib colour =
      MakeDib(200, 120, 24, [](LONG x, LONG y) -> DWORD { return static_cast<DWORD>(x * 1000 + y * 7); });
  DWORD fileSize = 0;
  const Bytes expected = EncodeToFile(colour, 80, &fileSize);
  ASSERT_GT(expected.size(), static_cast<size_t>(kJpegDestinationBlock)) << "more than one block";

  // `refuseWrite` is the zero-based number of the write to turn down; the default is never
  // reached.
  struct Collector {
    Bytes bytes;
    std::vector<DWORD> writes;
    size_t refuseWrite = SIZE_MAX;
  };
  // Captures nothing; its state arrives through `context`, which must outlive the encoding.
  auto write = [](void* context, const BYTE* data, DWORD length) {
    auto* collector = static_cast<Collector*>(context);
    // The count of accepted writes is also the number of the current one. A refused write is not
    // counted, so any later one would be refused too.
    if (collector->writes.size() == collector->refuseWrite) return false;
    collector->writes.push_back(length);
    collector->bytes.insert(collector->bytes.end(), data, data + length);
    return true;
  };
  const auto* header = reinterpret_cast<const BYTE*>(&colour.header);
  Collector all;
  DWORD size = 0;
  ASSERT_TRUE(EncodeJpegImage(header, colour.bits.data(), 80, JpegSink{write, &all}, &size));
  EXPECT_EQ(all.bytes, expected);
  EXPECT_EQ(size, fileSize);
  // The last write is left out, since it carries the remainder and may be shorter. Comparing i + 1
  // keeps the bound from wrapping when there are no writes.
  for (size_t i = 0; i + 1 < all.writes.size(); ++i) EXPECT_EQ(all.writes[i], kJpegDestinationBlock);

  Collector refusing;
  // The first block is taken and the second refused. The same picture gave more than one block
  // above, so a second write does come.
  refusing.refuseWrite = 1;
  EXPECT_FALSE(EncodeJpegImage(header, colour.bits.data(), 80, JpegSink{write, &refusing}, &size));
}

}  // namespace
