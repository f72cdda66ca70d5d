// A small drawing surface for the GDI tests: a memory DC holding a 32-bit
// DIB section (or a 1-bit bitmap), filled white, whose pixels the tests
// read as text rows, and which writes its picture into the build folder.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/base/types.h"
#include "platform/gdi/bitmaps.h"

namespace vqxtest {

class Canvas {
 public:
  // `bitsPerPixel` 32 (a DIB section) or 1 (a monochrome bitmap).
  Canvas(int width, int height, int bitsPerPixel = 32);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  HDC dc() const { return dc_; }
  HBITMAP bitmap() const { return bitmap_; }
  int width() const { return width_; }
  int height() const { return height_; }
  COLORREF Pixel(int x, int y) const;
  void Fill(COLORREF colour);
  // The pixels as rows of characters: `legend` names colours; any other
  // colour is '?'.
  std::vector<std::string> Rows(const std::map<COLORREF, char>& legend) const;
  // Writes <build>/test-pictures/<name>.png.
  void Picture(const std::string& name) const;

 private:
  int width_, height_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

// Black '#', white '.'.
extern const std::map<COLORREF, char> kBlackWhite;

}  // namespace vqxtest
