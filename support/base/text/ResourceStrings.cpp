/*
 * Expands numbered placeholders in a single pass, writing straight into the caller's buffer. A
 * resource text is first loaded into a local buffer and then takes the same path as a text the
 * program holds. Literal characters and arguments go through one append step that moves a shared
 * write position and the count of units left, so a full buffer ends the whole expansion. Inserted
 * arguments are not scanned again, so a ^1 inside an argument stays as it is.
 */
#include "support/base/text/ResourceStrings.h"

#include "platform/base/codepage.h"
#include "platform/base/tstring.h"
#include "platform/user/resources.h"
#include "support/base/ProductInfo.h"
#include "support/base/text/BoundedText.h"

namespace {

constexpr int kResourceTextSize = 1024;

bool IsDoubleByteStart(TCHAR c) {
#ifdef UNICODE
  (void)c;
  return false;
#else
  return ProductInfo.DbcsUiFont && IsDBCSLeadByte(static_cast<BYTE>(c));
#endif
}

// Appends at most `n` units of `text`; false once the buffer is full.
bool Append(LPTSTR& write, int& remaining, LPCTSTR text, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const bool pair = IsDoubleByteStart(text[i]) && i + 1 < n;
    const int units = pair ? 2 : 1;
    // With 2 units left a single unit still fits, but a pair is refused whole, since it would take
    // the terminator's place.
    if (remaining <= units) return false;  // keep room for the terminator
    *write++ = text[i];
    if (pair) *write++ = text[++i];
    remaining -= units;
  }
  return true;
}

}  // namespace

LPTSTR LoadStringArgsV(LPTSTR out, int size, StringId id, const LPCTSTR* arguments, int count) {
  if (!out || size < 1) return out;
  out[0] = 0;
  TCHAR text[kResourceTextSize];
  if (!ProductInfo.ResourceInstance ||
      LoadString(ProductInfo.ResourceInstance, id.Value(), text, kResourceTextSize) <= 0)
    return out;
  return FillStringArgsV(out, size, text, arguments, count);
}

LPTSTR FillStringArgsV(LPTSTR out, int size, LPCTSTR text, const LPCTSTR* arguments, int count) {
  if (!out || size < 1) return out;
  out[0] = 0;
  if (!text) return out;
  LPTSTR write = out;
  int remaining = size;
  const size_t length = _tcslen(text);
  for (size_t i = 0; i < length;) {
    const TCHAR c = text[i];
    if (c == TEXT('^') && i + 1 < length && text[i + 1] >= TEXT('1') && text[i + 1] <= TEXT('8')) {
      const int number = text[i + 1] - TEXT('1');
      const LPCTSTR argument = number < count ? arguments[number] : nullptr;
      if (argument && !Append(write, remaining, argument, _tcslen(argument))) break;
      i += 2;
      continue;
    }
    const size_t units = IsDoubleByteStart(c) && i + 1 < length ? 2 : 1;
    if (!Append(write, remaining, text + i, units)) break;
    i += units;
  }
  *write = 0;
  return out;
}
