// File: the ASCII base-85 encoding of PDF's ASCII85Decode filter, and its
// length.
#include <cstring>

#include "support/system/files/File.h"

namespace {

constexpr char kEndMarker[] = "~>\r\n";
// sizeof counts the closing NUL, which is not written; 4 bytes remain.
constexpr size_t kEndMarkerLength = sizeof kEndMarker - 1;
constexpr size_t kChunk = 4096;

// Walks the encoding group by group and hands each piece of text to `emit`
// (const char*, size_t), which returns false to stop; returns false then.
template <class Emit>
bool EncodeGroups(const BYTE* data, DWORD count, int lineLength, Emit emit) {
  int column = 0;
  for (DWORD at = 0; at < count; at += 4) {
    const DWORD taken = count - at < 4 ? count - at : 4;
    // The check comes before a group, so a group is never split and a line can run over the limit:
    // with 72, a line of 70 characters still takes five more.
    if (lineLength > 0 && column >= lineLength) {
      if (!emit("\r\n", 2)) return false;
      column = 0;
    }
    DWORD value = 0;
    for (DWORD i = 0; i < 4; ++i) value = (value << 8) | (i < taken ? data[at + i] : 0);
    // Only a full group of zeros becomes "z". Two zero bytes at the end become "!!!", so that
    // their number can be told from the text.
    if (taken == 4 && value == 0) {
      if (!emit("z", 1)) return false;
      ++column;
      continue;
    }
    char digits[5];
    // Digits come out lowest first, so they are filled from the back. "Man " is 0x4D616E20, with
    // the digits 24, 73, 80, 78 and 61, written "9jqo^".
    for (int i = 4; i >= 0; --i) {
      digits[i] = static_cast<char>('!' + value % 85);
      value /= 85;
    }
    // A short last group of n bytes keeps its first n + 1 digits.
    const size_t written = taken + 1;
    if (!emit(digits, written)) return false;
    column += static_cast<int>(written);
  }
  return true;
}

}  // namespace

bool File::WriteAscii85(const void* data, DWORD count, int lineLength) {
  char chunk[kChunk];
  size_t used = 0;
  bool ok = true;
  const bool encoded = EncodeGroups(static_cast<const BYTE*>(data), count, lineLength, [&](const char* text, size_t n) {
    // Text is gathered here to save system calls, as Write does not buffer.
    if (used + n > sizeof chunk) {
      ok = Write(chunk, static_cast<DWORD>(used));
      used = 0;
    }
    std::memcpy(chunk + used, text, n);
    used += n;
    return ok;
  });
  if (!encoded || !ok) return false;
  return Write(chunk, static_cast<DWORD>(used)) && Write(kEndMarker, kEndMarkerLength);
}

DWORD Ascii85EncodedLength(const void* data, DWORD count, int lineLength, bool stop) {
  DWORD total = 0;
  const bool complete = EncodeGroups(static_cast<const BYTE*>(data), count, lineLength, [&](const char*, size_t n) {
    total += static_cast<DWORD>(n);
    // With `stop`, 100 bytes without zero groups or line breaks end the walk at 105, after 21 of
    // 25 groups.
    return !(stop && total > count);
  });
  return complete ? total + kEndMarkerLength : total;
}
