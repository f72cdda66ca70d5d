/*
 * Splits text into lines or list items and joins items into a list. The two list functions get
 * their separator from the same helper, so a list joined with the user's separator is split with
 * the same one as long as the setting does not change. The line splitter works on its own and
 * steps through the text by whole characters.
 */
#include "support/base/text/ListText.h"

#include "platform/base/codepage.h"
#include "platform/base/tstring.h"
#include "platform/registry/profile.h"

namespace {

constexpr int kSeparatorSize = 8;

// The separator to use: the caller's, else the user's list separator.
CString ListSeparator(LPCTSTR separator) {
  // An empty separator counts as none given.
  if (separator && *separator) return CString(separator);
  TCHAR user[kSeparatorSize];
  GetProfileString(TEXT("Intl"), TEXT("sList"), TEXT(","), user, kSeparatorSize);
  return CString(user);
}

bool IsLead(LPCTSTR p, BOOL dbcs) {
#ifdef UNICODE
  (void)p;
  (void)dbcs;
  return false;
#else
  // The test of p[1] keeps a step of two from jumping over the terminator.
  return dbcs && IsDBCSLeadByte(static_cast<BYTE>(*p)) && p[1] != 0;
#endif
}

}  // namespace

int SplitTextLines(LPCTSTR text, BOOL dbcs, CStringArray& lines) {
  lines.RemoveAll();
  if (!text) text = TEXT("");
  bool anyLineFeed = false;
  for (LPCTSTR p = text; *p; p += IsLead(p, dbcs) ? 2 : 1)
    if (*p == TEXT('\n')) anyLineFeed = true;
  if (!anyLineFeed) {
    lines.Add(CString(text));
    return static_cast<int>(lines.GetSize());
  }
  LPCTSTR start = text;
  for (LPCTSTR p = text; *p;) {
    if (IsLead(p, dbcs)) {
      p += 2;
      continue;
    }
    if (*p != TEXT('\r') && *p != TEXT('\n')) {
      ++p;
      continue;
    }
    lines.Add(CString(start, static_cast<int>(p - start)));
    // CR LF is passed in one step, or it would give an extra empty line: "a\r\nb\n" gives "a", "b"
    // and "".
    p += (p[0] == TEXT('\r') && p[1] == TEXT('\n')) ? 2 : 1;
    start = p;
  }
  lines.Add(CString(start));
  return static_cast<int>(lines.GetSize());
}

int SplitListText(LPCTSTR text, CStringArray& items, LPCTSTR separator) {
  const CString sep = ListSeparator(separator);
  CString rest(text ? text : TEXT(""));
  while (!rest.IsEmpty()) {
    // The user's setting may itself be empty; the whole text is then one item.
    const int at = sep.IsEmpty() ? -1 : rest.Find(sep.GetString());
    CString item = at < 0 ? rest : rest.Left(at);
    rest = at < 0 ? CString() : rest.Mid(at + sep.GetLength());
    item.TrimRight();
    item.TrimLeft();
    // "a, ,b," adds "a", "" and "b"; the rest is then empty and the loop ends.
    items.Add(item);
  }
  return static_cast<int>(items.GetSize());
}

CString JoinWithListSeparator(const CStringArray& items, LPCTSTR separator) {
  const CString sep = ListSeparator(separator);
  CString joined;
  for (int i = 0; i < static_cast<int>(items.GetSize()); ++i) {
    // The test is on the text, not the index: "", "a", "", "b" join to "a,,b".
    if (!joined.IsEmpty()) joined += sep;
    joined += items[i];
  }
  return joined;
}
