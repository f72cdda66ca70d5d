// Colour operands of the PDF writer.
#include "pdf/writer/PdfColor.h"

#include <algorithm>
#include <cstring>

#include "support/base/text/NumberText.h"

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
  const size_t length255 = std::strlen(by255), length256 = std::strlen(by256);
  const char* shorter = length256 < length255 ? by256 : by255;
  // Three decimals of a value below 1: at most "0.996".
  const size_t length = std::min(std::min(length255, length256), static_cast<size_t>(kPdfColorComponentSize - 1));
  std::memcpy(out, shorter, length);
  out[length] = 0;
  return out;
}

namespace {

// Every page writes colours over and over: their 256 texts are made once.
struct ComponentTexts {
  char text[256][kPdfColorComponentSize];
  BYTE length[256];
  ComponentTexts() {
    for (int value = 0; value < 256; ++value) {
      FormatPdfColorComponent(static_cast<BYTE>(value), text[value]);
      length[value] = static_cast<BYTE>(std::strlen(text[value]));
    }
  }
};

}  // namespace

LPSTR FormatPdfColor(COLORREF color, LPSTR out) {
  static const ComponentTexts components;
  char* end = out;
  for (BYTE value : {GetRValue(color), GetGValue(color), GetBValue(color)}) {
    if (end != out) *end++ = ' ';
    std::memcpy(end, components.text[value], components.length[value]);
    end += components.length[value];
  }
  *end = 0;
  return out;
}
