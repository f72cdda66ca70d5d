// GetTextExtentPoint32 over the font's character widths.
#include "platform/gdi/text_extent.h"

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/gdi/text_metrics.h"

namespace {

// Measures a string by adding up the width of each character, and takes the height from the font's
// text metrics. The A and W functions share this one template, which picks the matching GDI calls
// by character size. On failure *size is left unwritten.
template <typename Char, typename Metrics>
BOOL Extent(HDC hdc, const Char* text, int count, LPSIZE size) {
  if (!size || count < 0 || (count > 0 && !text)) return platform::Fail(ERROR_INVALID_PARAMETER);
  Metrics metrics;
  BOOL ok;
  if constexpr (sizeof(Char) == 1) {
    ok = GetTextMetricsA(hdc, &metrics);
  } else {
    ok = GetTextMetricsW(hdc, &metrics);
  }
  if (!ok) return FALSE;
  LONG width = 0;
  for (int i = 0; i < count; ++i) {
    // Made unsigned first, or a char of 0xE9 would widen to 0xFFFFFFE9.
    UINT code = static_cast<std::make_unsigned_t<Char>>(text[i]);
    int advance = 0;
    if constexpr (sizeof(Char) == 1) {
      // A lead byte at the very end has no partner and is measured alone. Otherwise 0x82 and 0xA0
      // become the one code 0x82A0.
      if (i + 1 < count && IsDBCSLeadByte(static_cast<BYTE>(code))) {
        code = code * 256 + static_cast<BYTE>(text[++i]);
      }
      ok = GetCharWidthA(hdc, code, code, &advance);
    } else {
      ok = GetCharWidthW(hdc, code, code, &advance);
    }
    if (!ok) return FALSE;
    width += advance;
  }
  // No text has no height either.
  *size = SIZE{width, count > 0 ? metrics.tmHeight : 0};
  return TRUE;
}

}  // namespace

BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int count, LPSIZE size) {
  return Extent<char, TEXTMETRICA>(hdc, text, count, size);
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, LPSIZE size) {
  return Extent<WCHAR, TEXTMETRICW>(hdc, text, count, size);
}
