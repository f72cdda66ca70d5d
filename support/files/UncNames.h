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

// The server part of "\\server\rest" into `out` of `size` characters (a
// negative size: unbounded), with its two backslashes when `keepBackslashes`
// is set: false, with `out` empty, when no '\' follows the server name or
// the text with its terminator does not fit.
bool GetUncServerName(LPCTSTR name, LPTSTR out, int size, bool keepBackslashes);
// GetUncServerName without the backslashes, and *rest at the part after the
// server; true when that part is not empty.
bool SplitUncName(LPCTSTR name, LPTSTR server, int size, LPCTSTR* rest);
