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
// Only the first occurrence of each pattern is examined, and only while it
// starts no later than the earliest one examined so far, so a rejected
// early candidate hides every later one. When memory is short the failure
// is reported and no link is found. Re-entrant.
CStringA FindUrl(LPCSTR text, int* position, int* length);
