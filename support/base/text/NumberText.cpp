// Number texts of the PDF writer and of file sizes.
#include "support/base/text/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "platform/base/format.h"
#include "platform/base/tstring.h"
#include "resources/vqxr132_ids.h"
#include "support/base/text/BoundedText.h"
#include "support/base/text/ResourceStrings.h"

namespace {

// The length of the text without trailing '0' characters after a point,
// and without the point when nothing follows it.
size_t CutTrailingZeros(const char* text, size_t length) {
  if (!std::memchr(text, '.', length)) return length;
  while (length > 0 && text[length - 1] == '0') --length;
  if (length > 0 && text[length - 1] == '.') --length;
  return length;
}

constexpr unsigned long long PowerOfTen(int exponent) { return exponent == 0 ? 1 : 10 * PowerOfTen(exponent - 1); }

// "%.*f" of a value of moderate size, with its trailing zeros already cut,
// by integer arithmetic: the value times 10^precision, rounded to the
// nearest integer. The product carries at most half a unit in its last
// place of error, so the rounding goes the way exact decimal rounding goes
// whenever the product is further than that from a tie; near a tie (and for
// large values) the answer is false and the exact conversion decides. One
// instance per precision, so that dividing by the power is a multiplication
// (the PDF writer formats every coordinate of every page through here).
template <int kPrecision>
bool FormatFixedFastAt(double value, char* out, size_t* length) {
  constexpr unsigned long long kPower = PowerOfTen(kPrecision);
  // Exact as a double: every power here is below 2^53.
  const double scaled = std::fabs(value) * static_cast<double>(kPower);
  if (!(scaled < 1e15)) return false;
  const double whole = std::floor(scaled);
  const double fraction = scaled - whole;
  if (std::fabs(fraction - 0.5) <= scaled * 0x1p-51 + 0x1p-60) return false;
  const unsigned long long units = static_cast<unsigned long long>(whole) + (fraction > 0.5 ? 1 : 0);
  char* p = out;
  if (std::signbit(value)) *p++ = '-';
  p = std::to_chars(p, p + 24, units / kPower).ptr;
  unsigned long long decimals = units % kPower;
  if (decimals != 0) {
    int digits = kPrecision;
    for (; decimals % 10 == 0; decimals /= 10) --digits;
    *p++ = '.';
    for (int n = digits - 1; n >= 0; --n, decimals /= 10) p[n] = static_cast<char>('0' + decimals % 10);
    p += digits;
  }
  *length = static_cast<size_t>(p - out);
  return true;
}

// At most 27 characters ("-", 15 digits, the point, 9 decimals); false when
// the exact conversion has to decide.
constexpr size_t kFastTextSize = 32;
bool FormatFixedFast(double value, int precision, char* out, size_t* length) {
  switch (precision) {
    case 1:
      return FormatFixedFastAt<1>(value, out, length);
    case 2:
      return FormatFixedFastAt<2>(value, out, length);
    case 3:
      return FormatFixedFastAt<3>(value, out, length);
    case 4:
      return FormatFixedFastAt<4>(value, out, length);
    case 5:
      return FormatFixedFastAt<5>(value, out, length);
    case 6:
      return FormatFixedFastAt<6>(value, out, length);
    case 7:
      return FormatFixedFastAt<7>(value, out, length);
    case 8:
      return FormatFixedFastAt<8>(value, out, length);
    case 9:
      return FormatFixedFastAt<9>(value, out, length);
    default:
      return false;
  }
}

}  // namespace

// std::to_chars gives the digits of "%.*f" exactly, in no locale (the point
// is always '.'), and many times faster than printf: the PDF writer formats
// every coordinate of every page through here.
LPTSTR FormatPdfNumberPrecision(double value, int precision, LPTSTR out, int size) {
  if (!out || size < 1) return out;
  out[0] = 0;
  if (!std::isfinite(value)) value = 0;
  if (precision < 1) precision = 1;
  size_t length = 0;
  // 8-bit text goes straight into the caller's buffer when it has room for
  // any fast text.
  const bool direct = sizeof(TCHAR) == 1 && static_cast<size_t>(size) > kFastTextSize;
  if (direct && FormatFixedFast(value, precision, reinterpret_cast<char*>(out), &length)) {
    out[length] = 0;
    return out;
  }
  char local[64];
  std::unique_ptr<char[]> large;
  char* text = local;
  if (direct || !FormatFixedFast(value, precision, local, &length)) {
    std::to_chars_result result =
        std::to_chars(local, local + sizeof local, value, std::chars_format::fixed, precision);
    if (result.ec != std::errc()) {
      // Up to 309 digits before the point of the largest double.
      const size_t room = static_cast<size_t>(precision) + 320;
      large.reset(new (std::nothrow) char[room]);
      if (!large) return out;
      text = large.get();
      result = std::to_chars(text, text + room, value, std::chars_format::fixed, precision);
      if (result.ec != std::errc()) return out;
    }
    length = CutTrailingZeros(text, static_cast<size_t>(result.ptr - text));
  }
  if (length >= static_cast<size_t>(size)) return out;
  for (size_t n = 0; n < length; ++n) out[n] = static_cast<TCHAR>(text[n]);
  out[length] = 0;
  return out;
}

LPTSTR FormatPdfNumber(double value, LPTSTR out, int size) { return FormatPdfNumberPrecision(value, 6, out, size); }

LPTSTR FormatByteSize(DWORD bytes, LPTSTR out, int size) {
  // 64-bit, so that a count near 4 GB does not wrap round to a few KB.
  ULONGLONG k = bytes;
  if (bytes != 0) {
    k = (static_cast<ULONGLONG>(bytes) + 500) / 1000;
    if (k < 2) k = 1;
  }
  TCHAR number[32];
  if (k >= 1000) {
    wsprintf(number, TEXT("%u.%u"), static_cast<UINT>(k / 1000), static_cast<UINT>((k % 1000) / 100));
    return LoadStringArgs(out, size, kStrMegabytes, {number});
  }
  wsprintf(number, TEXT("%u"), static_cast<UINT>(k));
  return LoadStringArgs(out, size, kStrKilobytes, {number});
}

CString FormatByteSizeString(DWORD bytes) {
  TCHAR text[kByteSizeTextSize];
  return CString(FormatByteSize(bytes, text, kByteSizeTextSize));
}
