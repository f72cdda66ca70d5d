// Font resources added at run time: AddFontResource, AddFontResourceEx,
// RemoveFontResource and RemoveFontResourceEx.
//
// The font table keeps each added file once, by its full Windows path, with
// the number of times it was added; RemoveFontResource takes one addition
// back and drops the file when none is left, as Windows counts them. The
// font layer of GDI searches these files before the fonts of the host.
//
// The table belongs to this process and is emptied whenever the machine root
// or profile changes (on Windows a font added without FR_PRIVATE is seen by
// the whole session; no other process reads this table yet). The file's
// contents are not read here: a file that exists is taken, and whether it
// holds a usable font is found out when a font is chosen from it.
//
// Thread-safe.
#pragma once

#include <string>
#include <vector>

#include "platform/base/types.h"

#define FR_PRIVATE 0x10
#define FR_NOT_ENUM 0x20

// The number of fonts added (1), or 0 with the last error set:
// ERROR_FILE_NOT_FOUND when no file is there (also when its folder is
// missing), ERROR_ACCESS_DENIED for a folder, ERROR_INVALID_PARAMETER for a
// null name.
// The flags and `reserved` are accepted and ignored.
[[nodiscard]] int AddFontResourceA(LPCSTR fileName);
[[nodiscard]] int AddFontResourceW(LPCWSTR fileName);
[[nodiscard]] int AddFontResourceExA(LPCSTR fileName, DWORD flags, LPVOID reserved);
[[nodiscard]] int AddFontResourceExW(LPCWSTR fileName, DWORD flags, LPVOID reserved);
// FALSE with ERROR_FILE_NOT_FOUND when the file is not in the table. The file
// itself need not exist any more.
BOOL RemoveFontResourceA(LPCSTR fileName);
BOOL RemoveFontResourceW(LPCWSTR fileName);
BOOL RemoveFontResourceExA(LPCSTR fileName, DWORD flags, LPVOID reserved);
BOOL RemoveFontResourceExW(LPCWSTR fileName, DWORD flags, LPVOID reserved);

[[nodiscard]] inline int AddFontResource(LPCSTR f) { return AddFontResourceA(f); }
[[nodiscard]] inline int AddFontResource(LPCWSTR f) { return AddFontResourceW(f); }
[[nodiscard]] inline int AddFontResourceEx(LPCSTR f, DWORD l, LPVOID r) { return AddFontResourceExA(f, l, r); }
[[nodiscard]] inline int AddFontResourceEx(LPCWSTR f, DWORD l, LPVOID r) { return AddFontResourceExW(f, l, r); }
inline BOOL RemoveFontResource(LPCSTR f) { return RemoveFontResourceA(f); }
inline BOOL RemoveFontResource(LPCWSTR f) { return RemoveFontResourceW(f); }
inline BOOL RemoveFontResourceEx(LPCSTR f, DWORD l, LPVOID r) { return RemoveFontResourceExA(f, l, r); }
inline BOOL RemoveFontResourceEx(LPCWSTR f, DWORD l, LPVOID r) { return RemoveFontResourceExW(f, l, r); }

namespace platform {

struct AddedFontFile {
  std::u16string path;  // full Windows path, as first added
  int additions;        // >= 1
};

// The files in the font table, in the order they were first added.
std::vector<AddedFontFile> AddedFontFiles();

}  // namespace platform
