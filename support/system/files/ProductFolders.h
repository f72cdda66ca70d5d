// The product's lists for the uninstaller and the dispatcher's upkeep
// under HKEY_LOCAL_MACHINE's product key.
//
// Nothing is reported to the user. Any thread may call these functions.
#pragma once

#include "platform/base/types.h"

// Records a rename for the dispatcher's housekeeping to carry out after the
// next start: the string value named `current` (the path as it will be
// found then; for a Windows 9x restart rename, the short path) with the
// data `final` (the path the file is to get), in the product key's "Rename"
// subkey, which is created when missing. True when written.
[[nodiscard]] bool AddUninstallRenameEntry(LPCTSTR current, LPCTSTR finalPath);

// The kinds of AddUninstallDeleteEntry.
constexpr int kUninstallDeleteFolder = 1;         // "Dir<n>"
constexpr int kUninstallDeleteFolderIfEmpty = 2;  // "IfEmptyDir<n>"
constexpr int kUninstallDeleteFile = 3;           // "File<n>" (any other kind too)
// The numbers of a kind's names run from 1 to this.
constexpr int kUninstallDeleteEntries = 99;

// Records a path for the uninstaller to delete, in the product key's
// "Delete" subkey (created when missing), under the first free name of its
// kind. True when written, or when a name of that kind already holds the
// path (compared without regard to case, wherever it is numbered); false
// when all names of the kind are taken or the write fails.
[[nodiscard]] bool AddUninstallDeleteEntry(LPCTSTR path, int kind);
