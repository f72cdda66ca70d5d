/*
 * Implements the string operations once for 8-bit and UTF-16 text over a std::basic_string.
 * Searching, replacing and trimming walk from the start through CharUnits, because a byte of 8-bit
 * text can only be told to be a trail byte by what precedes it; the wide form runs the same code
 * with one unit to a character. Formatting builds a separate string before the member is changed.
 * Direct writing is a pair of calls: GetBuffer or GetBufferSetLength sizes the text, and
 * ReleaseBuffer settles its final length.
 */
#include "platform/mfc/cstring.h"

#include <climits>
#include <string_view>
#include <type_traits>

#include "platform/base/codepage.h"
#include "platform/base/format.h"
#include "platform/base/tstring.h"
#include "platform/mfc/internal/usage_fault.h"

namespace {

// Lead bytes of every double-byte code page lie above 0x80, so ASCII text
// never pays for the code-page lookup.
bool IsLeadUnit(char c) {
  // Plain char may be signed: without the cast a lead byte such as 0x81 would be negative and fail
  // the comparison with 0x80.
  const BYTE b = static_cast<BYTE>(c);
  return b >= 0x80 && IsDBCSLeadByte(b);
}
// No UTF-16 unit counts as a lead, so the two halves of a surrogate pair are walked as separate
// units.
bool IsLeadUnit(WCHAR) { return false; }

// Units of the character that starts at `i` (< size): 2 for a double-byte
// character of the 8-bit form, else 1.
template <class T>
size_t CharUnits(const std::basic_string<T>& s, size_t i) {
  // A lead byte that ends the string counts as one unit, which keeps every walk from stepping past
  // the end.
  return IsLeadUnit(s[i]) && i + 1 < s.size() ? 2 : 1;
}

// The first character boundary at or after `pos`. Only a walk from the start
// knows where the boundaries of 8-bit text are.
template <class T>
size_t BoundaryAtOrAfter(const std::basic_string<T>& s, size_t pos) {
  if constexpr (std::is_same_v<T, WCHAR>) {
    return pos;
  } else {
    // Where 0x83 is a lead byte, the text 83 5C 41 with pos 1 gives 2: the walk jumps over the
    // trail byte 5C. pos must not exceed the size.
    size_t i = 0;
    while (i < pos) i += CharUnits(s, i);
    return i;
  }
}

template <class T>
size_t LengthOf(const T* text) {
  return text ? std::char_traits<T>::length(text) : 0;
}

template <class T>
const T* OrEmpty(const T* text) {
  // Static, because the returned pointer is used after this function has ended.
  static const T empty[1] = {0};
  return text ? text : empty;
}

bool IsWhite(char c) { return IsAsciiSpace(static_cast<unsigned char>(c)); }
bool IsWhite(WCHAR c) { return IsAsciiSpace(c); }

size_t ClampedIndex(int index, size_t size) {
  // The sign is tested first, since a negative index cast to size_t would become huge and clamp to
  // the end instead of 0.
  if (index < 0) return 0;
  return static_cast<size_t>(index) > size ? size : static_cast<size_t>(index);
}

int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

int CompareUpper(const std::string& a, const char* b) {
  return platform::CompareNoCase(platform::Utf16FromAnsi(a), platform::Utf16FromAnsi(b));
}
int CompareUpper(const std::u16string& a, const WCHAR* b) { return platform::CompareNoCase(a, b); }

// Formats into a string of its own, so that an argument may point into the
// string being formatted.
template <class T>
std::basic_string<T> Formatted(const T* format, va_list arguments) {
  // Short results need one pass: up to 255 units fit beside the terminator. From 256 on, n is
  // taken as the full length and the text is formatted again into a string of that size. Each pass
  // gets its own copy of the arguments because reading a va_list uses it up. A negative n gives an
  // empty string.
  T small[256];
  va_list copy;
  va_copy(copy, arguments);
  const int n = platform::FormatV(small, sizeof(small) / sizeof(T), format, copy, true);
  va_end(copy);
  if (n < 0) return {};
  if (static_cast<size_t>(n) < sizeof(small) / sizeof(T)) return std::basic_string<T>(small, static_cast<size_t>(n));
  std::basic_string<T> result(static_cast<size_t>(n), T());
  va_copy(copy, arguments);
  // The terminator lands on the string's own terminator, which is allowed.
  platform::FormatV(result.data(), result.size() + 1, format, copy, true);
  va_end(copy);
  return result;
}

// Start of the run of single-unit characters at the end of `s` that `match`
// accepts (s.size() when there is none).
template <class T, class Match>
size_t TrailingRun(const std::basic_string<T>& s, Match match) {
  // Walks forward although it looks for the end, since going backwards could take a trail byte for
  // a match. For "a b  " and spaces, start becomes 1, returns to 5 at the b, then stays at 3, the
  // result.
  size_t start = s.size();
  for (size_t i = 0; i < s.size();) {
    const size_t units = CharUnits(s, i);
    if (units == 1 && match(s[i])) {
      if (start == s.size()) start = i;
    } else {
      start = s.size();
    }
    i += units;
  }
  return start;
}

template <class T, class Match>
size_t LeadingRun(const std::basic_string<T>& s, Match match) {
  // A double-byte character ends the run, so ++i always moves by a whole character.
  size_t i = 0;
  while (i < s.size() && CharUnits(s, i) == 1 && match(s[i])) ++i;
  return i;
}

}  // namespace

template <class T>
CStringT<T>::CStringT() = default;

template <class T>
CStringT<T>::CStringT(const T* text) {
  if (text) text_ = text;
}

template <class T>
CStringT<T>::CStringT(const T* text, int length) {
  // The length is checked even when text is null; a null text with a valid length gives an empty
  // string.
  if (length < 0) platform::MfcUsageFault("CString::CString", "length", length, INT_MAX);
  if (text) text_.assign(text, static_cast<size_t>(length));
}

template <class T>
CStringT<T>::CStringT(T ch, int repeat) {
  if (repeat > 0) text_.assign(static_cast<size_t>(repeat), ch);
}

template <class T>
CStringT<T>::CStringT(const CStringT& other) = default;
template <class T>
CStringT<T>::CStringT(CStringT&& other) noexcept = default;
template <class T>
CStringT<T>::~CStringT() = default;
template <class T>
CStringT<T>& CStringT<T>::operator=(const CStringT& other) = default;
template <class T>
CStringT<T>& CStringT<T>::operator=(CStringT&& other) noexcept = default;

template <class T>
CStringT<T>& CStringT<T>::operator=(const T* text) {
  // The text may be part of this string.
  text_ = std::basic_string<T>(OrEmpty(text));
  return *this;
}

template <class T>
int CStringT<T>::GetLength() const {
  return static_cast<int>(text_.size());
}

template <class T>
bool CStringT<T>::IsEmpty() const {
  return text_.empty();
}

template <class T>
void CStringT<T>::Empty() {
  text_.clear();
}

template <class T>
const T* CStringT<T>::GetString() const {
  return text_.c_str();
}

template <class T>
T CStringT<T>::GetAt(int index) const {
  if (index < 0 || static_cast<size_t>(index) > text_.size())
    platform::MfcUsageFault("CString::GetAt", "index", index, GetLength());
  return text_[static_cast<size_t>(index)];
}

template <class T>
void CStringT<T>::SetAt(int index, T ch) {
  if (index < 0 || static_cast<size_t>(index) >= text_.size())
    platform::MfcUsageFault("CString::SetAt", "index", index, GetLength() - 1);
  text_[static_cast<size_t>(index)] = ch;
}

template <class T>
CStringT<T>& CStringT<T>::operator+=(const CStringT& text) {
  text_ += text.text_;
  return *this;
}

template <class T>
CStringT<T>& CStringT<T>::operator+=(const T* text) {
  if (text) text_.append(text);
  return *this;
}

template <class T>
CStringT<T>& CStringT<T>::operator+=(T ch) {
  text_.push_back(ch);
  return *this;
}

template <class T>
int CStringT<T>::Compare(const T* text) const {
  // The string's own length counts in full while text ends at its NUL, so a string holding "a",
  // NUL, "b" compares greater than "a".
  return Sign(std::basic_string_view<T>(text_).compare(OrEmpty(text)));
}

template <class T>
int CStringT<T>::CompareNoCase(const T* text) const {
  return Sign(CompareUpper(text_, OrEmpty(text)));
}

template <class T>
int CStringT<T>::Find(T ch, int start) const {
  // Unlike the text overload, start equal to the length finds nothing: there is no character at
  // the terminator.
  if (start < 0 || static_cast<size_t>(start) >= text_.size()) return -1;
  for (size_t i = BoundaryAtOrAfter(text_, static_cast<size_t>(start)); i < text_.size();) {
    const size_t units = CharUnits(text_, i);
    // Double-byte characters are stepped over whole, so neither of their bytes can match ch.
    if (units == 1 && text_[i] == ch) return static_cast<int>(i);
    i += units;
  }
  return -1;
}

template <class T>
int CStringT<T>::Find(const T* text, int start) const {
  if (!text || start < 0 || static_cast<size_t>(start) > text_.size()) return -1;
  const size_t length = LengthOf(text);
  // The end itself is a valid position, so that an empty text matches there: on "abc" with start 3
  // the result is 3.
  for (size_t i = BoundaryAtOrAfter(text_, static_cast<size_t>(start)); i <= text_.size();) {
    // i never exceeds the size here, so the subtraction cannot wrap; once the rest is shorter than
    // text, no later position can match.
    if (text_.size() - i < length) break;
    if (text_.compare(i, length, text) == 0) return static_cast<int>(i);
    if (i == text_.size()) break;
    i += CharUnits(text_, i);
  }
  return -1;
}

template <class T>
int CStringT<T>::ReverseFind(T ch) const {
  // The last match of a forward walk is kept, as character boundaries cannot be found from the
  // end.
  int found = -1;
  for (size_t i = 0; i < text_.size();) {
    const size_t units = CharUnits(text_, i);
    if (units == 1 && text_[i] == ch) found = static_cast<int>(i);
    i += units;
  }
  return found;
}

template <class T>
CStringT<T> CStringT<T>::Left(int count) const {
  return Mid(0, count);
}

template <class T>
CStringT<T> CStringT<T>::Mid(int start) const {
  return Mid(start, GetLength());
}

template <class T>
CStringT<T> CStringT<T>::Mid(int start, int count) const {
  // A negative start becomes 0 without shortening count: Mid(-2, 3) of "abcdef" is "abc".
  const size_t from = start < 0 ? 0 : static_cast<size_t>(start);
  // substr throws for a position beyond the text, so this test must come first; a count that is
  // too long is cut by substr itself.
  if (count <= 0 || from >= text_.size()) return CStringT();
  CStringT result;
  result.text_ = text_.substr(from, static_cast<size_t>(count));
  return result;
}

template <class T>
CStringT<T> CStringT<T>::Right(int count) const {
  if (count <= 0) return CStringT();
  // Without this limit, size() - n would wrap for a count above the length; Right(5) of "abc" is
  // the whole "abc".
  const size_t n = static_cast<size_t>(count) < text_.size() ? static_cast<size_t>(count) : text_.size();
  CStringT result;
  result.text_ = text_.substr(text_.size() - n);
  return result;
}

template <class T>
CStringT<T>& CStringT<T>::MakeUpper() {
  if (!text_.empty()) CharUpperBuff(text_.data(), static_cast<DWORD>(text_.size()));
  return *this;
}

template <class T>
CStringT<T>& CStringT<T>::MakeLower() {
  if (!text_.empty()) CharLowerBuff(text_.data(), static_cast<DWORD>(text_.size()));
  return *this;
}

template <class T>
int CStringT<T>::Replace(T oldChar, T newChar) {
  if (oldChar == newChar) return 0;
  int count = 0;
  for (size_t i = 0; i < text_.size();) {
    const size_t units = CharUnits(text_, i);
    if (units == 1 && text_[i] == oldChar) {
      text_[i] = newChar;
      ++count;
    }
    i += units;
  }
  return count;
}

template <class T>
int CStringT<T>::Replace(const T* oldText, const T* newText) {
  const size_t oldLength = LengthOf(oldText);
  // An empty oldText would match at every position without advancing i, and the loop would never
  // end.
  if (oldLength == 0) return 0;
  // Built aside: either text may be part of this string.
  std::basic_string<T> result;
  int count = 0;
  for (size_t i = 0; i < text_.size();) {
    // The walk goes on after the match and never searches the inserted text: replacing "aa" by "a"
    // in "aaa" gives "aa" with a count of 1.
    if (text_.size() - i >= oldLength && text_.compare(i, oldLength, oldText) == 0) {
      result.append(OrEmpty(newText));
      i += oldLength;
      ++count;
    } else {
      const size_t units = CharUnits(text_, i);
      result.append(text_, i, units);
      i += units;
    }
  }
  // Swapped only after the last use of oldText and newText; without a match the string's own
  // buffer stays untouched.
  if (count > 0) text_.swap(result);
  return count;
}

template <class T>
int CStringT<T>::Remove(T ch) {
  int count = 0;
  size_t kept = 0;
  for (size_t i = 0; i < text_.size();) {
    const size_t units = CharUnits(text_, i);
    if (units == 1 && text_[i] == ch) {
      ++count;
    } else {
      // kept never passes i, so moving units down in place overwrites none still to be read.
      // Removing 'a' from "abca" keeps "bc" and returns 2.
      for (size_t k = 0; k < units; ++k) text_[kept++] = text_[i + k];
    }
    i += units;
  }
  text_.resize(kept);
  return count;
}

template <class T>
int CStringT<T>::Insert(int index, T ch) {
  const size_t at = ClampedIndex(index, text_.size());
  text_.insert(at, 1, ch);
  return GetLength();
}

template <class T>
int CStringT<T>::Insert(int index, const T* text) {
  const size_t at = ClampedIndex(index, text_.size());
  // A copy is inserted, so text may point into this string, whose units move. Null inserts
  // nothing, and the length is still returned.
  if (text) text_.insert(at, std::basic_string<T>(text));
  return GetLength();
}

template <class T>
int CStringT<T>::Delete(int index, int count) {
  // A negative index becomes 0 and count stays whole: Delete(-1, 2) on "abcd" leaves "cd".
  const size_t at = index < 0 ? 0 : static_cast<size_t>(index);
  if (count > 0 && at < text_.size()) text_.erase(at, static_cast<size_t>(count));
  return GetLength();
}

template <class T>
CStringT<T>& CStringT<T>::Trim() {
  return TrimRight().TrimLeft();
}

template <class T>
CStringT<T>& CStringT<T>::Trim(T target) {
  return TrimRight(target).TrimLeft(target);
}

template <class T>
CStringT<T>& CStringT<T>::Trim(const T* targets) {
  // The set may be part of this string, which the first half changes.
  const std::basic_string<T> set(OrEmpty(targets));
  // Null targets became an empty set above, which matches no character, so nothing is trimmed.
  return TrimRight(set.c_str()).TrimLeft(set.c_str());
}

template <class T>
CStringT<T>& CStringT<T>::TrimLeft() {
  text_.erase(0, LeadingRun(text_, [](T c) { return IsWhite(c); }));
  return *this;
}

template <class T>
CStringT<T>& CStringT<T>::TrimLeft(T target) {
  text_.erase(0, LeadingRun(text_, [target](T c) { return c == target; }));
  return *this;
}

template <class T>
CStringT<T>& CStringT<T>::TrimLeft(const T* targets) {
  if (!targets) return *this;
  // The set may be part of this string.
  const std::basic_string<T> set(targets);
  text_.erase(0, LeadingRun(text_, [&set](T c) { return set.find(c) != set.npos; }));
  return *this;
}

template <class T>
CStringT<T>& CStringT<T>::TrimRight() {
  // With no run at the end TrailingRun returns the size, and the resize changes nothing.
  text_.resize(TrailingRun(text_, [](T c) { return IsWhite(c); }));
  return *this;
}

template <class T>
CStringT<T>& CStringT<T>::TrimRight(T target) {
  text_.resize(TrailingRun(text_, [target](T c) { return c == target; }));
  return *this;
}

template <class T>
CStringT<T>& CStringT<T>::TrimRight(const T* targets) {
  if (!targets) return *this;
  const std::basic_string<T> set(targets);
  text_.resize(TrailingRun(text_, [&set](T c) { return set.find(c) != set.npos; }));
  return *this;
}

template <class T>
T* CStringT<T>::GetBuffer(int minLength) {
  if (minLength < 0) platform::MfcUsageFault("CString::GetBuffer", "length", minLength, INT_MAX);
  // Grows but never shrinks the text, and the added units are 0. After GetBuffer(10) on "abc" the
  // length is 10 until ReleaseBuffer finds the NUL at 3.
  if (static_cast<size_t>(minLength) > text_.size()) text_.resize(static_cast<size_t>(minLength));
  return text_.data();
}

template <class T>
T* CStringT<T>::GetBufferSetLength(int length) {
  if (length < 0) platform::MfcUsageFault("CString::GetBufferSetLength", "length", length, INT_MAX);
  text_.resize(static_cast<size_t>(length));
  return text_.data();
}

template <class T>
void CStringT<T>::ReleaseBuffer(int newLength) {
  if (newLength == -1) {
    // The search stops at the current size; a caller that filled the buffer completely has no NUL
    // inside it and keeps the whole text.
    const T* end = std::char_traits<T>::find(text_.data(), text_.size(), T());
    text_.resize(end ? static_cast<size_t>(end - text_.data()) : text_.size());
    return;
  }
  // The bound is the size set by GetBuffer, not the length of the text before it. -1 has been
  // handled above, so any other negative value is misuse.
  if (newLength < 0 || static_cast<size_t>(newLength) > text_.size())
    platform::MfcUsageFault("CString::ReleaseBuffer", "length", newLength, GetLength());
  text_.resize(static_cast<size_t>(newLength));
}

template <class T>
void CStringT<T>::Format(const T* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  // A failed format yields an empty string, so the old text is lost here, while AppendFormat keeps
  // it.
  text_ = Formatted(format, arguments);
  va_end(arguments);
}

template <class T>
void CStringT<T>::FormatV(const T* format, va_list arguments) {
  // Only copies of the list are read, so the caller's own remains usable and is the caller's to
  // end.
  text_ = Formatted(format, arguments);
}

template <class T>
void CStringT<T>::AppendFormat(const T* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  text_ += Formatted(format, arguments);
  va_end(arguments);
}

template <class T>
CStringT<T> CStringT<T>::Concat(const CStringT& a, const T* b, int length) {
  CStringT result;
  // A given length is needed when b is a single unit without a NUL, as operator+ with a character
  // passes it, and it keeps NULs inside b.
  const size_t n = length < 0 ? LengthOf(b) : static_cast<size_t>(length);
  result.text_.reserve(a.text_.size() + n);
  result.text_ = a.text_;
  if (b) result.text_.append(b, n);
  return result;
}

// The header declares these two instantiations extern, so the members other files link against
// come from here; another unit type would need its own line.
template class CStringT<char>;
template class CStringT<WCHAR>;
