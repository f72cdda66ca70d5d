// The current date and time as text, in the user's short formats of
// win.ini [Intl]. Re-entrant.
#pragma once

#include "platform/base/types.h"
#include "platform/mfc/cstring.h"

// Today's local date in [Intl] sShortDate. In the format, "mmm" is the
// English month abbreviation, else "mm" the two-digit month, else "m" the
// month; "dd" the two-digit day, else "d" the day; "yyyy" the year, else
// "yy" its last two digits; letters match without regard to case and each
// placeholder is filled once, at its first occurrence. The placeholders are
// found in the format itself, never in text already filled in (so "Dec"
// cannot be taken for a day). Without sShortDate: "5 Mar 2026".
CString GetCurrentDateText();

// The local time of day: [Intl] iTime 0 gives the 12-hour form "1:05 PM"
// (s1159 and s2359 for the suffixes, hour 0 shown as 12), any other value or
// none the 24-hour form "13:05"; [Intl] sTime is the separator (":").
CString GetCurrentTimeText();

// Replaces the first occurrence of `pattern` in `text` (compared without
// case unless `matchCase`) with `replacement`. Returns 1 when replaced, 0
// when the pattern is empty or not found (text unchanged).
int ReplaceFirstInString(CString& text, LPCTSTR pattern, LPCTSTR replacement, BOOL matchCase);
