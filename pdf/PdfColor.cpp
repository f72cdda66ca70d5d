// Colour operands of the PDF writer.
#include "pdf/PdfColor.h"

#include <cstring>

#include "support/NumberText.h"

// Writes a COLORREF as red, green and blue numbers separated by spaces, each channel scaled to
// 0..1 with up to three decimals.
LPSTR FormatPdfColorComponent(BYTE value, LPSTR out) {
  if (value == 0 || value == 255) {
    std::strcpy(out, value ? "1" : "0");
    return out;
  }
  // Of two equally exact texts the shorter keeps the content stream small.
  char by255[kPdfNumberTextSize];
  char by256[kPdfNumberTextSize];
  FormatPdfNumberPrecision(value / 255.0, 3, by255, kPdfNumberTextSize);
  FormatPdfNumberPrecision(value / 256.0, 3, by256, kPdfNumberTextSize);
  // 128 / 256 is exactly 0.5, while 128 / 255 = 0.50196 needs three decimals; a tie keeps the
  // division by 255.
  const char* shorter = std::strlen(by256) < std::strlen(by255) ? by256 : by255;
  std::strncpy(out, shorter, kPdfColorComponentSize - 1);
  // strncpy writes no terminator when the text fills the space.
  out[kPdfColorComponentSize - 1] = 0;
  return out;
}

LPSTR FormatPdfColor(COLORREF color, LPSTR out) {
  char part[kPdfColorComponentSize];
  out[0] = 0;
  std::strcat(out, FormatPdfColorComponent(GetRValue(color), part));
  std::strcat(out, " ");
  std::strcat(out, FormatPdfColorComponent(GetGValue(color), part));
  std::strcat(out, " ");
  std::strcat(out, FormatPdfColorComponent(GetBValue(color), part));
  return out;
}
