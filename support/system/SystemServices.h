// Small services of the system: opening a file with the shell, putting text
// on the clipboard and expanding environment strings in place.
//
// Failures are reported through the error reporter. Any thread.
#pragma once

#include "platform/base/types.h"

// Copies `text` with its terminator into a movable global block and puts it
// on the clipboard as CF_TEXT (the 8-bit build's text; the UTF-16 build
// converts it through the ANSI code page). A failed OpenClipboard,
// SetClipboardData or CloseClipboard is reported by its name; the block is
// the clipboard's only when it took it. True when it did.
[[nodiscard]] bool CopyTextToClipboard(LPCTSTR text);
// Expands the environment strings of `text` (a buffer of `size`
// characters) into it from a copy; ExpandEnvironmentStrings' result (the
// characters needed, with the terminator). 0 after reporting "_tcsdup
// failed" when the copy cannot be made.
DWORD ExpandEnvironmentInPlace(LPTSTR text, DWORD size);
// Opens `file` with the shell's "open" verb (ShellExecute, SW_SHOWNORMAL)
// under the hourglass; `owner` (may be null) is disabled meanwhile and then
// given back its earlier enabled state. True when the shell took it;
// nothing is reported.
[[nodiscard]] bool ShellOpenFile(LPCTSTR file, HWND owner);
