// Character and string services: walking, counting, comparing, replacing,
// printer-name forms and lists of strings.
#include "support/base/text/TextUtilities.h"

#include <cstring>
#include <memory>
#include <new>

#include "platform/base/codepage.h"
#include "platform/base/tstring.h"
#include "support/base/ProductInfo.h"
#include "support/base/text/BoundedText.h"

namespace {

bool IsLead(TCHAR c) {
#ifdef UNICODE
  (void)c;
  return false;
#else
  return IsDBCSLeadByte(static_cast<BYTE>(c));
#endif
}

// The units of the character at `p`: a lead byte pairs with the next byte
// unless that is the terminator.
int CharUnits(LPCTSTR p, BOOL dbcs) { return dbcs && IsLead(p[0]) && p[1] ? 2 : 1; }

UINT UnitValue(TCHAR c) {
#ifdef UNICODE
  return c;
#else
  // Without the cast a byte such as 0xE9 would be negative where char is signed and could not
  // equal the caller's value 0xE9.
  return static_cast<BYTE>(c);
#endif
}

TCHAR Fold(TCHAR c) {
#ifdef UNICODE
  return platform::UpperCaseUnit(c);
#else
  if (static_cast<BYTE>(c) < 0x80) return _totupper(c);
  CharUpperBuffA(&c, 1);
  return c;
#endif
}

// A character value as the units that spell it: none for 0, else one or,
// with `dbcs` in the 8-bit build, a lead and a trail byte.
struct CharUnitsOf {
  TCHAR unit[2];
  int count;
};

bool Encode(UINT value, BOOL dbcs, CharUnitsOf& out) {
  out.count = 0;
  // Zero is accepted and spells no units; as the new character it makes ReplaceChar delete the old
  // one.
  if (value == 0) return true;
#ifdef UNICODE
  (void)dbcs;
  if (value > 0xFFFF) return false;
  out.unit[0] = static_cast<TCHAR>(value);
  out.count = 1;
#else
  if (value <= 0xFF) {
    out.unit[0] = static_cast<char>(value);
    out.count = 1;
  } else {
    const UINT lead = value >> 8, trail = value & 0xFF;
    // A value such as 0x955C splits into lead 0x95 and trail 0x5C. A trail of 0 is refused because
    // it would end the text in the middle of the character.
    if (!dbcs || lead > 0xFF || trail == 0 || !IsDBCSLeadByte(static_cast<BYTE>(lead))) return false;
    out.unit[0] = static_cast<char>(lead);
    out.unit[1] = static_cast<char>(trail);
    out.count = 2;
  }
#endif
  return true;
}

bool SameUnits(LPCTSTR p, int units, const CharUnitsOf& c) {
  // The count is compared first, so a single '\' cannot match a pair that merely contains its
  // byte.
  if (units != c.count) return false;
  for (int i = 0; i < units; ++i)
    if (p[i] != c.unit[i]) return false;
  return true;
}

}  // namespace

BOOL HasDbcsLeadByte(LPCTSTR text) {
  if (!text || !ProductInfo.DbcsSystem) return FALSE;
  // Stepping unit by unit is enough here: the first lead byte ends the search, so no trail byte
  // behind it is ever tested.
  for (; *text; ++text)
    if (IsLead(*text)) return TRUE;
  return FALSE;
}

int CountChar(LPCTSTR text, int length, UINT ch, BOOL dbcs) {
  if (!text) return 0;
  int count = 0;
  for (int i = 0; i < length;) {
    // Pairs are skipped whole and not compared, so in the 8-bit build only single-byte characters
    // can be counted. The last unit within `length` is treated as single even when it is a lead
    // byte.
    if (dbcs && IsLead(text[i]) && i + 1 < length) {
      i += 2;
      continue;
    }
    if (UnitValue(text[i]) == ch) ++count;
    ++i;
  }
  return count;
}

int CountWideChar(const WCHAR* values, int count, WCHAR value) {
  if (!values) return 0;
  int found = 0;
  for (int i = 0; i < count; ++i)
    if (values[i] == value) ++found;
  return found;
}

BOOL IsBlankChar(TCHAR c) { return c == TEXT('\t') || c == TEXT('\n') || c == TEXT('\r') || c == TEXT(' '); }

BOOL IsBlankCharW(WCHAR c) { return c == u'\t' || c == u'\n' || c == u'\r' || c == u' '; }

// Case is ignored for single units only; double-byte characters must match exactly.
BOOL EqualNoCase(LPCTSTR a, LPCTSTR b, int length) {
  for (int i = 0; i < length;) {
    if (IsLead(a[i]) && i + 1 < length) {
      // The second unit of `b` is read only when the first ones are equal, so a `b` that has
      // already ended is not read past its terminator.
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) return FALSE;
      i += 2;
      continue;
    }
    if (Fold(a[i]) != Fold(b[i])) return FALSE;
    // Reached only when both units fold alike, so both texts end here and the rest of `length` is
    // not read.
    if (a[i] == 0) return TRUE;
    ++i;
  }
  return TRUE;
}

int StartsWith(LPCTSTR prefix, LPCTSTR text, BOOL caseSensitive) {
  // An empty prefix gives 0, the same as no match, so a result above 0 is both the answer and the
  // number of units to skip.
  if (!prefix || !text || !prefix[0]) return 0;
  const size_t length = _tcslen(prefix);
  const bool same = caseSensitive ? _tcsncmp(prefix, text, length) == 0
                                  : EqualNoCase(prefix, text, static_cast<int>(length)) != FALSE;
  return same ? static_cast<int>(length) : 0;
}

BOOL ReplaceChar(LPTSTR text, int size, UINT oldChar, UINT newChar, BOOL dbcs) {
  if (!text) return FALSE;
  CharUnitsOf from, to;
  // Both values are checked before the text is touched; one that the build or code page cannot
  // spell fails with the text unchanged.
  if (!Encode(oldChar, dbcs, from) || !Encode(newChar, dbcs, to)) return FALSE;
  // With no old character there is nothing to find, which counts as success.
  if (from.count == 0) return TRUE;
  // Measured first, so that a result that does not fit changes nothing.
  size_t length = 0;
  for (LPCTSTR p = text; *p;) {
    const int units = CharUnits(p, dbcs);
    length += SameUnits(p, units, from) ? to.count : units;
    p += units;
  }
  // Strictly less, for the terminator: "a,b" with ',' replaced by 0 measures 2 and needs a `size`
  // of at least 3.
  if (length >= static_cast<size_t>(size > 0 ? size : 0)) return FALSE;
  for (LPTSTR p = text; *p;) {
    const int units = CharUnits(p, dbcs);
    if (!SameUnits(p, units, from)) {
      p += units;
      continue;
    }
    (void)ReplaceRange(p, size - static_cast<int>(p - text), units, to.unit, to.count);  // measured above
    // Steps over what was just inserted, so the new character is not examined again, even when it
    // equals the old one. After a deletion the count is 0 and `p` already stands on the next
    // character.
    p += to.count;
  }
  return TRUE;
}

void ReplaceCharW(LPWSTR text, WCHAR oldChar, WCHAR newChar) {
  if (!text || !oldChar) return;
  // Works in place: each unit read writes at most one, so `write` cannot overtake `read`. With a
  // `newChar` of 0 the matches are dropped and the rest closes up.
  LPWSTR write = text;
  for (LPCWSTR read = text; *read; ++read) {
    if (*read != oldChar)
      *write++ = *read;
    else if (newChar)
      *write++ = newChar;
  }
  *write = 0;
}

BOOL ReplaceSubstring(LPTSTR text, int size, LPCTSTR find, LPCTSTR replacement) {
  if (!text || !find || !find[0]) return FALSE;
  const size_t findLength = _tcslen(find);
  const size_t newLength = replacement ? _tcslen(replacement) : 0;
  size_t length = _tcslen(text);
  // The difference may wrap around below zero, but unsigned addition still ends at the right sum:
  // replacing "XX" by "Y" in "aXXb" gives 4 + (1 - 2) = 3.
  for (LPCTSTR p = _tcsstr(text, find); p; p = _tcsstr(p + findLength, find)) length += newLength - findLength;
  if (length >= static_cast<size_t>(size > 0 ? size : 0)) return FALSE;
  // The search goes on behind the inserted text, so a replacement that contains `find` is not
  // replaced again and the matches are the same ones as measured.
  for (LPTSTR p = _tcsstr(text, find); p; p = _tcsstr(p + newLength, find))
    (void)ReplaceRange(p, size - static_cast<int>(p - text), static_cast<int>(findLength), replacement,
                       static_cast<int>(newLength));  // measured above
  return TRUE;
}

// Replaces the first `oldLength` units at `position` and shifts what follows. `room` counts the
// units from `position` to the end of the buffer, not the whole buffer, so callers subtract their
// offset. A null `newText` deletes, and on FALSE nothing has been changed.
BOOL ReplaceRange(LPTSTR position, int room, int oldLength, LPCTSTR newText, int newLength) {
  if (!position || oldLength < 0 || newLength < 0) return FALSE;
  if (!newText) newLength = 0;
  const size_t tail = _tcslen(position);
  if (static_cast<size_t>(oldLength) > tail) return FALSE;
  const size_t result = tail - oldLength + newLength;
  if (room <= 0 || result >= static_cast<size_t>(room)) return FALSE;
  // The tail moves first, terminator included, since a longer new text would overwrite its start.
  // In "abcdef" with 2 units replaced by 3, five units move from index 2 to 3, the result is 7
  // long and `room` must be at least 8.
  std::memmove(position + newLength, position + oldLength, (tail - oldLength + 1) * sizeof(TCHAR));
  // `newText` must not lie in the text being edited: the move above may already have changed it.
  if (newLength) std::memcpy(position, newText, newLength * sizeof(TCHAR));
  return TRUE;
}

int CommasToBackslashes(LPTSTR out, int size, LPCTSTR name) {
  if (!out || size < 1) return 0;
  CopyStringBounded(out, size, name);
  // One byte for another: the text cannot grow.
  (void)ReplaceChar(out, size, TEXT(','), TEXT('\\'), ProductInfo.DbcsSystem);
  return static_cast<int>(_tcslen(out));
}

int BackslashesToCommas(LPTSTR out, int size, LPCTSTR name) {
  if (!out || size < 1) return 0;
  CopyStringBounded(out, size, name);
  // One byte for another: the text cannot grow.
  (void)ReplaceChar(out, size, TEXT('\\'), TEXT(','), ProductInfo.DbcsSystem);
  return static_cast<int>(_tcslen(out));
}

// `out` must have room for MAX_PATH units, as no size is passed.
int CopyCommasToBackslashes(LPCTSTR name, LPTSTR out) { return CommasToBackslashes(out, MAX_PATH, name); }

int CopyBackslashesToCommas(LPCTSTR name, LPTSTR out) { return BackslashesToCommas(out, MAX_PATH, name); }

BOOL MultiSzContains(LPCTSTR list, LPCTSTR text, BOOL caseSensitive) {
  if (!list || !text) return FALSE;
  // Each step passes one entry and its terminator; an empty entry ends the list, so an empty
  // `text` is never found. lstrcmp and lstrcmpi compare by locale rules, not unit by unit.
  for (LPCTSTR p = list; *p; p += _tcslen(p) + 1)
    if ((caseSensitive ? lstrcmp(p, text) : lstrcmpi(p, text)) == 0) return TRUE;
  return FALSE;
}

BOOL MultiSzContainsSubstring(LPCTSTR list, LPCTSTR text, BOOL caseSensitive) {
  if (!list || !text) return FALSE;
  if (caseSensitive) {
    // Entries are searched one at a time, so a match cannot span two of them. An empty `text` is
    // found in any list that has an entry.
    for (LPCTSTR p = list; *p; p += _tcslen(p) + 1)
      if (_tcsstr(p, text)) return TRUE;
    return FALSE;
  }
  // Becomes the units of all entries with their terminators, without the final one: 5 for the
  // entries "ab" and "c", hence the + 1 in the allocation and the copy.
  size_t listLength = 0;
  while (list[listLength]) listLength += _tcslen(list + listLength) + 1;
  const size_t textLength = _tcslen(text);
  std::unique_ptr<TCHAR[]> lowList(new (std::nothrow) TCHAR[listLength + 1]);
  std::unique_ptr<TCHAR[]> lowText(new (std::nothrow) TCHAR[textLength + 1]);
  // A failed allocation gives the same answer as a text that is not in the list.
  if (!lowList || !lowText) return FALSE;
  std::memcpy(lowList.get(), list, (listLength + 1) * sizeof(TCHAR));
  std::memcpy(lowText.get(), text, (textLength + 1) * sizeof(TCHAR));
  // Lowered by length, because the list has terminators inside it and a call that stops at the
  // first would leave the later entries as they were.
  CharLowerBuff(lowList.get(), static_cast<DWORD>(listLength));
  CharLowerBuff(lowText.get(), static_cast<DWORD>(textLength));
  for (LPCTSTR p = lowList.get(); *p; p += _tcslen(p) + 1)
    if (_tcsstr(p, lowText.get())) return TRUE;
  return FALSE;
}
