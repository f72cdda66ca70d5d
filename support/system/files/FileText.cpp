// File: formatted text, strings and counted strings.
#include <cstring>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/base/format.h"
#include "platform/base/memory.h"
#include "resources/vqxr132_ids.h"
#include "support/base/ByteOrder.h"
#include "support/base/text/BoundedText.h"
#include "support/system/CGlobalBuffer.h"
#include "support/system/files/File.h"

namespace {

// The buffer on the stack; longer texts go to global memory in steps of
// kPrintfStep bytes.
constexpr size_t kPrintfLocal = 516;
constexpr DWORD kPrintfStep = 4096;
// Bytes of a counted string's tail that are skipped per read.
constexpr DWORD kSkipChunk = 512;
// The length that stands for a 64-bit length, which no file of ours holds.
constexpr DWORD kLength64 = 0xFFFFFFFF;
// The most UTF-16 units of a counted string held in memory at once.
constexpr DWORD kMaxKeptUnits = 1 << 20;

}  // namespace

bool File::WriteString(LPCSTR text, int length) {
  const DWORD count = length < 0 ? static_cast<DWORD>(std::strlen(text)) : static_cast<DWORD>(length);
  return Write(text, count);
}

bool File::Printf(LPCSTR format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const bool written = VPrintf(format, arguments);
  va_end(arguments);
  return written;
}

bool File::VPrintf(LPCSTR format, va_list arguments) {
  char local[kPrintfLocal];
  const int length = platform::FormatV(local, sizeof local, format, arguments, true);
  if (length < 0 || length > kMaxPrintfText) return false;
  if (static_cast<size_t>(length) < sizeof local) return Write(local, static_cast<DWORD>(length));
  // Whole steps, with room for the terminator FormatV always writes.
  const DWORD size = (static_cast<DWORD>(length) / kPrintfStep + 1) * kPrintfStep;
  CGlobalBuffer buffer;
  if (!buffer.Alloc(size, GMEM_MOVEABLE, kPrintfStep)) return false;
  char* text = reinterpret_cast<char*>(buffer.GetData());
  platform::FormatV(text, size, format, arguments, true);
  return Write(text, static_cast<DWORD>(length));
}

bool File::ReadSz(LPSTR buffer, DWORD size) {
  for (DWORD i = 0; i < size; ++i) {
    if (!Read(&buffer[i], 1)) return false;
    if (buffer[i] == 0) return true;
  }
  return false;
}

bool File::Skip(DWORD count) {
  // Read rather than seek: a seek past the end would succeed, and the
  // string's missing tail would go unnoticed.
  BYTE scratch[kSkipChunk];
  while (count > 0) {
    const DWORD step = count < kSkipChunk ? count : kSkipChunk;
    if (!Read(scratch, step)) return false;
    count -= step;
  }
  return true;
}

// The length that follows a first byte `first` (or, with afterWideMarker,
// the length byte after the UTF-16 marker): a byte below 0xFF, else a WORD
// below 0xFFFF, else a DWORD. Before the marker a WORD 0xFFFE announces
// UTF-16 text, whose own length follows.
bool File::ReadLength(bool afterWideMarker, BYTE first, DWORD* length, bool* wide) {
  if (first < 0xFF) {
    *length = first;
    return true;
  }
  BYTE word[2];
  if (!Read(word, 2)) return false;
  const WORD value = LoadLittleEndian16(word);
  if (value == 0xFFFE && !afterWideMarker) {
    *wide = true;
    BYTE next = 0;
    return Read(&next, 1) && ReadLength(true, next, length, wide);
  }
  if (value < 0xFFFF) {
    *length = value;
    return true;
  }
  BYTE dword[4];
  if (!Read(dword, 4)) return false;
  *length = LoadLittleEndian32(dword);
  if (*length != kLength64) return true;
  SetLastError(ERROR_INVALID_DATA);
  ReportFailure(kStrFileReadFailed);
  return false;
}

bool File::ReadCountedString(LPSTR buffer, DWORD size) {
  if (size == 0) return false;
  buffer[0] = 0;
  BYTE first = 0;
  DWORD length = 0;
  bool wide = false;
  if (!Read(&first, 1) || !ReadLength(false, first, &length, &wide)) return false;
  if (!wide) {
    const DWORD kept = length < size - 1 ? length : size - 1;
    if (!Read(buffer, kept)) return false;
    buffer[kept] = 0;
    return Skip(length - kept);
  }
  // Each UTF-16 unit gives at least one byte, so `size` units fill the
  // buffer; the rest is only consumed.
  DWORD kept = length < size ? length : size;
  if (kept > kMaxKeptUnits) kept = kMaxKeptUnits;
  std::vector<BYTE> bytes(static_cast<size_t>(kept) * 2);
  if (!Read(bytes.data(), kept * 2)) return false;
  std::vector<WCHAR> text(static_cast<size_t>(kept) + 1, 0);
  for (DWORD i = 0; i < kept; ++i) text[i] = LoadLittleEndian16(&bytes[2 * i]);
  ConvertWideToAnsi(buffer, static_cast<int>(size < 0x7FFFFFFF ? size : 0x7FFFFFFF), text.data(), CP_ACP);
  // Two skips of the remaining units' bytes cannot overflow 32 bits.
  const DWORD rest = length - kept;
  return Skip(rest) && Skip(rest);
}
