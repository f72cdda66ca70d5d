// UNC names: "\\server\rest", the form of network paths and printer names.
//
// In the 8-bit build on a double-byte system a backslash is only ever found
// as a character of its own, never as the trail byte of a double-byte
// character. Re-entrant; no state.
#pragma once

#include "platform/base/types.h"

// Whether the text begins with two backslashes (a null text does not).
[[nodiscard]] bool IsUncPath(LPCSTR text);
[[nodiscard]] bool IsUncPath(LPCWSTR text);

// The character after the first '\' that follows the two leading
// characters: the start of the share or printer part of "\\server\rest".
// The end of the text (its terminator) when there is no such '\'. A null
// text gives null.
LPCSTR SkipUncServer(LPCSTR name);
LPCWSTR SkipUncServer(LPCWSTR name);

// Whether the text begins with ",," (a UNC name whose backslashes were
// turned into commas); a null text does not.
[[nodiscard]] bool IsCommaUncName(LPCSTR text);
[[nodiscard]] bool IsCommaUncName(LPCWSTR text);

// Copies the server part of "\\server\rest" into `out` of `size`
// characters: with its two backslashes when `keepBackslashes`, else from
// the third character; up to the '\' after the server name. False, and
// `out` empty (when it has room), when there is no such '\' or `out` cannot
// hold the text and its terminator. The size is always given: there is no
// unbounded form.
[[nodiscard]] bool GetUncServerName(LPCSTR name, LPSTR out, int size, bool keepBackslashes);
[[nodiscard]] bool GetUncServerName(LPCWSTR name, LPWSTR out, int size, bool keepBackslashes);
// GetUncServerName without the backslashes into `server`, and *rest the
// share or printer part (SkipUncServer); true when that part is not empty.
[[nodiscard]] bool SplitUncName(LPCSTR name, LPSTR server, int size, LPCSTR* rest);
[[nodiscard]] bool SplitUncName(LPCWSTR name, LPWSTR server, int size, LPCWSTR* rest);
