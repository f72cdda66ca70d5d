/*
 * Formats printf-style text into a local CFormatString and passes the result to TextOut, the
 * format coming from the caller or from a string resource. The resource route reads
 * ProductInfo.ResourceInstance, so the product record must be filled first.
 */
#include "support/base/CFormatString.h"

#include "platform/gdi/text_out.h"
#include "platform/user/resources.h"
#include "support/base/ProductInfo.h"

namespace {

// A resource format holds at most this many characters.
constexpr int kFormatSize = 1024;

BOOL Draw(HDC dc, int x, int y, const CFormatString& formatted) {
  return TextOut(dc, x, y, formatted.text, formatted.text.GetLength());
}

}  // namespace

void CFormatString::FormatV(LPCTSTR format, va_list arguments) { text.FormatV(format, arguments); }

void CFormatString::FormatIdV(StringId id, va_list arguments) {
  TCHAR format[kFormatSize];
  // LoadString returns 0 when the string is missing. Emptying the text then keeps a reused object
  // from showing its earlier content, and Draw passes a length of 0.
  if (LoadString(ProductInfo.ResourceInstance, id.Value(), format, kFormatSize) <= 0) {
    text.Empty();
    return;
  }
  text.FormatV(format, arguments);
}

BOOL TextOutFmt(HDC dc, int x, int y, LPCTSTR format, ...) {
  CFormatString formatted;
  va_list arguments;
  va_start(arguments, format);
  formatted.FormatV(format, arguments);
  va_end(arguments);
  return Draw(dc, x, y, formatted);
}

BOOL TextOutFmtId(HDC dc, int x, int y, StringId id, ...) {
  CFormatString formatted;
  va_list arguments;
  va_start(arguments, id);
  formatted.FormatIdV(id, arguments);
  va_end(arguments);
  return Draw(dc, x, y, formatted);
}
