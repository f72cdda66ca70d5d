/*
 * Decodes a PNG file with libpng's simplified interface into packed RGB bytes, looks pixels up in
 * them and names the picture files. The lookup relies on the width, height and bytes that one
 * successful read has stored together.
 */
#include "tests/support/png_pixels.h"

#include <png.h>
#include <sys/stat.h>

namespace vqxtest {

COLORREF PngPixels::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFFFF;
  // In a picture 10 pixels wide, pixel (2, 1) starts at byte (10 + 2) * 3 = 36.
  const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
  return RGB(rgb[at], rgb[at + 1], rgb[at + 2]);
}

bool ReadPngPixels(const std::string& path, PngPixels* pixels) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // Set before PNG_IMAGE_SIZE, which depends on the format.
  image.format = PNG_FORMAT_RGB;
  pixels->width = static_cast<int>(image.width);
  pixels->height = static_cast<int>(image.height);
  pixels->rgb.assign(PNG_IMAGE_SIZE(image), 0);
  // By now the size and zeroed bytes are stored, so after a failure the result alone tells.
  if (!png_image_finish_read(&image, nullptr, pixels->rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  return true;
}

std::string TestPicturePath(const std::string& name) {
  const std::string folder = VQX_TEST_PICTURES;
  mkdir(folder.c_str(), 0755);
#ifdef UNICODE
  return folder + "/" + name + "_w.png";
#else
  return folder + "/" + name + "_a.png";
#endif
}

}  // namespace vqxtest
