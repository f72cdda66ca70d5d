/*
 * Builds texts of the current local date and time from the clock and the user's [Intl] settings,
 * and replaces the first match in a string. The date is made in two stages: the placeholders are
 * first collected with their positions and values, then the format is filled in from that list.
 * The time needs only a choice between two fixed layouts.
 */
#include "support/base/text/DateTimeText.h"

#include <algorithm>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/codepage.h"
#include "platform/base/format.h"
#include "platform/base/tstring.h"
#include "platform/registry/profile.h"

namespace {

const LPCTSTR kMonths[] = {TEXT("Jan"), TEXT("Feb"), TEXT("Mar"), TEXT("Apr"), TEXT("May"), TEXT("Jun"),
                           TEXT("Jul"), TEXT("Aug"), TEXT("Sep"), TEXT("Oct"), TEXT("Nov"), TEXT("Dec")};

CString Upper(const CString& text) {
  CString upper = text;
  upper.MakeUpper();
  return upper;
}

// A stretch of the format to be replaced; `position` and `length` count in the original format,
// not in the text being filled in.
struct Placeholder {
  int position;
  int length;
  CString value;
};

// Finds the first of `patterns` (in order of preference) in the upper-cased
// format and adds it with its value.
void FindPlaceholder(const CString& upperFormat, std::initializer_list<std::pair<LPCTSTR, CString>> patterns,
                     std::vector<Placeholder>& found) {
  // The longer patterns must come first, since "M" would also be found inside "MMM". At most one
  // entry is added for each call.
  for (const auto& [pattern, value] : patterns) {
    const int position = upperFormat.Find(pattern);
    if (position >= 0) {
      found.push_back({position, static_cast<int>(_tcslen(pattern)), value});
      return;
    }
  }
}

CString Number(LPCTSTR format, int value) {
  CString text;
  text.Format(format, value);
  return text;
}

}  // namespace

int ReplaceFirstInString(CString& text, LPCTSTR pattern, LPCTSTR replacement, BOOL matchCase) {
  if (!pattern || !*pattern) return 0;
  // Without case, the search runs on upper-cased copies; the position found there is applied to
  // `text` itself, which keeps its own case around the replacement.
  const int position = matchCase ? text.Find(pattern) : Upper(text).Find(Upper(CString(pattern)));
  if (position < 0) return 0;
  text = text.Left(position) + CString(replacement) + text.Mid(position + static_cast<int>(_tcslen(pattern)));
  return 1;
}

CString GetCurrentDateText() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  TCHAR format[40];
  GetProfileString(TEXT("Intl"), TEXT("sShortDate"), TEXT(""), format, 40);
  // The clamp keeps the index within the twelve names.
  const LPCTSTR month = kMonths[std::clamp<int>(now.wMonth, 1, 12) - 1];
  if (!format[0]) {
    CString text;
    text.Format(TEXT("%d %s %d"), now.wDay, month, now.wYear);
    return text;
  }
  // Every placeholder is located in the format as given, and all are filled
  // in one pass from the right, so an inserted text is never searched.
  const CString original(format);
  const CString upper = Upper(original);
  // The width of 2 is only a minimum, so 2026 stays whole here and Right(2) gives "26".
  const CString year = Number(TEXT("%02d"), now.wYear);
  std::vector<Placeholder> placeholders;
  FindPlaceholder(upper,
                  {{TEXT("MMM"), CString(month)},
                   {TEXT("MM"), Number(TEXT("%02d"), now.wMonth)},
                   {TEXT("M"), Number(TEXT("%d"), now.wMonth)}},
                  placeholders);
  FindPlaceholder(upper, {{TEXT("DD"), Number(TEXT("%02d"), now.wDay)}, {TEXT("D"), Number(TEXT("%d"), now.wDay)}},
                  placeholders);
  FindPlaceholder(upper, {{TEXT("YYYY"), year}, {TEXT("YY"), year.Right(2)}}, placeholders);
  // Values may be longer or shorter than their placeholders, so the rightmost goes first and the
  // positions to its left stay valid. For "d.m.yyyy" on 15 March 2026 the order is 4, 2, 0: the
  // two-digit day goes in last, when nothing is left to shift.
  std::sort(placeholders.begin(), placeholders.end(),
            [](const Placeholder& a, const Placeholder& b) { return a.position > b.position; });
  CString text = original;
  for (const Placeholder& p : placeholders) text = text.Left(p.position) + p.value + text.Mid(p.position + p.length);
  return text;
}

CString GetCurrentTimeText() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  TCHAR separator[3];
  GetProfileString(TEXT("Intl"), TEXT("sTime"), TEXT(":"), separator, 3);
  CString text;
  // The default of -1 makes a missing entry count as the 24-hour form.
  if (static_cast<int>(GetProfileInt(TEXT("Intl"), TEXT("iTime"), -1)) != 0) {
    text.Format(TEXT("%02d%s%02d"), now.wHour, separator, now.wMinute);
    return text;
  }
  TCHAR am[10], pm[10];
  GetProfileString(TEXT("Intl"), TEXT("s1159"), TEXT("AM"), am, 10);
  GetProfileString(TEXT("Intl"), TEXT("s2359"), TEXT("PM"), pm, 10);
  int hour = now.wHour;
  // The suffix must be chosen before the hour is reduced: 13 becomes 1 PM, 12 becomes 0 and then
  // 12 PM, and 0 becomes 12 AM.
  const LPCTSTR suffix = hour > 11 ? pm : am;
  if (hour > 11) hour -= 12;
  if (hour == 0) hour = 12;
  text.Format(TEXT("%d%s%02d %s"), hour, separator, now.wMinute, suffix);
  return text;
}
