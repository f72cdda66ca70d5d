// Resources of a module: the version, strings by number, and binary
// resources (dialog templates) by type and number.
//
// A module carries its resources as one exported, read-only table, the
// symbol "VqxResources" (the layout below), which the resource compiler
// (resources/rcgen) generates from a readable source file. The table is found
// with GetProcAddress, so resources work for any module handle, including a
// library loaded only for its resources. Texts are stored in UTF-8 and given
// out in the ANSI code page (A functions) or in UTF-16 (W functions).
#pragma once

#include "platform/base/types.h"

#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define MAKEINTRESOURCEW(i) (reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#ifdef UNICODE
#define MAKEINTRESOURCE MAKEINTRESOURCEW
#else
#define MAKEINTRESOURCE MAKEINTRESOURCEA
#endif
#define IS_INTRESOURCE(p) ((reinterpret_cast<ULONG_PTR>(p) >> 16) == 0)

struct VqxResourceString {
  UINT id;
  const char* text;  // UTF-8
};

struct VqxResourceData {
  WORD type;  // RT_DIALOG...
  WORD id;
  DWORD size;
  const unsigned char* bytes;  // 4-aligned, in the Windows layout of the type
};

struct VqxResourceTable {
  DWORD magic;  // kVqxResourceMagic
  // The fixed version information: file and product version, each as two
  // DWORDs (major << 16 | minor, build << 16 | revision).
  DWORD fileVersionMS, fileVersionLS;
  DWORD productVersionMS, productVersionLS;
  UINT stringCount;
  const VqxResourceString* strings;  // sorted by id
  UINT dataCount;
  const VqxResourceData* data;  // sorted by type, then id
};

constexpr DWORD kVqxResourceMagic = 0x32525856;  // "VXR2"
#define VQX_RESOURCE_TABLE_SYMBOL "VqxResources"

// Copies string `id` of the module into `buffer` (at most size - 1
// characters, always terminated) and returns its length; 0 when the module
// has no such string (ERROR_RESOURCE_NAME_NOT_FOUND). A size of 0 with the
// W form returns the length and, through `buffer` taken as LPWSTR*, a
// read-only pointer into a copy that lives as long as the process.
[[nodiscard]] int LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int size);
[[nodiscard]] int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int size);
[[nodiscard]] inline int LoadString(HINSTANCE m, UINT id, LPSTR b, int n) { return LoadStringA(m, id, b, n); }
[[nodiscard]] inline int LoadString(HINSTANCE m, UINT id, LPWSTR b, int n) { return LoadStringW(m, id, b, n); }

// Binary resources. Types and names are numbers (MAKEINTRESOURCE); a module
// has no named resources, so a string name is not found. FindResource gives
// the resource's record, LoadResource and LockResource its bytes, which live
// as long as the module is loaded; nothing is to be freed.
typedef struct VqxResourceData* HRSRC;
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_DIALOGA MAKEINTRESOURCEA(5)
#define RT_DIALOGW MAKEINTRESOURCEW(5)
#ifndef ERROR_RESOURCE_TYPE_NOT_FOUND
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813L
#endif
[[nodiscard]] HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
[[nodiscard]] HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
[[nodiscard]] inline HRSRC FindResource(HMODULE m, LPCSTR n, LPCSTR t) { return FindResourceA(m, n, t); }
[[nodiscard]] inline HRSRC FindResource(HMODULE m, LPCWSTR n, LPCWSTR t) { return FindResourceW(m, n, t); }
[[nodiscard]] HGLOBAL LoadResource(HMODULE module, HRSRC resource);
[[nodiscard]] LPVOID LockResource(HGLOBAL loaded);
[[nodiscard]] DWORD SizeofResource(HMODULE module, HRSRC resource);

namespace platform {
// The resource table of a module, or null when it has none.
[[nodiscard]] const VqxResourceTable* ResourceTableOf(HINSTANCE module);
// The UTF-8 text of string `id`, or null.
[[nodiscard]] const char* FindResourceString(HINSTANCE module, UINT id);
// The binary resource `name` of `type` (both numbers), or null with the
// reason set.
[[nodiscard]] const VqxResourceData* FindResourceData(HINSTANCE module, ULONG_PTR name, ULONG_PTR type);
}  // namespace platform
