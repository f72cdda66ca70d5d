// Deleting the spool files that other processes hand over "to be deleted
// after use".
//
// A sender's delete flag is taken for what the driver writes and hands
// over: a spool file, which starts with the spool-file signature. Any other
// file (a collection, a document of the user's, anything a record named)
// stays where it is, whatever the flag says. Any thread.
#pragma once

#include "platform/base/types.h"

// Whether the file at `path` starts with the spool-file signature.
[[nodiscard]] bool IsSpoolFile(LPCSTR path);
// Deletes the file at `path` (quietly, read-only attribute and all) when it
// is a spool file; true when it was deleted.
bool DeleteSpoolFile(LPCSTR path);
