// Splitting text into lines and list items, and joining list items with the
// user's list separator (win.ini [Intl] sList). Re-entrant.
#pragma once

#include "platform/base/types.h"
#include "platform/mfc/cstringarray.h"

// Sets `lines` to the lines of the text. Without any LF the whole text is
// one line (CRs stay in it); otherwise CR LF, a lone CR and a lone LF each
// end a line, and what follows the last break is the last line (possibly
// empty). With `dbcs` (8-bit build), double-byte characters are stepped over
// whole. Returns the number of lines.
int SplitTextLines(LPCTSTR text, BOOL dbcs, CStringArray& lines);

// Appends the items of a separated list to `items` (not cleared first): the
// separator is the one given, else [Intl] sList (","). Items are trimmed of
// white space; empty items between two separators stay, a separator at the
// very end adds none. Returns the array's size.
int SplitListText(LPCTSTR text, CStringArray& items, LPCTSTR separator);

// Joins the items in order with the separator (the one given, else [Intl]
// sList). A separator goes before an item whenever the text so far is not
// empty, so leading empty items add nothing.
CString JoinWithListSeparator(const CStringArray& items, LPCTSTR separator);
