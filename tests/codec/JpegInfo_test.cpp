// GetJpegInfo over streams that libjpeg encoded, inside files with bytes
// before and after them, and over streams that are cut, empty or no JPEG.
#include "codec/JpegInfo.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/files.h"
#include "testing/JpegBuilder.h"
#include "tests/codec/jpeg_file_fixture.h"

namespace {

using vqxtest::EncodeJpeg;
using vqxtest::JpegKind;

using JpegInfoTest = vqxtest::JpegFileTest;

unsigned Pattern(int x, int y) { return static_cast<unsigned>((x * 7) << 16 | (y * 5) << 8 | (x + y)); }

TEST_F(JpegInfoTest, SizeAndDepthFromTheHeaderAndThePositionKept) {
  const std::string grey = EncodeJpeg(33, 17, JpegKind::Grey, Pattern);
  const std::string colour = EncodeJpeg(40, 9, JpegKind::Colour, Pattern);
  const std::string cmyk = EncodeJpeg(8, 8, JpegKind::Cmyk, Pattern);
  ASSERT_FALSE(grey.empty());
  ASSERT_FALSE(colour.empty());
  ASSERT_FALSE(cmyk.empty());
  const std::string before(100, 'x'), after(5000, '\xFF');
  const struct {
    const char* name;
    std::string file;
    LONG at;
    DWORD limit;
    int result;
    int width, height;
    WORD bits;
  } cases[] = {
      {"grey", grey, 0, static_cast<DWORD>(grey.size()), 1, 33, 17, 8},
      {"colour between records", before + colour + after, 100, static_cast<DWORD>(colour.size()), 1, 40, 9, 24},
      // The renderer's limit reaches past the stream; the header is read
      // all the same.
      {"limit past the stream", before + colour + after, 100, static_cast<DWORD>(colour.size()) + 17, 1, 40, 9, 24},
      {"no limit: up to the file's size", colour, 0, 0, 1, 40, 9, 24},
      {"cmyk has no depth", cmyk, 0, static_cast<DWORD>(cmyk.size()), 1, 8, 8, 0},
      {"cut inside the header", grey, 0, 60, 0, 0, 0, 0},
      {"no jpeg", before + after, 0, 1000, 0, 0, 0, 0},
      {"nothing to read", colour, static_cast<LONG>(colour.size()), 100, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    HANDLE file = OpenAt(c.file, c.at);
    int size[2] = {-1, -1};
    WORD bits = 99;
    EXPECT_EQ(GetJpegInfo(file, c.limit, size, &bits), c.result) << c.name;
    EXPECT_EQ(size[0], c.width) << c.name;
    EXPECT_EQ(size[1], c.height) << c.name;
    EXPECT_EQ(bits, c.bits) << c.name;
    // The stream is read again from where it starts, whatever happened.
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), static_cast<DWORD>(c.at)) << c.name;
    EXPECT_TRUE(CloseHandle(file));
  }
}

}  // namespace
