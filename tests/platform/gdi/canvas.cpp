// The tests' drawing surface.
#include "tests/platform/gdi/canvas.h"

#include <sys/stat.h>

#include "platform/gdi/dc.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/png.h"
#include "platform/gdi/regions.h"

namespace vqxtest {

// Draws into a bitmap held by a memory DC and reads the result back as colours, text rows or a
// PNG. Reading text goes one pixel at a time through Pixel, which lifts the clip for the moment of
// the read. Everything shares the one DC, so whatever state a test leaves in it also governs later
// fills.
const std::map<COLORREF, char> kBlackWhite = {{0x000000, '#'}, {0xFFFFFF, '.'}};

Canvas::Canvas(int width, int height, int bitsPerPixel) : width_(width), height_(height) {
  dc_ = CreateCompatibleDC(nullptr);
  if (bitsPerPixel == 32) {
    BITMAPINFO info{};
    // The negative height makes the DIB top-down, with row 0 at the top.
    info.bmiHeader = BITMAPINFOHEADER{40, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  } else {
    bitmap_ = CreateBitmap(width, height, 1, 1, nullptr);
  }
  old_ = SelectObject(dc_, bitmap_);
  Fill(0xFFFFFF);
}

Canvas::~Canvas() {
  // A bitmap cannot be deleted while selected, so the old one goes back first.
  SelectObject(dc_, old_);
  DeleteObject(bitmap_);
  DeleteDC(dc_);
}

COLORREF Canvas::Pixel(int x, int y) const {
  // GetPixel sees only what the clip lets through; the tests see all.
  SaveDC(dc_);
  SelectClipRgn(dc_, nullptr);
  const COLORREF colour = GetPixel(dc_, x, y);
  RestoreDC(dc_, -1);
  return colour;
}

void Canvas::Fill(COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  // The clip still applies here: under one, only the part inside is painted.
  RECT all{0, 0, width_, height_};
  FillRect(dc_, &all, brush);
  DeleteObject(brush);
}

std::vector<std::string> Canvas::Rows(const std::map<COLORREF, char>& legend) const {
  std::vector<std::string> rows;
  for (int y = 0; y < height_; ++y) {
    std::string row;
    for (int x = 0; x < width_; ++x) {
      auto found = legend.find(Pixel(x, y));
      row.push_back(found == legend.end() ? '?' : found->second);
    }
    rows.push_back(row);
  }
  return rows;
}

void Canvas::Picture(const std::string& name) const {
  const std::string folder = VQX_TEST_PICTURES;
  // Fails harmlessly when the folder already exists.
  mkdir(folder.c_str(), 0755);
  (void)WriteDcPng(dc_, (folder + "/" + name + ".png").c_str());
}

}  // namespace vqxtest
