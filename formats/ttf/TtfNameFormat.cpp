// The names a subset's name table is given.
#include "formats/ttf/TtfNameFormat.h"

#include "platform/base/codepage.h"
#include "support/base/ProductInfo.h"
#include "support/base/text/BoundedText.h"

namespace {

// Builds the name texts in 8-bit and UTF-16 twins that follow the same steps. StyleOf picks the
// style word for both; the bounded copy fills each output first, and the appends then continue at
// its terminator within the room that is left. The outputs must not be null, since their lengths
// are measured after the copy.
const char* StyleOf(BOOL bold, BOOL italic) {
  if (bold && italic) return "Bold Italic";
  if (bold) return "Bold";
  if (italic) return "Italic";
  return "Regular";
}

}  // namespace

void FormatStyleNames(LPCSTR family, BOOL bold, BOOL italic, LPSTR outFamily, LPSTR outStyle, LPSTR outFull) {
  const char* style = StyleOf(bold, italic);
  CopyStringBounded(outFamily, kTtfNameChars, family);
  CopyStringBounded(outStyle, kTtfNameChars, style);
  CopyStringBounded(outFull, kTtfNameChars, family);
  if (bold || italic) {
    LPSTR write = outFull + lstrlenA(outFull);
    // The room includes the terminator's place. For family "Demo" it is 128 - 4 = 124, and bold
    // gives "Demo Bold"; a family that fills the buffer leaves 1, so nothing of the style fits.
    int remaining = kTtfNameChars - lstrlenA(outFull);
    AppendStringBounded(write, remaining, " ");
    AppendStringBounded(write, remaining, style);
  }
}

void FormatStyleNamesW(LPCWSTR family, BOOL bold, BOOL italic, LPWSTR outFamily, LPWSTR outStyle, LPWSTR outFull) {
  // The local string owns the converted style, so its c_str() stays valid for the copy and the
  // append below.
  const std::u16string style = platform::Utf16FromUtf8(StyleOf(bold, italic));
  CopyWideStringBounded(outFamily, kTtfNameChars, family);
  CopyWideStringBounded(outStyle, kTtfNameChars, style.c_str());
  CopyWideStringBounded(outFull, kTtfNameChars, family);
  if (bold || italic) {
    LPWSTR write = outFull + lstrlenW(outFull);
    int remaining = kTtfNameChars - lstrlenW(outFull);
    AppendWideStringBounded(write, remaining, u" ");
    AppendWideStringBounded(write, remaining, style.c_str());
  }
}

void FormatUniqueName(LPSTR out, int size, LPCSTR full) {
  // With no room even for a terminator, `out` is left untouched.
  if (size < 1) return;
  CopyStringBounded(out, size, ProductInfo.AppTitleFull);
  LPSTR write = out + lstrlenA(out);
  int remaining = size - lstrlenA(out);
  AppendStringBounded(write, remaining, ": ");
  AppendStringBounded(write, remaining, full);
}

void FormatUniqueNameW(LPWSTR out, int size, LPCWSTR full) {
  if (size < 1) return;
  const std::u16string title = platform::Utf16FromAnsi(ProductInfo.AppTitleFull);
  CopyWideStringBounded(out, size, title.c_str());
  // Measured on the converted and possibly cut title, because its number of UTF-16 units can
  // differ from the ANSI byte count.
  LPWSTR write = out + lstrlenW(out);
  int remaining = size - lstrlenW(out);
  AppendWideStringBounded(write, remaining, u": ");
  AppendWideStringBounded(write, remaining, full);
}
