// The wildcard matcher and the job name made from a document's title.
#include "support/base/text/NameMatching.h"

#include <cstring>

#include "platform/base/codepage.h"
#include "platform/base/tstring.h"
#include "platform/registry/registry.h"
#include "resources/vqxr132_ids.h"
#include "support/base/ProductInfo.h"
#include "support/base/text/BoundedText.h"
#include "support/base/text/PathText.h"
#include "support/base/text/ResourceStrings.h"
#include "support/base/text/TextUtilities.h"

namespace {

bool IsWildcard(TCHAR c) { return c == TEXT('?') || c == TEXT('*'); }

// The number of units before the next wildcard or the terminator; 0 when the pattern starts with a
// wildcard.
size_t LiteralRun(LPCTSTR pattern) {
  size_t n = 0;
  while (pattern[n] && !IsWildcard(pattern[n])) ++n;
  return n;
}

bool EndsWithNoCase(LPCTSTR text, LPCTSTR tail, size_t tailLength) {
  const size_t length = _tcslen(text);
  return length >= tailLength && EqualNoCase(text + length - tailLength, tail, static_cast<int>(tailLength));
}

// Consumes pattern and text together, one literal run and one wildcard per round. Recursion is
// needed only where a '*' is followed by a further wildcard, since several places in the text may
// then have to be tried.
bool Match(LPCTSTR pattern, LPCTSTR text) {
  for (;;) {
    const size_t run = LiteralRun(pattern);
    // No wildcard is left, so the rest of the text must have exactly the length of the run.
    if (!pattern[run]) return _tcslen(text) == run && EqualNoCase(text, pattern, static_cast<int>(run));
    if (!EqualNoCase(text, pattern, static_cast<int>(run))) return false;
    pattern += run;
    text += run;
    if (*pattern == TEXT('?')) {
      if (!*text) return false;
      ++pattern;
      ++text;
      continue;
    }
    while (*pattern == TEXT('*')) ++pattern;
    if (!*pattern) return true;
    const size_t next = LiteralRun(pattern);
    // The last literal run after a '*' can only match at the end of the text, so no search is
    // needed.
    if (!pattern[next]) return EndsWithNoCase(text, pattern, next);
    // Each place where the run occurs is tried until the rest matches too. In "*?" the run is
    // empty, so every place qualifies and the recursion decides.
    for (LPCTSTR at = text; *at; ++at)
      if (_tcsncmp(at, pattern, next) == 0 && Match(pattern + next, at + next)) return true;
    return false;
  }
}

int CharUnits(LPCTSTR p) {
#ifdef UNICODE
  (void)p;
  return 1;
#else
  // A lead byte directly before the terminator counts as one unit, so that callers do not step
  // past the end.
  return ProductInfo.DbcsSystem && IsDBCSLeadByte(static_cast<BYTE>(p[0])) && p[1] ? 2 : 1;
#endif
}

// Index and value of the last character, stepping over double-byte ones.
TCHAR LastChar(LPCTSTR text, int* index) {
#ifdef UNICODE
  return GetLastTextCharW(text, -1, index);
#else
  const WORD c = GetLastTextChar(text, -1, ProductInfo.DbcsSystem, index);
  return c > 0xFF ? TCHAR(1) : static_cast<TCHAR>(c);  // never '_'
#endif
}

void RemoveFront(LPTSTR text, size_t count) {
  // The ranges overlap, hence memmove; the 1 added takes the terminator along. `count` must not
  // exceed the text's length.
  std::memmove(text, text + count, (_tcslen(text) - count + 1) * sizeof(TCHAR));
}

// At most one form is removed, the first that matches. The counts are the lengths of the fixed
// parts.
void StripApplicationPart(LPTSTR text) {
  const size_t length = _tcslen(text);
  if (StartsWith(TEXT("http://"), text, FALSE)) {
    RemoveFront(text, 7);
  } else if (WildcardMatch(TEXT("Microsoft * - *"), text)) {
    // The match guarantees that " - " occurs, so the search cannot return null: "Microsoft Word -
    // Report" becomes "Report".
    RemoveFront(text, _tcsstr(text, TEXT(" - ")) - text + 3);
  } else if (WildcardMatch(TEXT("Visio-*"), text)) {
    RemoveFront(text, 6);
  } else if (WildcardMatch(TEXT("* - Notepad"), text)) {
    text[length - 10] = 0;
  }
}

bool IsForbidden(TCHAR c) {
  // In the 8-bit build a TCHAR may be negative for bytes above 0x7F; the test for c > 0 keeps
  // those from counting as control characters.
  if (c > 0 && c < TEXT(' ')) return true;
  for (LPCTSTR f = TEXT("\\/:*?<>|+\""); *f; ++f)
    if (c == *f) return true;
  return false;
}

void ReplaceForbidden(LPTSTR text) {
  for (LPTSTR p = text; *p;) {
    const int units = CharUnits(p);
    if (units == 1 && IsForbidden(*p)) *p = TEXT('_');
    p += units;
  }
}

void CutRegisteredExtension(LPTSTR text) {
  LPTSTR extension = GetExtensionPart(text);
  if (!extension || !*extension) return;
  HKEY key = nullptr;
  // The key is opened only to learn whether it exists. An extension without a key stays, and its
  // point later becomes '_'.
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, extension, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  RegCloseKey(key);
  *extension = 0;
}

// The front is trimmed by moving the caller's pointer, the end by writing terminators into the
// buffer. LastChar walks whole characters, so a trail byte with the value of '_' is not cut off.
void TrimUnderscores(LPTSTR& text) {
  while (*text == TEXT('_')) ++text;
  int last = 0;
  while (*text && LastChar(text, &last) == TEXT('_')) text[last] = 0;
}

// Works in place: `write` never gets ahead of `read`, because no more units are written than were
// read.
void CollapseUnderscores(LPTSTR text) {
  LPTSTR write = text;
  bool afterUnderscore = false;
  for (LPCTSTR read = text; *read;) {
    const int units = CharUnits(read);
    const bool underscore = units == 1 && *read == TEXT('_');
    if (!(underscore && afterUnderscore))
      for (int i = 0; i < units; ++i) *write++ = read[i];
    afterUnderscore = underscore;
    read += units;
  }
  *write = 0;
}

bool IsDeviceName(LPCTSTR name) {
  static const LPCTSTR kDevices[] = {TEXT("CON"), TEXT("PRN"), TEXT("AUX"), TEXT("NUL")};
  for (LPCTSTR device : kDevices)
    if (lstrcmpi(name, device) == 0) return true;
  const bool numbered = StartsWith(TEXT("COM"), name, FALSE) || StartsWith(TEXT("LPT"), name, FALSE);
  // The prefix match comes first, so name[3] is at worst the terminator. "COM1" is a device name,
  // "COM0" and "COM10" are not.
  return numbered && name[3] >= TEXT('1') && name[3] <= TEXT('9') && name[4] == 0;
}

}  // namespace

BOOL WildcardMatch(LPCTSTR pattern, LPCTSTR text) {
  if (!pattern || !text) return FALSE;
  return Match(pattern, text);
}

BOOL TitleToFileName(LPCTSTR title, LPTSTR out, int size) {
  if (!out || size < 1) return FALSE;
  LoadStringArgs(out, size, kStrDefaultJobName);
  if (!title || !title[0]) return FALSE;
  TCHAR work[MAX_PATH + 1];  // room for the '_' after a device name
  CopyStringBounded(work, MAX_PATH, title);
  StripApplicationPart(work);
  if (!work[0]) return FALSE;
  ReplaceForbidden(work);
  // The extension must be looked up before the points become '_', or it could no longer be found.
  // With ".doc" registered, "a..b.doc" goes to "a..b", then "a__b", and ends as "a_b".
  CutRegisteredExtension(work);
  (void)ReplaceChar(work, MAX_PATH, TEXT('.'), TEXT('_'), ProductInfo.DbcsSystem);  // one byte for another
  LPTSTR name = work;
  TrimUnderscores(name);
  if (!*name) return FALSE;
  CollapseUnderscores(name);
  // This test comes after the trimming, since "_CON_" turns into a device name only there.
  if (IsDeviceName(name)) _tcscat(name, TEXT("_"));
  CopyStringBounded(out, size, name);
  return TRUE;
}
