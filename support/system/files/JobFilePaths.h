// Which spool files a process may be told to read and delete by another.
//
// Paths are TCHAR buffers of at most MAX_PATH characters. Any thread.
#pragma once

#include "platform/base/types.h"

// Whether a spool-file path handed over by another process names a file the
// dispatcher, the viewer and the driver may read, write and delete: a plain
// file (not a symbolic link) right in the user's jobs folder, or right in the
// temporary folder with the name of a job file that the driver or the
// dispatcher makes there (IsProductTempFileName). A file in a subfolder is
// refused, so that no link below the folder (a linked folder) leads a path
// out of it; so is any other path, whatever the sender says. A relative path
// is judged by its full form; the folders themselves are not files in them.
[[nodiscard]] bool IsJobFilePath(LPCTSTR path);
// IsJobFilePath of a full path in normal form only (GetFullPathName gives it
// back unchanged), as the records of the dispatcher protocol carry them.
[[nodiscard]] bool IsNormalJobFilePath(LPCTSTR path);
// Whether `name` (a file name, no folder) has the form of the temporary
// files the product makes (CreateTempFile): "~VQ", something, ".tmp",
// without regard to case.
[[nodiscard]] bool IsProductTempFileName(LPCTSTR name);
