// File mappings: CreateFileMapping, MapViewOfFile, UnmapViewOfFile and
// FlushViewOfFile, over the host's mmap.
//
// A mapping object holds its own reference to the file (a duplicate of the
// host descriptor), so closing the file handle after CreateFileMapping keeps
// the mapping usable, and a view keeps its mapping alive after the mapping
// handle is closed, as on Windows. Views of a writable mapping are shared
// with the file (MAP_SHARED): what is written through a view is what
// ReadFile reads back. A mapping without a file (INVALID_HANDLE_VALUE) is
// backed by anonymous memory of the given size, private to this process.
//
// Protections: PAGE_READONLY, PAGE_READWRITE and PAGE_WRITECOPY (flags such
// as SEC_COMMIT in the high bits are accepted and ignored). The file must
// have been opened for reading, and for writing too for PAGE_READWRITE;
// otherwise ERROR_ACCESS_DENIED.
//
// Size: a maximum size of 0 maps the whole file as it is now, and fails with
// ERROR_FILE_INVALID for an empty file. A larger maximum extends the file for
// PAGE_READWRITE and fails with ERROR_NOT_ENOUGH_MEMORY otherwise. A mapping
// without a file needs a size (ERROR_INVALID_PARAMETER).
//
// Views: FILE_MAP_READ, FILE_MAP_WRITE (also in FILE_MAP_ALL_ACCESS) and
// FILE_MAP_COPY (a private copy-on-write view, which needs PAGE_READWRITE or
// PAGE_WRITECOPY). Write access to a PAGE_READONLY mapping is
// ERROR_ACCESS_DENIED. The offset must be a multiple of the allocation
// granularity, 64 KiB (ERROR_MAPPED_ALIGNMENT); a view that would reach past
// the mapping's size is ERROR_ACCESS_DENIED; 0 bytes map to the end.
//
// Named mappings: a mapping without a file and with a name is a section on
// the paging file shared by every process of the machine root that opens the
// name (named_object.h: namespaces, lifetime, ERROR_ALREADY_EXISTS when it
// existed, whose size then stays). It lives while a handle or a view of it
// is open in any process; OpenFileMapping opens an existing one
// (ERROR_FILE_NOT_FOUND when there is none), PAGE_READWRITE unless `access`
// asks for reading only. A new one needs a size (ERROR_INVALID_PARAMETER)
// and starts zero-filled.
//
// What differs from Windows: a named mapping of a file fails with
// ERROR_NOT_SUPPORTED; a mapped file can still be truncated by SetEndOfFile,
// after which touching the lost pages of a view faults, where Windows refuses
// the truncation.
//
// Thread-safe.
#pragma once

#include "platform/base/error.h"
#include "platform/base/types.h"
#include "platform/kernel/handles.h"

#define PAGE_NOACCESS 0x01
#define PAGE_READONLY 0x02
#define PAGE_READWRITE 0x04
#define PAGE_WRITECOPY 0x08
#define SEC_IMAGE 0x01000000
#define SEC_RESERVE 0x04000000
#define SEC_COMMIT 0x08000000
#define SEC_NOCACHE 0x10000000

#define FILE_MAP_COPY 0x0001
#define FILE_MAP_WRITE 0x0002
#define FILE_MAP_READ 0x0004
#define FILE_MAP_ALL_ACCESS 0x000F001F

#ifndef ERROR_FILE_INVALID
#define ERROR_FILE_INVALID 1006L
#endif
#ifndef ERROR_MAPPED_ALIGNMENT
#define ERROR_MAPPED_ALIGNMENT 1132L
#endif
#ifndef ERROR_INVALID_ADDRESS
#define ERROR_INVALID_ADDRESS 487L
#endif

// Null (not INVALID_HANDLE_VALUE) on failure, with the last error set.
[[nodiscard]] HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES attributes, DWORD protect,
                                        DWORD maximumSizeHigh, DWORD maximumSizeLow, LPCSTR name);
[[nodiscard]] HANDLE CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES attributes, DWORD protect,
                                        DWORD maximumSizeHigh, DWORD maximumSizeLow, LPCWSTR name);

HANDLE OpenFileMappingA(DWORD desiredAccess, BOOL inheritHandle, LPCSTR name);
HANDLE OpenFileMappingW(DWORD desiredAccess, BOOL inheritHandle, LPCWSTR name);
inline HANDLE OpenFileMapping(DWORD a, BOOL i, LPCSTR n) { return OpenFileMappingA(a, i, n); }
inline HANDLE OpenFileMapping(DWORD a, BOOL i, LPCWSTR n) { return OpenFileMappingW(a, i, n); }

// The address of the view, null on failure.
[[nodiscard]] LPVOID MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD fileOffsetHigh, DWORD fileOffsetLow,
                                   SIZE_T numberOfBytesToMap);
// `baseAddress` must be an address MapViewOfFile returned and that is still
// mapped; anything else is ERROR_INVALID_ADDRESS.
BOOL UnmapViewOfFile(LPCVOID baseAddress);
// Writes the changed pages of a view to the file and waits for them; the
// range starts anywhere inside a view, and 0 bytes mean to its end.
[[nodiscard]] BOOL FlushViewOfFile(LPCVOID baseAddress, SIZE_T numberOfBytesToFlush);

[[nodiscard]] inline HANDLE CreateFileMapping(HANDLE f, LPSECURITY_ATTRIBUTES a, DWORD p, DWORD h, DWORD l, LPCSTR n) {
  return CreateFileMappingA(f, a, p, h, l, n);
}
[[nodiscard]] inline HANDLE CreateFileMapping(HANDLE f, LPSECURITY_ATTRIBUTES a, DWORD p, DWORD h, DWORD l, LPCWSTR n) {
  return CreateFileMappingW(f, a, p, h, l, n);
}
// The common unnamed call passes NULL, which fits both forms; it takes the
// build's.
[[nodiscard]] inline HANDLE CreateFileMapping(HANDLE f, LPSECURITY_ATTRIBUTES a, DWORD p, DWORD h, DWORD l,
                                              std::nullptr_t) {
#ifdef UNICODE
  return CreateFileMappingW(f, a, p, h, l, nullptr);
#else
  return CreateFileMappingA(f, a, p, h, l, nullptr);
#endif
}

namespace platform {

constexpr DWORD kAllocationGranularity = 0x10000;

// Number of views mapped now, for tests that check nothing leaks.
size_t MappedViewCount();

}  // namespace platform
