// LinkStyle: the look of the links the PDF writer makes from web and mail
// addresses in the text, as the links page sets it; copied as a whole
// (five 32-bit values, in this order) from the page to the conversion and
// the writer.
#pragma once

#include <cstdint>

#include "platform/base/types.h"

struct LinkStyle {
  // 0 no border, 1 underline, 2 rectangle.
  int32_t LinkBorder;
  // 0, 1 or 2: the border or underline is this plus one thick.
  int32_t LinkBorderSize;
  // 0 solid, 1 dotted.
  int32_t LinkBorderStyle;
  // 0: links keep the text's colour; 1: they are drawn in LinkColor.
  int32_t SetLinkColor;
  // 0x00BBGGRR.
  COLORREF LinkColor;
};
static_assert(sizeof(LinkStyle) == 20, "five 32-bit values");
