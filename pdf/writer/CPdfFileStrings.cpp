// CPdfFile, text strings: 8-bit and UTF-16 texts written as PDF strings,
// encrypted with an object's key.
#include <cstring>
#include <memory>
#include <new>

#include "pdf/writer/CPdfFile.h"
#include "pdf/writer/CRc4.h"
#include "pdf/writer/PdfStrings.h"
#include "platform/base/codepage.h"
#include "support/base/text/BoundedText.h"
#include "support/system/ErrorReporter.h"

// Writes texts as PDF string tokens, encrypted when a key is given. With a key, text that needs
// UTF-16 is widened and handed to ConvertTextToPdfW. Encryption comes before the literal is made,
// because it covers the string's bytes and not their written form.
int CPdfFile::ConvertTextToPdf(LPCSTR text, const CStringA& key) {
  if (!text) text = "";
  if (key.IsEmpty()) {
    const CStringA token = MakePdfTextString(text);
    return output_.WriteString(token, token.GetLength()) ? 1 : 0;
  }
  if (NeedsUtf16PdfString(text)) {
    // A byte yields at most one UTF-16 unit, so the byte count plus the closing zero is enough.
    const int size = static_cast<int>(std::strlen(text)) + 1;
    std::unique_ptr<WCHAR[]> wide(new (std::nothrow) WCHAR[size]);
    if (!wide) {
      ShowInternalError("CPdfFile::ConvertTextToPdf could not allocate WSTR");
      return 0;
    }
    ConvertAnsiToWide(wide.get(), size, text, CP_ACP);
    return ConvertTextToPdfW(wide.get(), key);
  }
  const CStringA token = MakePdfLiteralBytes(CRc4(key).EncryptText(text));
  return output_.WriteString(token, token.GetLength()) ? 1 : 0;
}

int CPdfFile::ConvertTextToPdfW(LPCWSTR text, const CStringA& key) {
  // The mark announces big-endian UTF-16, so high bytes go first: U+20AC becomes 20 AC. A null
  // text leaves the mark alone.
  CStringA bytes("\xFE\xFF");
  for (LPCWSTR unit = text; unit && *unit; ++unit) {
    bytes += static_cast<char>(*unit >> 8);
    bytes += static_cast<char>(*unit & 0xFF);
  }
  if (!key.IsEmpty()) {
    CStringA encrypted;
    CRc4(key).Process(bytes, encrypted);
    bytes = encrypted;
  }
  const CStringA token = MakePdfLiteralBytes(bytes);
  return output_.WriteString(token, token.GetLength()) ? 1 : 0;
}
