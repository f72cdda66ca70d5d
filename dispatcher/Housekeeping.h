// The dispatcher's housekeeping at a full start: the file operations an
// installation or removal left pending, and the recovery of the job files
// the viewer held when the previous session ended.
//
// Registry lists (under the product key kProductKeyPath):
// - HKEY_LOCAL_MACHINE ...\Delete: string values whose data is a path and
//   whose name says the kind by its beginning (without case): "Dir" a
//   folder removed with everything in it, "IfEmptyDir" a folder removed
//   only when empty, anything else a file.
// - HKEY_LOCAL_MACHINE ...\Rename: string values named by the source path,
//   whose data is the destination.
// - HKEY_CURRENT_USER ...\TempFiles (CTempFileList): the viewer's job files
//   with their flag words.
// These are written by others (installation, removal, the viewer), so
// every path is checked before it is acted on: only a full path below a
// drive's or share's root is taken (a drive or share root, a relative or
// empty path is dropped from its list without touching anything).
//
// Main thread, during start-up, under the housekeeping mutexes.
#pragma once

#include <vector>

#include "dispatcher/CJobQueue.h"
#include "platform/base/types.h"

// Walks both lists from the last value to the first. Delete: a folder tree
// or file that is gone loses its value, one that could not be removed keeps
// it for the next start; "IfEmptyDir" values go in any case. Rename: when
// the source exists it replaces the destination in one step and the value
// goes only when that succeeded; a missing source only loses its value.
// Each key is deleted once it is empty.
void RunPendingFileOperations();

// The job files of the TempFiles list that still exist. None: nothing asked,
// nothing returned (the list stays). Otherwise question kStrLeftoverJobsQuestion
// (Yes in silent mode): Yes returns them ordered by their position in the
// viewer's former document (the low 16 bits of the flag word; equal
// positions keep the list's order), No deletes those flagged
// CTempFileList::kTempFileDelete. Either way the list is emptied; no other
// file is deleted.
std::vector<LeftoverEntry> CollectLeftoverJobs();

// Whether `path` is a full path below a root ("C:\x", "\\server\share\x"),
// with or without one trailing backslash.
[[nodiscard]] bool IsPathBelowRoot(LPCSTR path);
