// Operations on files and folders: deleting, copying, creating folders,
// temporary files, writing a whole file, and unique file names.
//
// Paths are MAX_PATH buffers (see PathText.h). Functions with a `quiet`
// flag show their own message boxes (through the error reporter) only when
// it is not set; the others report as each one says. No data is lost on a
// failure: a copy that fails leaves the source and any existing destination
// as they were, and a file is only replaced by a complete new one. Any
// thread may call them; none locks.
#pragma once

#include "platform/base/types.h"

// Deletes a file, read-only or not (its attributes are cleared only when
// needed, and restored when the delete still fails). A file that is not there
// counts as deleted. Message kStrFileDeleteFailed (the path) on failure unless
// quiet.
[[nodiscard]] bool ForceDeleteFile(LPCTSTR path, bool quiet);
// JoinPath(folder, name) then ForceDeleteFile.
[[nodiscard]] bool DeleteFileIn(LPCTSTR folder, LPCTSTR name, bool quiet);

// Copies source over destination, replacing an existing destination even
// when it is read-only; a failed copy leaves the destination as it was
// (read-only again if it was). Nothing is reported; the last error tells
// why on failure.
[[nodiscard]] bool CopyFileReplacing(LPCTSTR source, LPCTSTR destination);

// With `overwrite`, CopyFileReplacing; without it, copies only when no
// destination exists, and never touches one that does. Message
// kStrFileCopyFailed (the source's file name, the destination) on failure
// unless quiet.
[[nodiscard]] bool CopyFileOver(LPCTSTR source, LPCTSTR destination, bool overwrite, bool quiet);
// False without a message when source folder\name is not a file or the
// destination folder is not a folder; an empty or null destination name is
// the source name; then CopyFileOver.
[[nodiscard]] bool CopyFileBetweenFolders(LPCTSTR sourceFolder, LPCTSTR name, LPCTSTR destinationFolder,
                                          LPCTSTR destinationName, bool overwrite, bool quiet);

// The folder part of `path` (MAX_PATH units), its last backslash kept, into
// `folder`: where a temporary file beside `path` goes.
void FolderOf(LPCTSTR path, LPTSTR folder);
// Puts a complete temporary file in the place of `destination`; on failure
// the temporary file is removed, the destination stays, and the last error
// is the move's.
[[nodiscard]] bool ReplaceWithTemp(LPCTSTR temp, LPCTSTR destination);

// Creates one folder; a folder already there is success. Message
// kStrFolderCreateFailed (the path) on any failure, a file of that name
// included.
[[nodiscard]] bool CreateOneFolder(LPCTSTR path);
// Creates every missing folder of `path` (drive or UNC share first). True
// for an empty path or when the whole path is a folder at the end.
[[nodiscard]] bool CreateFolderPath(LPCTSTR path);

// Creates a new, empty temporary file "~VQ<hex>.tmp" in `folder` (null or
// empty: the temporary folder) and writes its path to `out` (MAX_PATH).
// Returns the path's length, 0 with `out` empty on failure (not reported).
int CreateTempFile(LPTSTR out);
int CreateTempFileIn(LPCTSTR folder, LPTSTR out);

// Replaces the file's contents by the `length` bytes of `data`: they are
// written to a temporary file in the same folder, which then takes the
// file's place, so a failure leaves the old contents. True when every byte
// was written and the file replaced. Not reported.
[[nodiscard]] bool WriteWholeFile(LPCTSTR path, const void* data, DWORD length);

// While a regular file of that path exists, puts "_1", "_2", ... before its
// extension ("report.pdf", "report_1.pdf", "report_2.pdf"); folders of the
// same name do not count. `path` is a buffer of `size` characters. False,
// with the path unchanged, when the longer name would not fit or no free
// name is found below kMaxUniqueNumber.
constexpr int kMaxUniqueNumber = 100000;
[[nodiscard]] bool MakeUniqueFileName(LPTSTR path, int size);
