// A window on a real X server (ctest starts this test on an Xvfb of its own): a
// screenshot of the desktop taken with xwd shows the window exactly as
// WriteWindowPng pictures it.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/user/controls.h"
#include "platform/user/display.h"
#include "platform/user/message_queue.h"
#include "platform/user/painting.h"
#include "tests/platform/user/window_fixture.h"

namespace vqxtest {
namespace {

// Pixels as 0x00RRGGBB, rows from the top.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<DWORD> pixels;
  // Rows lie one after another, so with a width of 260 the pixel (3, 2) is entry 2 * 260 + 3 =
  // 523. Nothing checks the range; callers must keep x below width and y below height.
  DWORD At(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x]; }
};

// The most significant byte comes first: 00 00 01 04 gives 260. Widening each byte to DWORD before
// the shift keeps a byte of 0x80 or more out of the sign bit of an int.
DWORD BigEndian(const unsigned char* p) {
  return (DWORD{p[0]} << 24) | (DWORD{p[1]} << 16) | (DWORD{p[2]} << 8) | DWORD{p[3]};
}

// Counts the zero bits below the lowest set bit: 0x00FF0000 gives 16 and 0x000000FF gives 0. An
// empty mask also gives 0; without the test for it the loop would not end.
int Shift(DWORD mask) {
  int shift = 0;
  while (mask && !(mask & 1)) mask >>= 1, ++shift;
  return shift;
}

// An xwd dump of true-colour pixels of 3 or 4 bytes; the reason in *why
// when it is something else.
bool ReadXwd(const std::string& path, Picture* picture, std::string* why) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // The last header field read below is number 19, which ends at byte 80, so this size covers all
  // of them.
  if (bytes.size() < 100) return *why = "no xwd header", false;
  auto field = [&](int index) { return BigEndian(&bytes[static_cast<size_t>(index) * 4]); };
  const DWORD headerSize = field(0);
  const DWORD width = field(4);
  const DWORD height = field(5);
  const DWORD byteOrder = field(7);
  const DWORD bitsPerPixel = field(11);
  const DWORD bytesPerLine = field(12);
  const DWORD red = field(14);
  const DWORD green = field(15);
  const DWORD blue = field(16);
  const DWORD colours = field(19);
  const DWORD pixelBytes = bitsPerPixel / 8;
  // A row may be longer than its pixels, because of padding, but not shorter, or the last pixels
  // of a row would be read from the next one.
  if (field(1) != 7 || field(2) != 2 || (bitsPerPixel != 24 && bitsPerPixel != 32) ||
      bytesPerLine < width * pixelBytes) {
    return *why = "not a true-colour ZPixmap", false;
  }
  // The pixels follow the header and a colour table of 12 bytes an entry: a header of 104 bytes
  // with 256 colours puts the first pixel at 104 + 3072 = 3176.
  const size_t data = headerSize + static_cast<size_t>(colours) * 12;
  if (bytes.size() < data + static_cast<size_t>(bytesPerLine) * height) return *why = "xwd dump cut short", false;
  picture->width = static_cast<int>(width);
  picture->height = static_cast<int>(height);
  picture->pixels.resize(static_cast<size_t>(width) * height);
  for (DWORD y = 0; y < height; ++y) {
    for (DWORD x = 0; x < width; ++x) {
      const unsigned char* p =
          &bytes[data + static_cast<size_t>(y) * bytesPerLine + static_cast<size_t>(x) * pixelBytes];
      DWORD v = 0;
      for (DWORD i = 0; i < pixelBytes; ++i) {
        // With byte order 0 the first byte is the lowest, so 33 22 11 00 becomes 0x00112233.
        // Otherwise the first byte is the highest, and three bytes are shifted by 16, 8 and 0.
        v |= byteOrder == 0 ? DWORD{p[i]} << (8 * i) : DWORD{p[i]} << (8 * (pixelBytes - 1 - i));
      }
      // The masks say where the server keeps each colour. Moving each one down to bit 0 and
      // packing them again gives the layout ReadPng produces, so pixels compare with a plain !=.
      // Each mask is taken to be eight bits wide; narrower colours are not scaled up.
      picture->pixels[static_cast<size_t>(y) * width + x] =
          (((v & red) >> Shift(red)) << 16) | (((v & green) >> Shift(green)) << 8) | ((v & blue) >> Shift(blue));
    }
  }
  return true;
}

// The size is set before the pixels are decoded, so after a false result the picture may hold a
// size with unusable pixels.
bool ReadPng(const std::string& path, Picture* picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // Blue, green, red, alpha in memory reads as 0xAARRGGBB in a little-endian DWORD. The alpha byte
  // is masked off below, because the screenshot has none to compare with.
  image.format = PNG_FORMAT_BGRA;
  picture->width = static_cast<int>(image.width);
  picture->height = static_cast<int>(image.height);
  picture->pixels.assign(static_cast<size_t>(image.width) * image.height, 0);
  if (!png_image_finish_read(&image, nullptr, picture->pixels.data(), 0, nullptr)) return false;
  for (DWORD& p : picture->pixels) p &= 0xFFFFFF;
  return true;
}

class XvfbDesktopTest : public WindowTest {
 protected:
  // Runs before the suite's first fixture object is made, so both variables are in place before
  // the test first touches the display. The final 1 replaces values already in the environment.
  static void SetUpTestSuite() {
    setenv("VQX_DISPLAY", "sdl", 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
  }
};

TEST_F(XvfbDesktopTest, TheDesktopShowsTheWindowAsItsPicture) {
  // A desktop with a window manager would place and frame the window its
  // own way: only the X server that ctest starts is known to leave it be.
  if (!std::getenv("VQX_UNDER_XVFB") || !std::getenv("DISPLAY")) {
    GTEST_SKIP() << "runs only on an X server of its own (ctest's XvfbDesktopTest.UnderXvfb)";
  }
  if (std::system("command -v xwd >/dev/null 2>&1") != 0) GTEST_SKIP() << "xwd is not installed (x11-apps)";
  ASSERT_TRUE(platform::DisplayActive());
  const HWND top = CreateWindowExW(0, u"static", u"On the desktop", WS_OVERLAPPEDWINDOW, 60, 50, 260, 150, nullptr,
                                   nullptr, Module(), nullptr);
  CreateWindowExW(0, u"button", u"Push me", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 20, 20, 100, 28, top, nullptr,
                  Module(), nullptr);
  CreateWindowExW(0, u"button", u"Tick", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 20, 60, 100, 20, top, nullptr,
                  Module(), nullptr);
  ShowWindow(top, SW_SHOW);
  // The result is ignored because the directory may exist from an earlier run; if it cannot be
  // used, writing the PNG below fails the test.
  mkdir(VQX_TEST_PICTURES, 0755);
  const std::string png = std::string(VQX_TEST_PICTURES) + "/desktop_window.png";
  ASSERT_TRUE(platform::WriteWindowPng(top, png.c_str()));
  Picture expected;
  ASSERT_TRUE(ReadPng(png, &expected));
  RECT rect;
  GetWindowRect(top, &rect);

  // The X server shows the window once it is mapped and drawn: look again
  // for a while.
  const std::string dump = std::string(VQX_TEST_PICTURES) + "/desktop_screen.xwd";
  // -1 stands for "not compared yet", so it cannot pass for a match. The loop ends at the first
  // screenshot without a difference, or after 40 tries, which sleep for at least two seconds in
  // total.
  int differing = -1;
  for (int attempt = 0; attempt < 40 && differing != 0; ++attempt) {
    // Messages still waiting, paint requests among them, are handled on each try before the next
    // screenshot.
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    platform::DisplayWindowId(top);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // -root dumps the whole screen without asking for a click on a window. Each try overwrites the
    // previous dump.
    ASSERT_EQ(std::system(("xwd -root -silent -out " + dump).c_str()), 0);
    Picture screen;
    std::string why;
    ASSERT_TRUE(ReadXwd(dump, &screen, &why)) << why;
    // Right and bottom are exclusive edges, so a screen exactly that large still holds the
    // window's last column and row. Picture::At relies on this, as it checks nothing itself.
    ASSERT_GE(screen.width, rect.right);
    ASSERT_GE(screen.height, rect.bottom);
    differing = 0;
    for (int y = 0; y < expected.height; ++y) {
      for (int x = 0; x < expected.width; ++x) {
        // Each unequal pixel adds one. With the window at (60, 50), its picture's pixel (0, 0) is
        // compared with the screen's pixel (60, 50).
        differing += screen.At(rect.left + x, rect.top + y) != expected.At(x, y);
      }
    }
  }
  EXPECT_EQ(differing, 0) << "pixels that differ between the screenshot and " << png;
}

}  // namespace
}  // namespace vqxtest
