// Files and folders: CreateFile and the functions on open files, delete,
// move and copy, folders, attributes, FindFirstFile, temporary files.
//
// Paths are Windows paths on the machine root (see paths.h). The A forms take
// text in the machine's ANSI code page. Failure returns FALSE (or
// INVALID_HANDLE_VALUE, INVALID_FILE_SIZE ... where Windows does) with the
// reason in GetLastError, using the codes Windows reports. Every function may
// be called from any thread; one open file may be used by several threads, as
// on Windows, with one file pointer per open file shared by its handles.
//
// Share modes are kept across the processes of the machine root (see
// share_modes.h): an open that conflicts with another fails with
// ERROR_SHARING_VIOLATION, and so do DeleteFile and MoveFile(Ex) of a file
// that is open without FILE_SHARE_DELETE. A file deleted while it is open
// with FILE_SHARE_DELETE loses its name at once, as on Unix.
//
// What differs from Windows: CopyFile reads its source whatever the share
// modes of the source's opens (a replaced destination is checked as for
// MoveFileEx); a file's creation time cannot be set; there are no 8.3 names, no security descriptors and no
// asynchronous I/O (an OVERLAPPED only gives the offset, and its event is not
// signalled). FILE_ATTRIBUTE_READONLY is enforced by these functions (see
// host_io.h for how attributes are kept). Symbolic links are never followed
// when deleting, nor reported as folders when enumerating.
//
// Tests can make these calls fail: see faults.h.
#pragma once

#include <string>

#include "platform/base/types.h"
#include "platform/kernel/handles.h"

#define GENERIC_READ 0x80000000
#define GENERIC_WRITE 0x40000000
#define GENERIC_EXECUTE 0x20000000
#define GENERIC_ALL 0x10000000
#define DELETE 0x00010000

#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004

#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_SYSTEM 0x00000004
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_DEVICE 0x00000040
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100
#define FILE_ATTRIBUTE_SPARSE_FILE 0x00000200
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400
#define FILE_ATTRIBUTE_COMPRESSED 0x00000800
#define FILE_ATTRIBUTE_OFFLINE 0x00001000
#define FILE_ATTRIBUTE_NOT_CONTENT_INDEXED 0x00002000
#define FILE_ATTRIBUTE_ENCRYPTED 0x00004000
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFF

#define FILE_FLAG_WRITE_THROUGH 0x80000000
#define FILE_FLAG_OVERLAPPED 0x40000000
#define FILE_FLAG_NO_BUFFERING 0x20000000
#define FILE_FLAG_RANDOM_ACCESS 0x10000000
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000
#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000

#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
#define INVALID_SET_FILE_POINTER 0xFFFFFFFF
#define INVALID_FILE_SIZE 0xFFFFFFFF

#define FILE_TYPE_UNKNOWN 0x0000
#define FILE_TYPE_DISK 0x0001
#define FILE_TYPE_CHAR 0x0002
#define FILE_TYPE_PIPE 0x0003
#define FILE_TYPE_REMOTE 0x8000

#define MOVEFILE_REPLACE_EXISTING 0x00000001
#define MOVEFILE_COPY_ALLOWED 0x00000002
#define MOVEFILE_DELAY_UNTIL_REBOOT 0x00000004
#define MOVEFILE_WRITE_THROUGH 0x00000008

struct OVERLAPPED {
  ULONG_PTR Internal;
  ULONG_PTR InternalHigh;
  union {
    struct {
      DWORD Offset;
      DWORD OffsetHigh;
    };
    LPVOID Pointer;
  };
  HANDLE hEvent;
};
typedef OVERLAPPED* LPOVERLAPPED;

struct WIN32_FILE_ATTRIBUTE_DATA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
};
typedef WIN32_FILE_ATTRIBUTE_DATA* LPWIN32_FILE_ATTRIBUTE_DATA;
static_assert(sizeof(WIN32_FILE_ATTRIBUTE_DATA) == 36, "Windows layout");

enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard, GetFileExMaxInfoLevel };

struct WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  CHAR cFileName[MAX_PATH];
  CHAR cAlternateFileName[14];
};
struct WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  WCHAR cFileName[MAX_PATH];
  WCHAR cAlternateFileName[14];
};
typedef WIN32_FIND_DATAA* LPWIN32_FIND_DATAA;
typedef WIN32_FIND_DATAW* LPWIN32_FIND_DATAW;
static_assert(sizeof(WIN32_FIND_DATAA) == 320 && offsetof(WIN32_FIND_DATAA, cFileName) == 44 &&
                  offsetof(WIN32_FIND_DATAA, cAlternateFileName) == 304,
              "Windows layout");
static_assert(sizeof(WIN32_FIND_DATAW) == 592 && offsetof(WIN32_FIND_DATAW, cFileName) == 44 &&
                  offsetof(WIN32_FIND_DATAW, cAlternateFileName) == 564,
              "Windows layout");
#ifdef UNICODE
typedef WIN32_FIND_DATAW WIN32_FIND_DATA;
#else
typedef WIN32_FIND_DATAA WIN32_FIND_DATA;
#endif
typedef WIN32_FIND_DATA* LPWIN32_FIND_DATA;

// --- Open files -------------------------------------------------------------

// Access: GENERIC_READ and/or GENERIC_WRITE (GENERIC_ALL is both; 0 opens for
// queries only); DELETE (implied by FILE_FLAG_DELETE_ON_CLOSE) and
// GENERIC_EXECUTE count for the share modes only. An open conflicting with
// the share modes of the file's other opens fails with
// ERROR_SHARING_VIOLATION, before anything is truncated. A path ending in a
// separator names a folder: for a file, or a file to be created, it gives
// ERROR_INVALID_NAME. Dispositions as on Windows: CREATE_ALWAYS and OPEN_ALWAYS
// succeed on an existing file with ERROR_ALREADY_EXISTS as the last error
// (0 when they created it), CREATE_NEW fails with ERROR_FILE_EXISTS,
// OPEN_EXISTING and TRUNCATE_EXISTING with ERROR_FILE_NOT_FOUND or
// ERROR_PATH_NOT_FOUND. A folder, or a read-only file opened for writing or
// truncation, gives ERROR_ACCESS_DENIED. On creation the attributes HIDDEN,
// SYSTEM and READONLY of `flagsAndAttributes` are applied (the new handle may
// still write). FILE_FLAG_DELETE_ON_CLOSE deletes the file when its last
// handle closes; FILE_FLAG_WRITE_THROUGH makes writes synchronous; other
// flags, the security attributes and the template are ignored. Returns
// INVALID_HANDLE_VALUE on failure.
[[nodiscard]] HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode,
                                 LPSECURITY_ATTRIBUTES securityAttributes, DWORD creationDisposition,
                                 DWORD flagsAndAttributes, HANDLE templateFile);
[[nodiscard]] HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode,
                                 LPSECURITY_ATTRIBUTES securityAttributes, DWORD creationDisposition,
                                 DWORD flagsAndAttributes, HANDLE templateFile);

// Reading at the end of the file succeeds with 0 bytes. A write is complete
// or fails: short host writes are retried, and a failure reports what was
// written in *written. With an OVERLAPPED, the transfer starts at its offset
// (and the file pointer moves on from there). Without GENERIC_READ /
// GENERIC_WRITE access: ERROR_ACCESS_DENIED.
[[nodiscard]] BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED overlapped);
[[nodiscard]] BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten,
                             LPOVERLAPPED overlapped);

// Without `distanceHigh` the distance is a signed 32-bit value and the new
// position must fit in 32 bits; with it, the distance is 64-bit and the high
// part of the new position is returned there. A position before the start
// fails with ERROR_NEGATIVE_SEEK and leaves the pointer. The return value is
// INVALID_SET_FILE_POINTER on failure; on success the last error is NO_ERROR,
// so that a low part of 0xFFFFFFFF can be told from a failure.
[[nodiscard]] DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD moveMethod);
[[nodiscard]] BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER newPosition, DWORD moveMethod);

// INVALID_FILE_SIZE on failure; on success the last error is NO_ERROR.
[[nodiscard]] DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh);
[[nodiscard]] BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size);

// Cuts or extends the file at its file pointer (needs GENERIC_WRITE).
[[nodiscard]] BOOL SetEndOfFile(HANDLE file);
[[nodiscard]] BOOL FlushFileBuffers(HANDLE file);

// Null pointers are left out. SetFileTime needs GENERIC_WRITE and sets the
// last access and last write times; the creation time is ignored, as is a
// time of zero.
[[nodiscard]] BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite);
[[nodiscard]] BOOL SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess,
                               const FILETIME* lastWrite);

// FILE_TYPE_DISK for a file, FILE_TYPE_PIPE for a pipe, FILE_TYPE_UNKNOWN
// (with ERROR_INVALID_HANDLE) for anything else.
DWORD GetFileType(HANDLE file);

// --- Names ------------------------------------------------------------------

// A folder or a read-only file gives ERROR_ACCESS_DENIED, a file open without
// FILE_SHARE_DELETE ERROR_SHARING_VIOLATION. A symbolic link is deleted
// itself.
[[nodiscard]] BOOL DeleteFileA(LPCSTR fileName);
[[nodiscard]] BOOL DeleteFileW(LPCWSTR fileName);

// Renames a file or folder; an existing destination is replaced only with
// MOVEFILE_REPLACE_EXISTING and only when it is a file that is not read-only
// (else ERROR_ALREADY_EXISTS / ERROR_ACCESS_DENIED). A source, or a replaced
// destination, that is open without FILE_SHARE_DELETE gives
// ERROR_SHARING_VIOLATION. A change of case alone
// renames. Across host file systems a file is copied (to a temporary name
// beside the destination, then renamed into place, then the source is
// deleted) only with MOVEFILE_COPY_ALLOWED, else ERROR_NOT_SAME_DEVICE; a
// folder is never copied. MOVEFILE_WRITE_THROUGH returns once the move is on
// disk. MOVEFILE_DELAY_UNTIL_REBOOT only records the operation, through
// the writer that the registry installs (delayed_operations.h), and
// only on the NT family (Windows 9x fails with ERROR_CALL_NOT_IMPLEMENTED);
// `newFileName` may then be null, to delete. MoveFile is MoveFileEx with
// MOVEFILE_COPY_ALLOWED.
[[nodiscard]] BOOL MoveFileA(LPCSTR existingFileName, LPCSTR newFileName);
[[nodiscard]] BOOL MoveFileW(LPCWSTR existingFileName, LPCWSTR newFileName);
[[nodiscard]] BOOL MoveFileExA(LPCSTR existingFileName, LPCSTR newFileName, DWORD flags);
[[nodiscard]] BOOL MoveFileExW(LPCWSTR existingFileName, LPCWSTR newFileName, DWORD flags);

// Copies the data, the attributes and the last write time. The copy is made
// under a temporary name beside the destination and renamed into place, so a
// failure midway leaves an existing destination as it was. With
// `failIfExists` an existing destination gives ERROR_FILE_EXISTS and is never
// touched; otherwise a read-only destination or a folder gives
// ERROR_ACCESS_DENIED. Copying a file onto itself gives
// ERROR_SHARING_VIOLATION.
[[nodiscard]] BOOL CopyFileA(LPCSTR existingFileName, LPCSTR newFileName, BOOL failIfExists);
[[nodiscard]] BOOL CopyFileW(LPCWSTR existingFileName, LPCWSTR newFileName, BOOL failIfExists);

// ERROR_ALREADY_EXISTS when the name exists, ERROR_PATH_NOT_FOUND when its
// folder does not. The root of a drive or share is never created or removed
// (ERROR_ACCESS_DENIED).
[[nodiscard]] BOOL CreateDirectoryA(LPCSTR pathName, LPSECURITY_ATTRIBUTES securityAttributes);
[[nodiscard]] BOOL CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES securityAttributes);
// ERROR_DIR_NOT_EMPTY for a folder with contents, ERROR_DIRECTORY for a file,
// ERROR_ACCESS_DENIED for a read-only folder.
[[nodiscard]] BOOL RemoveDirectoryA(LPCSTR pathName);
[[nodiscard]] BOOL RemoveDirectoryW(LPCWSTR pathName);

// --- Attributes -------------------------------------------------------------

// INVALID_FILE_ATTRIBUTES on failure. A final symbolic link is followed. A
// path that ends in a separator after the name of a file gives
// ERROR_INVALID_NAME.
[[nodiscard]] DWORD GetFileAttributesA(LPCSTR fileName);
[[nodiscard]] DWORD GetFileAttributesW(LPCWSTR fileName);
// Only GetFileExInfoStandard (a WIN32_FILE_ATTRIBUTE_DATA).
[[nodiscard]] BOOL GetFileAttributesExA(LPCSTR fileName, GET_FILEEX_INFO_LEVELS infoLevel, LPVOID fileInformation);
[[nodiscard]] BOOL GetFileAttributesExW(LPCWSTR fileName, GET_FILEEX_INFO_LEVELS infoLevel, LPVOID fileInformation);
// READONLY, HIDDEN, SYSTEM and ARCHIVE are kept (NORMAL clears them all);
// other attributes are ignored.
[[nodiscard]] BOOL SetFileAttributesA(LPCSTR fileName, DWORD fileAttributes);
[[nodiscard]] BOOL SetFileAttributesW(LPCWSTR fileName, DWORD fileAttributes);

// --- Searching --------------------------------------------------------------

// The last name of `fileName` may hold the wildcards '*' and '?', with the
// Windows rules (see wildcard.h): "*" and "*.*" match every name, "*." the
// names without a dot, case does not matter. The contents of a folder other
// than a drive or share root start with "." and "..". Names come in
// case-insensitive order. ERROR_FILE_NOT_FOUND when nothing matches,
// ERROR_PATH_NOT_FOUND when the folder does not exist; FindNextFile ends with
// ERROR_NO_MORE_FILES. Names that do not fit cFileName are skipped.
[[nodiscard]] HANDLE FindFirstFileA(LPCSTR fileName, LPWIN32_FIND_DATAA findData);
[[nodiscard]] HANDLE FindFirstFileW(LPCWSTR fileName, LPWIN32_FIND_DATAW findData);
[[nodiscard]] BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA findData);
[[nodiscard]] BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW findData);
BOOL FindClose(HANDLE find);

// --- Temporary files --------------------------------------------------------

// Builds "<pathName>\<up to 3 characters of prefix><4 hex digits>.tmp" into
// `tempFileName` (MAX_PATH characters). With `unique` non-zero, its low 16
// bits are the number and nothing is created. With 0, numbers are tried in
// turn from a per-process counter, each file created exclusively, until one
// is new; the file is left empty and closed. Returns the number, or 0 with
// ERROR_DIRECTORY (no such folder), ERROR_BUFFER_OVERFLOW (name too long),
// ERROR_FILE_EXISTS (every number taken) or the host's error.
[[nodiscard]] UINT GetTempFileNameA(LPCSTR pathName, LPCSTR prefixString, UINT unique, LPSTR tempFileName);
[[nodiscard]] UINT GetTempFileNameW(LPCWSTR pathName, LPCWSTR prefixString, UINT unique, LPWSTR tempFileName);

// --- Generic names ----------------------------------------------------------

[[nodiscard]] inline HANDLE CreateFile(LPCSTR n, DWORD a, DWORD s, LPSECURITY_ATTRIBUTES sa, DWORD d, DWORD f,
                                       HANDLE t) {
  return CreateFileA(n, a, s, sa, d, f, t);
}
[[nodiscard]] inline HANDLE CreateFile(LPCWSTR n, DWORD a, DWORD s, LPSECURITY_ATTRIBUTES sa, DWORD d, DWORD f,
                                       HANDLE t) {
  return CreateFileW(n, a, s, sa, d, f, t);
}
[[nodiscard]] inline BOOL DeleteFile(LPCSTR n) { return DeleteFileA(n); }
[[nodiscard]] inline BOOL DeleteFile(LPCWSTR n) { return DeleteFileW(n); }
[[nodiscard]] inline BOOL MoveFile(LPCSTR a, LPCSTR b) { return MoveFileA(a, b); }
[[nodiscard]] inline BOOL MoveFile(LPCWSTR a, LPCWSTR b) { return MoveFileW(a, b); }
[[nodiscard]] inline BOOL MoveFileEx(LPCSTR a, LPCSTR b, DWORD f) { return MoveFileExA(a, b, f); }
[[nodiscard]] inline BOOL MoveFileEx(LPCWSTR a, LPCWSTR b, DWORD f) { return MoveFileExW(a, b, f); }
[[nodiscard]] inline BOOL CopyFile(LPCSTR a, LPCSTR b, BOOL f) { return CopyFileA(a, b, f); }
[[nodiscard]] inline BOOL CopyFile(LPCWSTR a, LPCWSTR b, BOOL f) { return CopyFileW(a, b, f); }
[[nodiscard]] inline BOOL CreateDirectory(LPCSTR n, LPSECURITY_ATTRIBUTES s) { return CreateDirectoryA(n, s); }
[[nodiscard]] inline BOOL CreateDirectory(LPCWSTR n, LPSECURITY_ATTRIBUTES s) { return CreateDirectoryW(n, s); }
[[nodiscard]] inline BOOL RemoveDirectory(LPCSTR n) { return RemoveDirectoryA(n); }
[[nodiscard]] inline BOOL RemoveDirectory(LPCWSTR n) { return RemoveDirectoryW(n); }
[[nodiscard]] inline DWORD GetFileAttributes(LPCSTR n) { return GetFileAttributesA(n); }
[[nodiscard]] inline DWORD GetFileAttributes(LPCWSTR n) { return GetFileAttributesW(n); }
[[nodiscard]] inline BOOL GetFileAttributesEx(LPCSTR n, GET_FILEEX_INFO_LEVELS l, LPVOID i) {
  return GetFileAttributesExA(n, l, i);
}
[[nodiscard]] inline BOOL GetFileAttributesEx(LPCWSTR n, GET_FILEEX_INFO_LEVELS l, LPVOID i) {
  return GetFileAttributesExW(n, l, i);
}
[[nodiscard]] inline BOOL SetFileAttributes(LPCSTR n, DWORD a) { return SetFileAttributesA(n, a); }
[[nodiscard]] inline BOOL SetFileAttributes(LPCWSTR n, DWORD a) { return SetFileAttributesW(n, a); }
[[nodiscard]] inline HANDLE FindFirstFile(LPCSTR n, LPWIN32_FIND_DATAA d) { return FindFirstFileA(n, d); }
[[nodiscard]] inline HANDLE FindFirstFile(LPCWSTR n, LPWIN32_FIND_DATAW d) { return FindFirstFileW(n, d); }
[[nodiscard]] inline BOOL FindNextFile(HANDLE h, LPWIN32_FIND_DATAA d) { return FindNextFileA(h, d); }
[[nodiscard]] inline BOOL FindNextFile(HANDLE h, LPWIN32_FIND_DATAW d) { return FindNextFileW(h, d); }
[[nodiscard]] inline UINT GetTempFileName(LPCSTR p, LPCSTR x, UINT u, LPSTR n) { return GetTempFileNameA(p, x, u, n); }
[[nodiscard]] inline UINT GetTempFileName(LPCWSTR p, LPCWSTR x, UINT u, LPWSTR n) {
  return GetTempFileNameW(p, x, u, n);
}
