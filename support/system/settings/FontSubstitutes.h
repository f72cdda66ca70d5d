// Font substitutes: the face names that win.ini [FontSubstitutes] replaces.
//
// An entry "face=other" replaces a face name; an entry "face,charset=
// other,charset" replaces a face name together with its character set
// (the character set as a decimal number). Nothing is reported. Any thread
// may call these functions.
#pragma once

#include "platform/base/types.h"
#include "platform/gdi/logfont.h"

// When [FontSubstitutes] has an entry for `face` (a buffer of LF_FACESIZE
// characters), copies its value over it (cut to LF_FACESIZE - 1 characters,
// never in half a double-byte character) and returns true.
[[nodiscard]] bool SubstituteFaceName(LPTSTR face);

// SubstituteFaceName of lfFaceName; when that finds nothing, the entry
// "face,charset" of the font's face and lfCharSet: its value's part before
// the comma becomes lfFaceName, and the number after it, when it is a
// character set (0 to 255), lfCharSet. True when the face name was
// replaced.
[[nodiscard]] bool ApplyFontSubstitutes(LOGFONT& font);
