/*
 * Copies, appends, converts and shortens text so that the result fits a buffer of a given size.
 * The two bounded copies do the cutting for the rest: the appends call them at the write position,
 * the conversions hand them a converted text that is too long, and the ellipsis functions use them
 * to leave room for the dots. The 8-bit copy in turn asks GetLastTextChar whether its cut has
 * split a double-byte character.
 */
#include "support/base/text/BoundedText.h"

#include <cstring>
#include <memory>

#include "platform/base/codepage.h"
#include "platform/base/tstring.h"
#include "support/base/ProductInfo.h"

void CopyStringBounded(LPSTR buffer, int size, LPCSTR text) {
  if (size < 1 || !buffer) return;
  buffer[0] = 0;
  if (!text) return;
  const size_t length = std::strlen(text);
  if (length < static_cast<size_t>(size)) {
    // The strict comparison above leaves a place for the terminator, which is copied with the
    // text.
    std::memcpy(buffer, text, length + 1);
    return;
  }
  int cut = size - 1;
  std::memcpy(buffer, text, cut);
  buffer[cut] = 0;
  if (ProductInfo.DbcsSystem && cut > 0) {
    int last;
    GetLastTextChar(buffer, cut, TRUE, &last);
    // A start at cut - 1 alone proves nothing, as a single-byte character starts there too; only a
    // lead byte there has lost its trail. With size 4 and "ab" plus a double-byte character, cut
    // is 3, the lead byte sits at index 2 and is dropped, leaving "ab".
    if (last == cut - 1 && IsDBCSLeadByte(static_cast<BYTE>(buffer[last]))) buffer[last] = 0;
  }
}

void CopyWideStringBounded(LPWSTR buffer, int size, LPCWSTR text) {
  if (size < 1 || !buffer) return;
  buffer[0] = 0;
  if (!text) return;
  const size_t length = WideLength(text);
  const size_t copied = length < static_cast<size_t>(size) ? length : static_cast<size_t>(size) - 1;
  std::memcpy(buffer, text, copied * sizeof(WCHAR));
  buffer[copied] = 0;
}

void AppendStringBounded(LPSTR& write, int& remaining, LPCSTR text) {
  if (remaining < 1) return;
  CopyStringBounded(write, remaining, text);
  // The length is measured in the buffer, not in `text`, because the copy may have been cut.
  // `remaining` includes the terminator's place and so never falls below 1 here: 10 less "abc"
  // gives 7, and the next append starts on the old terminator.
  const int copied = static_cast<int>(std::strlen(write));
  write += copied;
  remaining -= copied;
}

int AppendWideStringBounded(LPWSTR& write, int& remaining, LPCWSTR text) {
  if (remaining < 1) return remaining;
  CopyWideStringBounded(write, remaining, text);
  const int copied = static_cast<int>(WideLength(write));
  write += copied;
  remaining -= copied;
  return remaining;
}

void ConvertAnsiToWide(LPWSTR buffer, int size, LPCSTR text, UINT codePage) {
  if (size < 1 || !buffer) return;
  buffer[0] = 0;
  if (!text) return;
  // A source length of -1 makes the count include the terminator, so it compares directly with
  // `size`.
  const int needed = MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
  if (needed <= 0) return;
  if (needed <= size) {
    (void)MultiByteToWideChar(codePage, 0, text, -1, buffer, size);  // measured above: it fits
    return;
  }
  // The call fails when its buffer is too small, so a long text is converted whole and cut
  // afterwards. If the allocation or conversion fails, the buffer keeps the empty text set above.
  std::unique_ptr<WCHAR[]> whole(new (std::nothrow) WCHAR[needed]);
  if (!whole || MultiByteToWideChar(codePage, 0, text, -1, whole.get(), needed) <= 0) return;
  CopyWideStringBounded(buffer, size, whole.get());
}

void ConvertWideToAnsi(LPSTR buffer, int size, LPCWSTR text, UINT codePage) {
  if (size < 1 || !buffer) return;
  buffer[0] = 0;
  if (!text) return;
  const int needed = WideCharToMultiByte(codePage, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return;
  if (needed <= size) {
    (void)WideCharToMultiByte(codePage, 0, text, -1, buffer, size, nullptr, nullptr);  // measured above: it fits
    return;
  }
  std::unique_ptr<char[]> whole(new (std::nothrow) char[needed]);
  if (!whole || WideCharToMultiByte(codePage, 0, text, -1, whole.get(), needed, nullptr, nullptr) <= 0) return;
  CopyStringBounded(buffer, size, whole.get());
}

WORD GetLastTextChar(LPCSTR text, int length, BOOL dbcs, int* index) {
  if (length == -1) length = text ? static_cast<int>(std::strlen(text)) : 0;
  if (index) *index = 0;
  if (length <= 0 || !text) return 0;
  const auto byte = [text](int i) { return static_cast<BYTE>(text[i]); };
  if (!dbcs) {
    if (index) *index = length - 1;
    return byte(length - 1);
  }
  // Only a walk from the start tells a trail byte from a single byte.
  int i = 0;
  for (;;) {
    if (IsDBCSLeadByte(byte(i))) {
      if (i == length - 2) {
        if (index) *index = i;
        return static_cast<WORD>(byte(i) * 256 + byte(i + 1));
      }
      if (i == length - 1) break;  // a cut character: the lead byte alone
      // This step is reached only when i is below length - 2, so i stays within the text.
      i += 2;
    } else {
      if (i == length - 1) break;
      ++i;
    }
  }
  if (index) *index = i;
  return byte(i);
}

WCHAR GetLastTextCharW(LPCWSTR text, int length, int* index) {
  if (length == -1) length = text ? static_cast<int>(WideLength(text)) : 0;
  if (index) *index = length > 0 ? length - 1 : 0;
  return length > 0 && text ? text[length - 1] : 0;
}

namespace {
template <class T>
void TruncateText(T* out, const T* text, int size) {
  if (size < 1 || !out) return;
  const size_t length = text ? _tcslen(text) : 0;
  if (size < 4 || length < static_cast<size_t>(size)) {
    // Below 4 units there is no room for a character, three dots and the terminator.
    CopyStringBounded(out, size, text);
    return;
  }
  // Room for size - 4 characters, "..." and the terminator.
  CopyStringBounded(out, size - 3, text);
  // The length is measured again since the copy may have dropped half a character. For size 10 and
  // a text of 12 single-byte characters the copy keeps 6, the dots fill 6 to 8 and the terminator
  // takes 9.
  const size_t kept = _tcslen(out);
  for (int i = 0; i < 3; ++i) out[kept + i] = T('.');
  out[kept + 3] = 0;
}
}  // namespace

void TruncateWithEllipsis(LPSTR out, LPCSTR text, int size) { TruncateText(out, text, size); }
void TruncateWithEllipsis(LPWSTR out, LPCWSTR text, int size) { TruncateText(out, text, size); }

CString TruncateWithEllipsisStr(LPCTSTR text, int length) {
  if (length < 1) return CString();
  CString result;
  TruncateWithEllipsis(result.GetBuffer(length), text, length);
  // Sets the string's length from the terminator just written; the text was written behind the
  // string's back.
  result.ReleaseBuffer();
  return result;
}
