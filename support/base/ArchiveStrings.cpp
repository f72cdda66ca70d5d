/*
 * Converts between CString and counted ANSI bytes in an archive. Reading takes the count, then the
 * text, and turns the bytes into the build's character type; writing goes the opposite way. Both
 * the shortened read and the write cut through WholeCharacters, so no double-byte character is
 * split.
 */
#include "support/base/ArchiveStrings.h"

#include <string>

#include "platform/base/codepage.h"
#include "platform/base/tstring.h"
#include "support/base/ProductInfo.h"

namespace {

CString FromAnsi(const std::string& bytes) {
#ifdef UNICODE
  const std::u16string wide = platform::Utf16FromAnsi(bytes);
  return CString(wide.data(), static_cast<int>(wide.size()));
#else
  return CString(bytes.data(), static_cast<int>(bytes.size()));
#endif
}

std::string ToAnsi(LPCTSTR text) {
  if (!text) return {};
#ifdef UNICODE
  return platform::AnsiFromUtf16(text);
#else
  return text;
#endif
}

// The length of the longest start of `bytes` no longer than `limit` that
// does not end inside a double-byte character.
size_t WholeCharacters(const std::string& bytes, size_t limit) {
  // Walks from the start because a trail byte can have a lead byte's value. With a two-byte
  // character first, a limit of 1 gives 0. A lone lead byte at the very end counts as one.
  size_t end = 0;
  while (end < bytes.size()) {
    const size_t step = IsDBCSLeadByte(static_cast<BYTE>(bytes[end])) && end + 1 < bytes.size() ? 2 : 1;
    if (end + step > limit) break;
    end += step;
  }
  return end;
}

}  // namespace

CString ReadArchiveString(CArchive& archive) {
  WORD count = 0;
  archive >> count;
  std::string bytes(count, '\0');
  archive.Read(bytes.data(), count);
  return FromAnsi(bytes);
}

CString ReadArchiveStringDbcs(CArchive& archive) {
  WORD count = 0;
  archive >> count;
  std::string bytes;
  if (_tcsicmp(ProductInfo.SystemLanguageName, TEXT("Japanese")) != 0) {
    bytes.resize(count);
    archive.Read(bytes.data(), count);
  } else {
    for (WORD i = 0; i < count; ++i) {
      BYTE byte = 0;
      archive >> byte;
      bytes += static_cast<char>(byte);
      if (IsDBCSLeadByte(byte)) {
        // The trail byte is not part of `count`; leaving it unread would shift everything read
        // after it.
        archive >> byte;
        bytes += static_cast<char>(byte);
      }
    }
  }
  // Cut only after the whole text is read, so the archive stands at the next field.
  bytes.resize(WholeCharacters(bytes, kArchiveDbcsStringKept));
  return FromAnsi(bytes);
}

void WriteArchiveString(CArchive& archive, LPCTSTR text) {
  std::string bytes = ToAnsi(text);
  // Must precede the count, which then fits a WORD and matches the bytes written.
  bytes.resize(WholeCharacters(bytes, kArchiveStringMaxBytes));
  archive << static_cast<WORD>(bytes.size());
  archive.Write(bytes.data(), bytes.size());
}
