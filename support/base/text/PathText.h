// Path arithmetic on character buffers: joining, taking paths apart, the
// full form of a path, and the paths of modules and system folders.
//
// Paths are TCHAR buffers of MAX_PATH (260) characters unless a size is
// given. In the 8-bit build on a double-byte system (ProductInfo.DbcsSystem)
// a backslash, dot or colon is only ever found as a character of its own,
// never as the trail byte of a double-byte character ("表" is 0x95 0x5C in
// code page 932). Nothing here touches the file system unless said.
// Re-entrant; no state between calls.
#pragma once

#include "platform/base/types.h"

// folder + '\' + name, with no '\' added when the folder is empty or already
// ends in one; the name alone when it holds ':' or '\' (it is a path of its
// own). `out` (MAX_PATH) may be either input. A result that would not fit is
// not cut: `out` becomes empty, so that the cut path can never name another
// file. Returns `out`.
LPTSTR JoinPath(LPCTSTR folder, LPCTSTR name, LPTSTR out);

// JoinPath of the system folder (GetSystemDirectory) and `name`.
LPTSTR MakeSystemDirPath(LPCTSTR name, LPTSTR out);

// Whether the last character of the text is a '\'.
[[nodiscard]] bool EndsWithBackslash(LPCTSTR text);
// The first '\' of the text, or null when there is none.
LPTSTR FindBackslash(LPCTSTR text);
// The character after the last '\', or the whole path when there is none.
LPTSTR GetFileNamePart(LPCTSTR path);
// The last '.' of the path when no '\' follows it, else its terminator.
LPTSTR GetExtensionPart(LPCTSTR path);
// The file-name part without its extension, into `out` (MAX_PATH). Returns
// `out`.
LPTSTR GetFileTitlePart(LPCTSTR path, LPTSTR out);

// The full form of a path (GetFullPathName: against the current directory,
// "." and ".." resolved) into `out` of `size` characters. Returns the length,
// or 0 with `out` empty when the path is not valid or does not fit.
int GetFullPath(LPCTSTR path, LPTSTR out, int size);

// The folder of a path, into `out` (MAX_PATH). A path that IsDirectoryPath
// accepts is copied unchanged; otherwise its full form is cut at its last
// '\' ("C:\a\b.txt" gives "C:\a"), and a bare drive left over gets its '\'
// back ("C:\b.txt" gives "C:\"). Empty when there is no full form. Touches
// the file system through IsDirectoryPath. Returns `out`.
LPTSTR GetPathFolder(LPCTSTR path, LPTSTR out);

// False for a null or empty path; true when it ends in '\'; otherwise true
// when it names an existing folder.
[[nodiscard]] bool IsDirectoryPath(LPCTSTR path);

// The path after a leading "\\?\UNC\" (8 characters), "!\??\" (5),
// "\\?\" or "\??\" (4), compared without case; else the path itself.
// Being a pointer into the path, it cannot give a UNC path back its two
// leading backslashes: "\\?\UNC\server\share" gives "server\share".
LPCTSTR StripNtPathPrefix(LPCTSTR path);

// GetModuleFileName into `out` of `size` characters, always terminated (a
// path that does not fit is cut). Returns the length, 0 on failure (`out`
// empty).
int GetModuleFilePath(HMODULE module, LPTSTR out, int size);
int GetModuleFilePathW(HMODULE module, LPWSTR out, int size);

// The drive and folder of the program file, ending in '\', into `out`
// (MAX_PATH). Returns the length, 0 on failure.
int GetExeFolder(LPTSTR out);

// True for a null pointer or an empty text.
[[nodiscard]] bool IsEmptyStringW(LPCWSTR text);
