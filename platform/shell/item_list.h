// Item lists (the shell's names of folders and other items), the task
// allocator that hands them out, and the file-system path of an item.
//
// An item list names a file-system folder by its path in one item, or an
// item that has no file-system path (the Printers folder, and a printer in
// it as a second item: platform/shell/shell_folders.h). It is a block of
// the task allocator: the caller of the function that gave it
// frees it with CoTaskMemFree (or ILFree). Thread-safe.
#pragma once

#include <string>

#include "platform/base/types.h"

#pragma pack(push, 1)
struct SHITEMID {
  USHORT cb;  // the size of this item, cb included; 0 ends the list
  BYTE abID[1];
};
struct ITEMIDLIST {
  SHITEMID mkid;
};
#pragma pack(pop)
typedef ITEMIDLIST* LPITEMIDLIST;
typedef const ITEMIDLIST* LPCITEMIDLIST;
typedef ITEMIDLIST* PIDLIST_ABSOLUTE;
typedef const ITEMIDLIST* PCIDLIST_ABSOLUTE;

// The task allocator. CoTaskMemAlloc gives null when out of memory;
// CoTaskMemFree accepts null.
LPVOID CoTaskMemAlloc(SIZE_T size);
void CoTaskMemFree(LPVOID block);
void ILFree(LPITEMIDLIST list);

// Copies the item's file-system path (MAX_PATH characters with the NUL) to
// `path`. FALSE with `path` empty when the item has none or the list is
// null.
BOOL SHGetPathFromIDListA(PCIDLIST_ABSOLUTE list, LPSTR path);
BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE list, LPWSTR path);
inline BOOL SHGetPathFromIDList(PCIDLIST_ABSOLUTE l, LPSTR p) { return SHGetPathFromIDListA(l, p); }
inline BOOL SHGetPathFromIDList(PCIDLIST_ABSOLUTE l, LPWSTR p) { return SHGetPathFromIDListW(l, p); }

namespace platform {
// A new item list of the task allocator: the folder `path` (UTF-8), or with
// an empty path an item that has no file-system path. Null when out of
// memory or the path does not fit in MAX_PATH characters.
[[nodiscard]] LPITEMIDLIST MakeItemList(const std::string& path);
// The number of task-allocator blocks not yet freed, for tests that check
// that a caller frees what it was given.
[[nodiscard]] size_t LiveTaskMemoryBlocks();
}  // namespace platform
