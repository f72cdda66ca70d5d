// The driver's RLE8 and RLE4 encoders on a memory output: exact streams
// for rows that show each rule, the run counts of every row adding up to
// the width, and a round trip through the GDI stand-in's DIB decoder over
// random and structured rows of many widths.
#include "driver/graphics/RleEncoder.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/gdi/bitmaps/dib_codec.h"

namespace {

using Bytes = std::vector<BYTE>;

class MemoryOutput final : public RleOutput {
 public:
  Bytes bytes;
  bool refuse = false;

 protected:
  BOOL Put(const BYTE* data, DWORD length) override {
    if (refuse) return FALSE;
    bytes.insert(bytes.end(), data, data + length);
    return TRUE;
  }
};

DWORD Stride(DWORD width, int bits) { return (width * bits + 31) / 32 * 4; }

// Bottom-up rows of `width` pixels (RLE4: packed two to a byte) at the
// DIB stride, the padding filled with a value the encoder must not read.
Bytes Image(const std::vector<Bytes>& rows, DWORD stride) {
  Bytes bits;
  for (const Bytes& row : rows) {
    Bytes padded = row;
    padded.resize(stride, 0xEE);
    bits.insert(bits.end(), padded.begin(), padded.end());
  }
  return bits;
}

Bytes Encode(bool four, const std::vector<Bytes>& rows, DWORD width) {
  const DWORD stride = Stride(width, four ? 4 : 8);
  const Bytes bits = Image(rows, stride);
  MemoryOutput out;
  const BOOL encoded = four ? EncodeRle4(bits.data(), static_cast<DWORD>(bits.size()), width, stride, out)
                            : EncodeRle8(bits.data(), static_cast<DWORD>(bits.size()), width, stride, out);
  EXPECT_TRUE(encoded);
  EXPECT_EQ(out.Count(), out.bytes.size());
  return out.bytes;
}

// The pixels each row of a stream sets, read by the published format:
// runs, absolute groups (at least 3 pixels, padded to a WORD), end of line,
// end of bitmap (which must end the stream).
std::vector<DWORD> RowPixelCounts(const Bytes& stream, bool four) {
  std::vector<DWORD> rows(1, 0);
  size_t at = 0;
  while (at + 2 <= stream.size()) {
    const BYTE count = stream[at], code = stream[at + 1];
    at += 2;
    if (count > 0) {
      rows.back() += count;
    } else if (code == 0) {
      rows.push_back(0);
    } else if (code == 1) {
      EXPECT_EQ(at, stream.size()) << "bytes after the end of the bitmap";
      rows.pop_back();  // the end of line of the last row opened none
      return rows;
    } else {
      EXPECT_GE(code, 3) << "an absolute group of fewer than 3 pixels is an escape";
      const size_t bytes = four ? (code + 1u) / 2 : code;
      at += bytes + bytes % 2;
      rows.back() += code;
    }
  }
  ADD_FAILURE() << "no end of bitmap";
  return rows;
}

TEST(RleEncoder, Rle8RowsFollowTheRunAndLiteralRules) {
  const BYTE a = 0x11, b = 0x22, c = 0x33, d = 0x44, e = 0x55;
  Bytes distinct256;
  for (int i = 0; i < 256; ++i) distinct256.push_back(static_cast<BYTE>(i));
  Bytes literal256 = {0, 253};
  literal256.insert(literal256.end(), distinct256.begin(), distinct256.begin() + 253);
  literal256.insert(literal256.end(), {0, 0, 3, 253, 254, 255, 0});
  const struct {
    const char* what;
    Bytes row;
    Bytes stream;  // without the end of line and end of bitmap
  } cases[] = {
      {"three different, seven equal, one different",
       {a, b, c, d, d, d, d, d, d, d, e},
       {0, 3, a, b, c, 0, 5, d, 0, 3, d, d, e, 0}},
      {"six different, four equal, one different: one literal",
       {1, 2, 3, 4, 5, 6, 7, 7, 7, 7, 8},
       {0, 11, 1, 2, 3, 4, 5, 6, 7, 7, 7, 7, 8, 0}},
      {"one run", Bytes(12, 9), {12, 9}},
      {"a long run in pieces of 255", Bytes(300, 9), {255, 9, 45, 9}},
      {"a short repeat joins two unequal bytes at the end", {a, a, a, b, c}, {0, 5, a, a, a, b, c, 0}},
      {"a long repeat gives up a byte to the two at the end", {a, a, a, a, a, a, b, c}, {5, a, 0, 3, a, b, c, 0}},
      {"two equal bytes at the end are a repeat of their own", {a, a, a, a, a, b, b}, {5, a, 2, b}},
      {"a literal of 1 takes two bytes of the next run", {a, b, b, b, b, b, b, b}, {0, 3, a, b, b, 0, 5, b}},
      {"a row too short for an absolute group", {a, b}, {1, a, 1, b}},
      {"a literal of 256 in groups of 253 and 3", distinct256, literal256},
  };
  for (const auto& test : cases) {
    Bytes expected = test.stream;
    expected.insert(expected.end(), {0, 0, 0, 1});
    EXPECT_EQ(Encode(false, {test.row}, static_cast<DWORD>(test.row.size())), expected) << test.what;
  }
}

TEST(RleEncoder, Rle4CountsPixelsAndShortensTheLastRunOfAnOddRow) {
  const struct {
    const char* what;
    DWORD width;
    Bytes row;  // packed pixel pairs
    Bytes stream;
  } cases[] = {
      {"one run", 8, {0x12, 0x12, 0x12, 0x12}, {8, 0x12}},
      {"odd width: the run is one pixel shorter", 7, {0x12, 0x12, 0x12, 0x12}, {7, 0x12}},
      {"a repeat gives up a byte to the one at the end", 7, {0x11, 0x11, 0x11, 0x20}, {4, 0x11, 0, 3, 0x11, 0x20}},
      {"a short run joins a literal", 5, {0x12, 0x34, 0x50}, {0, 5, 0x12, 0x34, 0x50, 0}},
      {"a row of one pixel", 1, {0x70}, {1, 0x70}},
      {"long runs in pieces of 127 bytes", 300, Bytes(150, 0x66), {254, 0x66, 46, 0x66}},
  };
  for (const auto& test : cases) {
    Bytes expected = test.stream;
    expected.insert(expected.end(), {0, 0, 0, 1});
    EXPECT_EQ(Encode(true, {test.row}, test.width), expected) << test.what;
  }
}

TEST(RleEncoder, EveryRowOf21PixelsCountsExactly21) {
  std::mt19937 random(21);
  std::vector<Bytes> rows;
  for (int y = 0; y < 40; ++y) {
    Bytes row(11);
    // From all different to long runs.
    for (BYTE& pair : row) pair = static_cast<BYTE>(random() % (1 + y % 5) * 0x11);
    row[10] &= 0xF0;
    rows.push_back(row);
  }
  const Bytes stream = Encode(true, rows, 21);
  const std::vector<DWORD> counts = RowPixelCounts(stream, true);
  ASSERT_EQ(counts.size(), rows.size());
  for (size_t y = 0; y < counts.size(); ++y) EXPECT_EQ(counts[y], 21u) << "row " << y;
}

// Rows of one depth and width, each drawn from a palette of `colours`
// values (1: runs only) with runs of up to `longestRun`.
std::vector<Bytes> Rows(std::mt19937& random, DWORD width, bool four, int colours, int longestRun) {
  std::vector<Bytes> rows;
  for (int y = 0; y < 6; ++y) {
    std::vector<BYTE> pixels;
    while (pixels.size() < width) {
      const BYTE value = static_cast<BYTE>(random() % colours * (four ? 1 : 37) % (four ? 16 : 256));
      const int run = 1 + static_cast<int>(random() % longestRun);
      for (int i = 0; i < run && pixels.size() < width; ++i) pixels.push_back(value);
    }
    if (!four) {
      rows.push_back(pixels);
      continue;
    }
    Bytes packed((width + 1) / 2, 0);
    for (DWORD x = 0; x < width; ++x) packed[x / 2] |= static_cast<BYTE>(pixels[x] << (x % 2 ? 0 : 4));
    rows.push_back(packed);
  }
  return rows;
}

TEST(RleEncoder, StreamsDecodeToTheRowsTheyWereMadeFrom) {
  std::mt19937 random(35);
  const struct {
    int colours;
    int longestRun;
  } kinds[] = {{256, 1}, {3, 3}, {4, 9}, {2, 40}, {1, 1}, {16, 300}};
  for (const bool four : {false, true}) {
    for (DWORD width = 1; width <= 41; ++width) {
      for (const auto& kind : kinds) {
        const std::vector<Bytes> rows = Rows(random, width, four, kind.colours, kind.longestRun);
        const Bytes stream = Encode(four, rows, width);
        const std::vector<DWORD> counts = RowPixelCounts(stream, four);
        ASSERT_EQ(counts.size(), rows.size());
        for (DWORD count : counts) ASSERT_EQ(count, width) << "width " << width << (four ? " RLE4" : " RLE8");

        platform::DibFormat format;
        format.width = static_cast<LONG>(width);
        format.height = static_cast<LONG>(rows.size());
        format.bitsPerPixel = four ? 4 : 8;
        format.compression = four ? BI_RLE4 : BI_RLE8;
        format.imageSize = static_cast<DWORD>(stream.size());
        for (DWORD i = 0; i < (four ? 16u : 256u); ++i) format.colours.push_back(i);
        platform::DibPixels decoded;
        ASSERT_TRUE(platform::DecodeDib(format, stream.data(), 0, &decoded));
        for (size_t y = 0; y < rows.size(); ++y) {
          const Bytes& row = rows[rows.size() - 1 - y];  // decoded rows are top-down
          for (DWORD x = 0; x < width; ++x) {
            const DWORD pixel = four ? (row[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F : row[x];
            const size_t at = y * width + x;
            ASSERT_TRUE(decoded.defined[at]) << "width " << width << " x " << x << " y " << y;
            ASSERT_EQ(decoded.pixels[at], pixel) << "width " << width << " x " << x << " y " << y;
          }
        }
      }
    }
  }
}

TEST(RleEncoder, ARefusingOutputStopsTheEncodingAndBadGeometryWritesNothing) {
  const Bytes bits(16 * 4, 7);
  MemoryOutput refusing;
  refusing.refuse = true;
  EXPECT_FALSE(EncodeRle8(bits.data(), 64, 16, 16, refusing));
  MemoryOutput out;
  EXPECT_FALSE(EncodeRle8(bits.data(), 64, 20, 16, out)) << "rows longer than the stride";
  EXPECT_FALSE(EncodeRle4(bits.data(), 64, 0, 16, out)) << "no pixels";
  EXPECT_TRUE(out.bytes.empty());
}

}  // namespace
