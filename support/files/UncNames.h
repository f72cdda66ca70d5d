// UNC names: "\\server\rest", the form of network paths and printer names.
//
// In the 8-bit build on a double-byte system a backslash is only ever found
// as a character of its own, never as the trail byte of a double-byte
// character. Re-entrant; no state.
#pragma once

#include "platform/base/types.h"

// Whether the text begins with two backslashes (a null text does not).
bool IsUncPath(LPCSTR text);
bool IsUncPath(LPCWSTR text);

// The character after the first '\' that follows the two leading
// characters: the start of the share or printer part of "\\server\rest".
// The end of the text (its terminator) when there is no such '\'. A null
// text gives null.
LPCSTR SkipUncServer(LPCSTR name);
LPCWSTR SkipUncServer(LPCWSTR name);
