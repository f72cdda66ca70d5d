// printf-style text output on a device context. The formats are the
// program's own (literals and resource strings of the product's library),
// never text from outside.
#pragma once

#include <cstdarg>

#include "platform/base/types.h"
#include "platform/mfc/cstring.h"
#include "resources/StringId.h"

class CFormatString {
 public:
  virtual ~CFormatString() = default;

  // The text becomes the formatted text.
  void FormatV(LPCTSTR format, va_list arguments);
  // The same with resource string `id` of the resource library as the
  // format (empty when the library lacks it).
  void FormatIdV(StringId id, va_list arguments);

  CString text;
};

// Formats and draws the text at (x, y) with TextOut; TextOut's result.
[[nodiscard]] BOOL TextOutFmt(HDC dc, int x, int y, LPCTSTR format, ...);
[[nodiscard]] BOOL TextOutFmtId(HDC dc, int x, int y, StringId id, ...);
