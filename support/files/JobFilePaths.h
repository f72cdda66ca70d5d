// Which spool files a process may be told to read and delete by another.
//
// Paths are TCHAR buffers of at most MAX_PATH characters. Any thread.
#pragma once

#include "platform/base/types.h"

// Whether a spool-file path handed over by another process names a file the
// dispatcher and the viewer may read and delete: a plain file (not a
// symbolic link) inside the user's jobs folder, or inside the temporary
// folder, where the driver makes its job file when the dispatcher gives it no
// name. Any other path is refused, whatever the sender says. A relative path
// is judged by its full form; the folders themselves are not files in them.
bool IsJobFilePath(LPCTSTR path);
