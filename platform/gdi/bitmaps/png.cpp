// PNG pictures of surfaces through libpng.
#include "platform/gdi/png.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include "platform/base/error.h"
#include "platform/gdi/dc/device_context.h"

namespace platform {
namespace {

// Saves a bitmap's or a DC's surface as an 8-bit RGB PNG through libpng. The two exported
// functions look up the handle and pass the surface to WriteSurfacePng, which converts and writes
// one row at a time through a single reused buffer. A file that fails part way is closed but stays
// on disk.
BOOL WriteSurfacePng(const Surface& surface, const char* hostPath) {
  if (hostPath == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  FILE* file = std::fopen(hostPath, "wb");
  if (file == nullptr) return Fail(ERROR_PATH_NOT_FOUND);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  std::vector<png_byte> row(static_cast<size_t>(surface.Width()) * 3);
  // libpng reports errors by jumping back here, so later failures share this cleanup. `row` is
  // built before the jump point, so no jump skips its destructor.
  if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    std::fclose(file);
    return Fail(ERROR_WRITE_FAULT);
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(surface.Width()), static_cast<png_uint_32>(surface.Height()), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (LONG y = 0; y < surface.Height(); ++y) {
    for (LONG x = 0; x < surface.Width(); ++x) {
      DWORD v = surface.Get(x, y);
      // A 1-bit surface yields an index, not a colour.
      if (surface.BitsPerPixel() == 1) v = PixelOfColor(surface.palette[v & 1]);
      row[3 * x] = static_cast<png_byte>(v >> 16);
      row[3 * x + 1] = static_cast<png_byte>(v >> 8);
      row[3 * x + 2] = static_cast<png_byte>(v);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes may reach the disk only on closing, so a failure here also counts as a failed
  // write.
  if (std::fclose(file) != 0) return Fail(ERROR_WRITE_FAULT);
  return TRUE;
}

}  // namespace
}  // namespace platform

BOOL WriteBitmapPng(HBITMAP bitmap, const char* hostPath) {
  auto object = platform::LookupBitmap(bitmap);
  if (!object) return FALSE;
  return platform::WriteSurfacePng(*object->surface, hostPath);
}

BOOL WriteDcPng(HDC hdc, const char* hostPath) {
  auto dc = platform::LookupDc(hdc);
  if (!dc) return FALSE;
  platform::Surface* surface = dc->Target();
  if (surface == nullptr) return platform::Fail(ERROR_INVALID_HANDLE);
  return platform::WriteSurfacePng(*surface, hostPath);
}
