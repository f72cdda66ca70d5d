// Whole folder trees: copying and removing them.
//
// Symbolic links are never followed: a link inside a tree is removed as a
// link, and a tree whose top folder is itself a link loses only the link,
// never what it points to. Paths are MAX_PATH buffers. Any thread may call
// these; none locks.
#pragma once

#include "platform/base/types.h"

// Copies the files of `source` (a folder, or a wildcard such as "C:\in\*.txt")
// into the existing folder `destination`, replacing files there; with
// `recurse`, also every subfolder, creating it in the destination. Returns the
// number of files copied, or -1 when the pattern matches nothing or cannot be
// listed (not reported), or when a copy, a folder of the copy or the listing
// fails (message kStrFileCopyFailed with the file name and the destination
// path, kStrFolderCreateFailed with the folder, or the system-call error of
// "FindNextFile"). Files copied before a failure stay copied.
[[nodiscard]] int CopyTree(LPCTSTR source, LPCTSTR destination, bool recurse);

// Deletes every file and subfolder of `folder`, then the folder. Unless quiet,
// the first file that cannot be deleted is reported (message
// kStrFileDeleteFailed with its path and the system's error text) and ends the
// removal; when quiet, the other files are still deleted and nothing is shown.
// True only when the folder is gone.
[[nodiscard]] bool RemoveDirectoryTree(LPCTSTR folder, bool quiet);
