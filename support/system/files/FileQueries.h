// Questions about files and folders: existence, type, emptiness, whether a
// file can be written, its size, and comparisons of two files.
//
// Paths are MAX_PATH buffers (see PathText.h). A "regular file" is an
// existing file that is not a folder; a symbolic link counts as what it
// points to. None of these functions changes anything on disk. Message
// boxes go through the error reporter and only where a `report` flag or the
// function's description says so. Any thread may call them.
#pragma once

#include "platform/base/types.h"

// True for a regular file; otherwise false, with message kStrFileMissing (the
// path) when `report` is set.
[[nodiscard]] bool FileExists(LPCTSTR path, bool report);
// JoinPath(folder, name) then FileExists.
[[nodiscard]] bool FileExistsIn(LPCTSTR folder, LPCTSTR name, bool report);

// False for a null or empty path or when its attributes cannot be read;
// else whether it is a folder.
[[nodiscard]] bool IsDirectory(LPCTSTR path);

// Whether the path itself, not what it points to, is a symbolic link.
[[nodiscard]] bool IsSymbolicLink(LPCTSTR path);

// True when listing folder\*.* finds nothing but "." and ".."; false when it
// finds an entry or the folder cannot be listed.
[[nodiscard]] bool IsFolderEmpty(LPCTSTR folder);

// True when no regular file is there (one may be created), or when the file
// can be opened for writing as it is. A read-only file is not writable: its
// attributes are left alone, so a file the user protected stays protected.
[[nodiscard]] bool IsFileWritable(LPCTSTR path);
[[nodiscard]] bool IsFileWritableIn(LPCTSTR folder, LPCTSTR name);

// The size of a regular file (its low 32 bits) into *size; message
// kStrFileMissing and false when there is no such file.
[[nodiscard]] bool GetFileSizeChecked(LPCTSTR path, DWORD* size);

// Both are regular files and b was last written before a.
[[nodiscard]] bool IsNewerFile(LPCTSTR a, LPCTSTR b);

// Both are regular files of equal size and, without `compareContents`, equal
// last-write times; with it, equal bytes (mapped read-only, so two empty
// files, which cannot be mapped, are never the same).
[[nodiscard]] bool IsSameFile(LPCTSTR a, LPCTSTR b, bool compareContents);
