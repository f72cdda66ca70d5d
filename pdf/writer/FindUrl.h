// FindUrl: the link recogniser that the PDF text output runs over every
// piece of single-byte text: the first web, file, ftp or mail address in
// it, with the address a link to it should carry.
#pragma once

#include "platform/base/types.h"
#include "platform/mfc/cstring.h"

// The first link of the NUL-terminated `text` (the ANSI code page): its
// address (an empty string when there is none), the index of its first
// character in `position` (-1 when none) and the number of text characters
// it covers in `length` (0 when none). Patterns, in the order they are
// tried, with what goes before the address: "file://", "ftp://", "ftp."
// ("ftp://"), "http://", "https://", "www." ("http://"), "mailto:", "@"
// ("mailto:"); they are found without regard to case and go into the
// address in lower case, the rest of the address keeps the text's case.
// The link is the earliest candidate that makes one (where two patterns
// start at the same place, the later in that order); a candidate that makes
// none hides nothing behind it. When memory is short the failure is
// reported and no link is found. Re-entrant.
CStringA FindUrl(LPCSTR text, int* position, int* length);
