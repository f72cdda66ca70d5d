// The wildcard matcher, and the rule that turns a document's title into
// the file name of its print job.
#pragma once

#include "platform/base/types.h"

// '?' matches exactly one unit (one byte in the 8-bit build), '*' any run of
// units including none; every other character matches without regard to
// case (EqualNoCase). One exception is kept on purpose, since callers'
// patterns were written against it: the literal run that follows a '*' and
// is itself followed by another wildcard is searched for with case, so "*x*"
// does not match "aXb" while "*X" matches "ax". An empty pattern matches only
// an empty text.
[[nodiscard]] BOOL WildcardMatch(LPCTSTR pattern, LPCTSTR text);

// The file name (without extension) for a print job of the document `title`,
// into `out` of `size` units (MAX_PATH for a job name).
//
// `out` first receives resource string kStrDefaultJobName, the default job
// name; FALSE leaves it there: for an empty title, or when nothing usable is
// left. Else the application's part of the title is stripped (a leading
// "http://"; the text before the first " - " of "Microsoft * - *"; the
// "Visio-" of "Visio-*"; the " - Notepad" of "* - Notepad"), every character
// that a file name cannot hold (\ / : * ? < > | + " and every control
// character) becomes '_', the extension goes when HKEY_CLASSES_ROOT knows it
// as a file type, every '.' becomes '_', '_' at either end goes and a run of
// '_' becomes one. A name that Windows keeps for a device (CON, PRN, AUX, NUL,
// COM1 to COM9, LPT1 to LPT9) gets a '_' appended, so that the job's file
// cannot open the device. Double-byte characters are stepped over whole when
// ProductInfo.DbcsSystem is set, so their trail bytes are never replaced.
[[nodiscard]] BOOL TitleToFileName(LPCTSTR title, LPTSTR out, int size);
