// Collection files ("QUIS"): several spool files in one file, each stored
// unchanged or compressed with a record codec and followed by the list of
// its deleted pages. Counting the members and extracting one into a
// temporary file.
//
// Layout (little-endian): "QUIS"; DWORD version (1 or 2); DWORD member
// count n; then n locations, 8 bytes each in version 1 (DWORD offset, DWORD
// length) and 16 in version 2 (DWORD offset, DWORD codec id, DWORD stored
// length, DWORD uncompressed length); then the members, each followed by
// DWORD k and k DWORD page indices of its deleted pages, or by the DWORD
// 0xFFFFFFFF, which the viewer (their writer) reads as "every page of the
// member deleted". The stored length of a compressed member is all of its
// bytes: for codec 1 (gzip) the 10-byte header and the 8-byte trailer
// included, since exactly that many bytes are inflated.
//
// Both functions read through the caller's handle, move its file pointer and
// leave it open. Failures of the file access are reported by File (messages
// kStrFileSeekFailed and kStrFileReadFailed), a damaged compressed member by
// its codec.
#pragma once

#include "platform/base/types.h"

class IProgressWindow;

constexpr DWORD kCollectionLocationSize = 8;    // version 1
constexpr DWORD kCollectionLocation2Size = 16;  // version 2
constexpr DWORD kCollectionTableOffset = 12;
// The list value of a member whose every page is deleted.
constexpr DWORD kCollectionAllPagesDeleted = 0xFFFFFFFF;

// The member count when the version is 1 or 2, else 0 (also when the
// header cannot be read).
[[nodiscard]] DWORD CountCollectionEntries(HANDLE file);

// Extracts member `index` into a new temporary file and writes its path into
// `path` (MAX_PATH characters); returns the path's length, or 0 with `path`
// empty and no temporary file left. A stored member whose length runs past
// the end of the collection is extracted up to the end; a compressed one
// must inflate to exactly its recorded uncompressed length, and is never
// inflated past it (a member that would inflate far beyond it fails before
// it fills the disk; one that records a length of 0 is refused). The progress
// window may be null.
[[nodiscard]] int ExtractCollectionEntry(HANDLE file, DWORD index, LPSTR path, IProgressWindow* progress);
