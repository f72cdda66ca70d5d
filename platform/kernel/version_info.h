// Version resources: GetFileVersionInfoSize, GetFileVersionInfo and
// VerQueryValue.
//
// Where they live: Linux modules have no resources, so the project's modules
// carry their version resource in the ELF section ".vqx_version", which the
// resource compiler (resources/rcgen) writes from the version statements of
// a resource source. The section holds the resource in its Windows layout:
// a tree of nodes, each a 16-bit total length, a 16-bit value length (in
// bytes for binary values, in UTF-16 units for texts), a 16-bit type (1 for
// text), a UTF-16 key with its terminator, then the value and the children,
// each aligned to 4 bytes from the start. The root "VS_VERSION_INFO" holds a
// VS_FIXEDFILEINFO; below it "StringFileInfo" holds string tables named by
// language and code page in hex ("040904E4"), and "VarFileInfo" holds
// "Translation", the language and code page pairs as DWORDs (language in the
// low word). The section is read from the file, which is not loaded.
//
// Paths are Windows paths (paths.h); a module "x.dll" that does not exist as
// named is looked for as "x.so" and a program "x.exe" as "x", as LoadLibrary
// and CreateProcess name them.
//
// The block GetFileVersionInfo fills is the tree followed by as many bytes
// again, where VerQueryValueA puts the ANSI form of the texts it gives out,
// so GetFileVersionInfoSize returns twice the tree's size. As on Windows,
// VerQueryValue takes no size: the block must be one of that size. A block
// that GetFileVersionInfo filled only in part gives no texts to
// VerQueryValueA. Failure:
// GetFileVersionInfoSize returns 0 with ERROR_FILE_NOT_FOUND or
// ERROR_PATH_NOT_FOUND for a missing file, ERROR_RESOURCE_DATA_NOT_FOUND for a
// file that is no module of this platform, ERROR_RESOURCE_TYPE_NOT_FOUND for
// a module without a version resource, ERROR_INVALID_DATA for a resource that
// is damaged (node lengths that leave their parent, keys without a
// terminator). Thread-safe.
#pragma once

#include "platform/base/types.h"

struct VS_FIXEDFILEINFO {
  DWORD dwSignature;  // 0xFEEF04BD
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;
  DWORD dwFileVersionLS;
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52, "Windows layout");

#define VS_FFI_SIGNATURE 0xFEEF04BDL

// The size of the block GetFileVersionInfo needs; `handle` (may be null) is
// set to 0.
DWORD GetFileVersionInfoSizeA(LPCSTR fileName, LPDWORD handle);
DWORD GetFileVersionInfoSizeW(LPCWSTR fileName, LPDWORD handle);
// Copies at most `length` bytes of the block into `data`.
BOOL GetFileVersionInfoA(LPCSTR fileName, DWORD handle, DWORD length, LPVOID data);
BOOL GetFileVersionInfoW(LPCWSTR fileName, DWORD handle, DWORD length, LPVOID data);
// `subBlock`: "\" for the VS_FIXEDFILEINFO (`*length` in bytes), or a path of
// keys such as "\VarFileInfo\Translation" (bytes) or
// "\StringFileInfo\040904E4\ProductName" (characters with the terminator),
// matched without case. `*buffer` points into `block`. FALSE, `*length` 0,
// when there is no such value.
BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, PUINT length);
BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, PUINT length);

inline DWORD GetFileVersionInfoSize(LPCSTR f, LPDWORD h) { return GetFileVersionInfoSizeA(f, h); }
inline DWORD GetFileVersionInfoSize(LPCWSTR f, LPDWORD h) { return GetFileVersionInfoSizeW(f, h); }
inline BOOL GetFileVersionInfo(LPCSTR f, DWORD h, DWORD l, LPVOID d) { return GetFileVersionInfoA(f, h, l, d); }
inline BOOL GetFileVersionInfo(LPCWSTR f, DWORD h, DWORD l, LPVOID d) { return GetFileVersionInfoW(f, h, l, d); }
inline BOOL VerQueryValue(LPCVOID b, LPCSTR s, LPVOID* p, PUINT l) { return VerQueryValueA(b, s, p, l); }
inline BOOL VerQueryValue(LPCVOID b, LPCWSTR s, LPVOID* p, PUINT l) { return VerQueryValueW(b, s, p, l); }
