/*
 * Checks InvertMonoDib on packed DIBs, where a 40-byte header, the palette and the pixel rows
 * follow each other in one buffer. PackedDib builds that buffer byte by byte, and the tests
 * compare it after the call. A valid bitmap has its bits and palette changed in place, while an
 * input that is refused must come back unchanged.
 */
#include "support/gdi/BitmapTools.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

void Put32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A packed DIB of `bits` bits per pixel with the palette and bits given.
std::vector<uint8_t> PackedDib(int32_t width, int32_t height, uint16_t bits, const std::vector<uint8_t>& palette,
                               const std::vector<uint8_t>& data, uint32_t compression = 0) {
  std::vector<uint8_t> dib;
  Put32(dib, 40);
  Put32(dib, static_cast<uint32_t>(width));
  Put32(dib, static_cast<uint32_t>(height));
  dib.push_back(1);
  dib.push_back(0);
  dib.push_back(static_cast<uint8_t>(bits));
  dib.push_back(static_cast<uint8_t>(bits >> 8));
  Put32(dib, compression);
  // The stored image size is that of the data given, even where it does not match the dimensions.
  Put32(dib, static_cast<uint32_t>(data.size()));
  // The two resolutions and the two colour counts stay zero; a zero colour count means the full
  // palette for the bit depth, 2 entries at 1 bit.
  for (int i = 0; i < 4; ++i) Put32(dib, 0);
  dib.insert(dib.end(), palette.begin(), palette.end());
  dib.insert(dib.end(), data.begin(), data.end());
  return dib;
}

// Black and white entries as RGBQUADs (blue, green, red, reserved).
const std::vector<uint8_t> kWhiteThenRed = {0xFF, 0xFF, 0xFF, 0, 0x00, 0x00, 0xFF, 0};

TEST(BitmapTools, InvertMonoDibFlipsTheBitsAndSwapsThePalette) {
  // 9 x 2: two rows of 4 bytes (the stride of 9 bits).
  const std::vector<uint8_t> bits = {0x0F, 0x80, 0x00, 0x00, 0xAA, 0x55, 0x00, 0xFF};
  std::vector<uint8_t> dib = PackedDib(9, 2, 1, kWhiteThenRed, bits);
  dib.push_back(0x12);  // beyond the bitmap: untouched
  ASSERT_TRUE(InvertMonoDib(dib.data(), static_cast<DWORD>(dib.size())));
  // The two RGBQUADs fill bytes 40 to 47, so the rows start at byte 48.
  const std::vector<uint8_t> palette(dib.begin() + 40, dib.begin() + 48);
  EXPECT_EQ(palette, (std::vector<uint8_t>{0x00, 0x00, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0}));
  const std::vector<uint8_t> inverted(dib.begin() + 48, dib.begin() + 56);
  // Whole rows are flipped, padding included: the 0x00 after the 9th pixel's byte becomes 0xFF.
  // With the palette swapped as well, each pixel keeps its colour.
  EXPECT_EQ(inverted, (std::vector<uint8_t>{0xF0, 0x7F, 0xFF, 0xFF, 0x55, 0xAA, 0xFF, 0x00}));
  EXPECT_EQ(dib.back(), 0x12);
  // Flipping and swapping each undo themselves, so a second call has to restore every byte.
  ASSERT_TRUE(InvertMonoDib(dib.data(), static_cast<DWORD>(dib.size())));
  EXPECT_EQ(dib, [&] {
    auto again = PackedDib(9, 2, 1, kWhiteThenRed, bits);
    again.push_back(0x12);
    return again;
  }()) << "twice is the original";
}

TEST(BitmapTools, InvertMonoDibTouchesNothingItCannotTrust) {
  // Eight bytes are exactly two rows of 9 pixels at 1 bit, so the cases fail for the reason they
  // name and not for lack of data.
  const std::vector<uint8_t> bits(8, 0x3C);
  const struct {
    const char* what;
    std::vector<uint8_t> dib;
    size_t cut;  // bytes taken off the end for the size passed
  } cases[] = {
      {"4 bits per pixel", PackedDib(9, 2, 4, kWhiteThenRed, bits), 0},
      {"run-length compressed", PackedDib(9, 2, 1, kWhiteThenRed, bits, 1), 0},
      {"no width", PackedDib(0, 2, 1, kWhiteThenRed, bits), 0},
      {"bits cut short", PackedDib(9, 2, 1, kWhiteThenRed, bits), 1},
      {"header only", PackedDib(9, 2, 1, {}, {}), 0},
      {"a longer header",
       [&] {
         auto dib = PackedDib(9, 2, 1, kWhiteThenRed, bits);
         dib[0] = 108;  // a version 4 header: the palette is not at byte 40
         // Grows the header from 40 to the 108 bytes it now claims, moving the palette and bits
         // back by 68.
         dib.insert(dib.begin() + 40, 68, 0);
         return dib;
       }(),
       0},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> dib = c.dib;
    EXPECT_FALSE(InvertMonoDib(dib.data(), static_cast<DWORD>(dib.size() - c.cut))) << c.what;
    // The refusal has to come before the first write, otherwise a half-inverted bitmap would
    // remain.
    EXPECT_EQ(dib, c.dib) << c.what;
  }
  EXPECT_FALSE(InvertMonoDib(nullptr, 100));
}

}  // namespace
