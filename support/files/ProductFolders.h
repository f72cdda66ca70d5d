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
