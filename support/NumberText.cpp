// Number texts of the PDF writer and of file sizes.
#include "support/NumberText.h"

#include <cmath>
#include <cstdarg>
#include <memory>
#include <new>

#include "platform/base/format.h"
#include "platform/base/tstring.h"
#include "support/BoundedText.h"
#include "support/ResourceStrings.h"

namespace {

constexpr UINT kKilobytesId = 10075;
constexpr UINT kMegabytesId = 10076;

// The C library's floating-point formatting, in the "C" locale whatever
// the process's locale is, so the point is always '.'.
int FormatFloat(TCHAR* out, size_t size, const TCHAR* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int length = platform::FormatV(out, size, format, arguments, true);
  va_end(arguments);
  return length;
}

// Only a text with a point is cut, so "100" keeps its zeros; "1.500000" becomes "1.5" and
// "2.000000" becomes "2".
void CutTrailingZeros(LPTSTR text) {
  if (!_tcschr(text, TEXT('.'))) return;
  size_t length = _tcslen(text);
  while (length > 0 && text[length - 1] == TEXT('0')) text[--length] = 0;
  if (length > 0 && text[length - 1] == TEXT('.')) text[--length] = 0;
}

}  // namespace

// Returns `out` in every case; it holds an empty text when the number does not fit or memory runs
// out, never a cut number. Infinities and NaN are written as 0.
LPTSTR FormatPdfNumberPrecision(double value, int precision, LPTSTR out, int size) {
  if (!out || size < 1) return out;
  out[0] = 0;
  if (!std::isfinite(value)) value = 0;
  if (precision < 1) precision = 1;
  TCHAR local[64];
  std::unique_ptr<TCHAR[]> large;
  LPTSTR text = local;
  const int length = FormatFloat(local, 64, TEXT("%.*f"), precision, value);
  if (length < 0) return out;
  // The returned length leaves out the NUL, so 64 is already too long. A value near 1e300 has some
  // 300 digits and is formatted again on the heap.
  if (length >= 64) {
    large.reset(new (std::nothrow) TCHAR[length + 1]);
    if (!large) return out;
    text = large.get();
    FormatFloat(text, length + 1, TEXT("%.*f"), precision, value);
  }
  CutTrailingZeros(text);
  // Tested after the zeros are cut, so only the final text and its NUL must fit: "0.5" needs a
  // size of 4.
  if (_tcslen(text) < static_cast<size_t>(size)) _tcscpy(out, text);
  return out;
}

LPTSTR FormatPdfNumber(double value, LPTSTR out, int size) { return FormatPdfNumberPrecision(value, 6, out, size); }

LPTSTR FormatByteSize(DWORD bytes, LPTSTR out, int size) {
  // 64-bit, so that a count near 4 GB does not wrap round to a few KB.
  ULONGLONG k = bytes;
  if (bytes != 0) {
    // Rounds to the nearest thousand, not 1024: 1499 gives 1 and 1500 gives 2. Sizes from 1 to 499
    // would give 0 and are raised to 1.
    k = (static_cast<ULONGLONG>(bytes) + 500) / 1000;
    if (k < 2) k = 1;
  }
  TCHAR number[32];
  if (k >= 1000) {
    // The tenths are truncated: 1,250,000 bytes give k = 1250 and the text "1.2".
    wsprintf(number, TEXT("%u.%u"), static_cast<UINT>(k / 1000), static_cast<UINT>((k % 1000) / 100));
    return LoadStringArgs(out, size, kMegabytesId, {number});
  }
  wsprintf(number, TEXT("%u"), static_cast<UINT>(k));
  return LoadStringArgs(out, size, kKilobytesId, {number});
}

CString FormatByteSizeString(DWORD bytes) {
  TCHAR text[kByteSizeTextSize];
  return CString(FormatByteSize(bytes, text, kByteSizeTextSize));
}
