// Shell links (.lnk files) through the shell's link object, links to a
// printer of the Printers folder, and the item-list and STRRET helpers.
//
// The caller has initialised COM on its thread (CoInitialize). Nothing is
// reported to the user: every failing shell call makes the function return
// 0. Item lists are the shell's: items each starting with their 16-bit size
// (the size field counted), ended by a 16-bit 0; lists handed in are
// trusted to be well formed (they come from the shell). Any thread.
//
// The 8-bit build uses IShellLinkA, the UTF-16 build IShellLinkW, so that
// neither converts its texts through another character set.
#pragma once

#include "platform/base/types.h"
#include "platform/shell/com.h"
#include "platform/shell/item_list.h"
#include "platform/shell/shell_folders.h"

// A name read without a size from the caller is cut to this many characters.
constexpr int kDefaultStrRetSize = 256;

// Saves a link to `target` as `linkFile`. Description, working folder,
// arguments and icon file may be null (left unset); the show command is
// always set. 1 when the link file was saved.
[[nodiscard]] int CreateShellLink(LPCTSTR target, LPCTSTR linkFile, LPCTSTR description, LPCTSTR workingFolder,
                                  int showCommand, LPCTSTR arguments, LPCTSTR iconFile, int iconIndex);

// Saves a link to the printer of the Printers folder whose display name is
// exactly `printer` (case counts). 1 when saved; 0, with no file written,
// when no printer has that name.
[[nodiscard]] int CreatePrinterShortcut(LPCTSTR printer, LPCTSTR linkFile);

// 1 when the link file points into the Printers folder; with `printer`
// (size characters, may be null) it also receives the printer's name (cut
// to fit). 0 with `printer` empty otherwise (also for a link that cannot be
// loaded).
[[nodiscard]] int GetPrinterOfLink(LPCTSTR linkFile, LPTSTR printer, int size);

// The text of a STRRET into `out` (size characters; kDefaultStrRetSize when
// size is 0 or less): STRRET_WSTR is converted (in the 8-bit build through
// the ANSI code page) and freed with `malloc`; STRRET_OFFSET is read from
// `item` at the offset, bounded by the item's size; STRRET_CSTR from the
// record. Any other type, or an offset outside the item, gives an empty
// text.
void StrRetToText(IMalloc* malloc, LPCITEMIDLIST item, STRRET* name, LPTSTR out, int size);

// The list's size in bytes without its terminator (0 for null).
[[nodiscard]] UINT GetIdListSize(LPCITEMIDLIST list);
// A new list of `malloc` holding the items of `first` then those of
// `second`; null when the allocation fails.
[[nodiscard]] LPITEMIDLIST ConcatIdLists(IMalloc* malloc, LPCITEMIDLIST first, LPCITEMIDLIST second);
// True when `list` is at least as long as `prefix` and begins with its
// bytes.
[[nodiscard]] bool IsIdListPrefix(LPCITEMIDLIST list, LPCITEMIDLIST prefix);
