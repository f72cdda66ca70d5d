// Path arithmetic on character buffers.
#include "support/base/text/PathText.h"

#include "platform/base/codepage.h"
#include "platform/base/tstring.h"
#include "platform/kernel/files.h"
#include "platform/kernel/module.h"
#include "platform/kernel/paths.h"
#include "support/base/ProductInfo.h"
#include "support/base/text/BoundedText.h"

namespace {

// Units of the character that starts at `p`: 2 for a complete double-byte
// character of the 8-bit build on a DBCS system, else 1.
size_t CharUnits(LPCTSTR p) {
#ifdef UNICODE
  (void)p;
  return 1;
#else
  // A lead byte followed by the terminator counts as one unit, so that a scan stepping by this
  // result cannot jump over the end of a text that stops in half a character.
  return ProductInfo.DbcsSystem && IsDBCSLeadByte(static_cast<BYTE>(*p)) && p[1] != 0 ? 2 : 1;
#endif
}

// The last `c` of the text that is a character of its own, or null.
LPTSTR FindLastChar(LPCTSTR text, TCHAR c) {
  // The scan runs forward over the whole text because, going backwards, a trail byte could not be
  // told from a character of its own.
  LPCTSTR found = nullptr;
  for (LPCTSTR p = text; *p; p += CharUnits(p)) {
    if (*p == c) found = p;
  }
  return const_cast<LPTSTR>(found);
}

bool HasChar(LPCTSTR text, TCHAR c) {
  for (LPCTSTR p = text; *p; p += CharUnits(p)) {
    if (*p == c) return true;
  }
  return false;
}

// GetModuleFileName with one unit less than the buffer, always terminated.
template <class Char>
int ModulePath(HMODULE module, Char* out, int size) {
  if (size < 1) return 0;
  out[0] = 0;
  if (size < 2) return 0;
  // At most size - 1 characters, terminated here whether or not the system
  // terminated a cut name.
  const DWORD limit = static_cast<DWORD>(size - 1);
  const DWORD length = GetModuleFileName(module, out, static_cast<DWORD>(size));
  // A cut name makes the call return the full size, say 260 for 260 units, so the index is held at
  // 259. A failure returns 0 and leaves the text empty.
  out[length < limit ? length : limit] = 0;
  // Counted anew, since the returned 260 of a cut name would be one more than the units now held.
  return length ? static_cast<int>(_tcslen(out)) : 0;
}

}  // namespace

LPTSTR JoinPath(LPCTSTR folder, LPCTSTR name, LPTSTR out) {
  // Built in a local buffer, because `out` may be the memory of `folder` or `name`, and both are
  // still read while the result grows.
  TCHAR joined[MAX_PATH];
  joined[0] = 0;
  const size_t nameLength = _tcslen(name);
  // One '\' anywhere is enough: a relative name such as "sub\a.txt" also drops the folder.
  if (HasChar(name, TEXT(':')) || HasChar(name, TEXT('\\'))) {
    if (nameLength < MAX_PATH) _tcscpy(joined, name);
  } else {
    const size_t folderLength = _tcslen(folder);
    const bool separator = folderLength > 0 && !EndsWithBackslash(folder);
    // The strict comparison keeps a unit for the terminator: a folder of 200 units, the separator
    // and a name of 58 make 259 and fit, while a name of 59 makes 260 and leaves the result empty.
    if (folderLength + (separator ? 1 : 0) + nameLength < MAX_PATH) {
      _tcscpy(joined, folder);
      if (separator) _tcscat(joined, TEXT("\\"));
      _tcscat(joined, name);
    }
  }
  _tcscpy(out, joined);
  return out;
}

LPTSTR MakeSystemDirPath(LPCTSTR name, LPTSTR out) {
  TCHAR system[MAX_PATH];
  const UINT length = GetSystemDirectory(system, MAX_PATH);
  // A return of MAX_PATH or more is the size the call would need, not the length of a path it
  // wrote.
  if (length == 0 || length >= MAX_PATH) system[0] = 0;
  return JoinPath(system, name, out);
}

bool EndsWithBackslash(LPCTSTR text) {
#ifdef UNICODE
  return GetLastTextCharW(text, -1, nullptr) == u'\\';
#else
  return GetLastTextChar(text, -1, ProductInfo.DbcsSystem, nullptr) == '\\';
#endif
}

LPTSTR FindBackslash(LPCTSTR text) {
  for (LPCTSTR p = text; *p; p += CharUnits(p)) {
    if (*p == TEXT('\\')) return const_cast<LPTSTR>(p);
  }
  return nullptr;
}

LPTSTR GetFileNamePart(LPCTSTR path) {
  LPTSTR separator = FindLastChar(path, TEXT('\\'));
  return separator ? separator + 1 : const_cast<LPTSTR>(path);
}

LPTSTR GetExtensionPart(LPCTSTR path) {
  LPTSTR name = GetFileNamePart(path);
  // Only the file-name part is searched, so the dot in "C:\a.b\c" is no extension. A name such as
  // ".profile" is all extension and has an empty title.
  LPTSTR dot = FindLastChar(name, TEXT('.'));
  return dot ? dot : name + _tcslen(name);
}

LPTSTR GetFileTitlePart(LPCTSTR path, LPTSTR out) {
  LPCTSTR name = GetFileNamePart(path);
  // Both pointers lie in the same text, so their difference is the title's length: 5 for
  // "C:\a\b.tar.gz", which gives "b.tar".
  const size_t length = static_cast<size_t>(GetExtensionPart(path) - name);
  const size_t kept = length < MAX_PATH ? length : MAX_PATH - 1;
  TCHAR title[MAX_PATH];
  _tcsncpy(title, name, kept);
  title[kept] = 0;
  // Never half of a double-byte character at a cut.
  CopyStringBounded(out, MAX_PATH, title);
  return out;
}

int GetFullPath(LPCTSTR path, LPTSTR out, int size) {
  if (size < 1) return 0;
  // `out` must not be the buffer of `path`: it is emptied before the path is looked at.
  out[0] = 0;
  if (!path || !*path) return 0;
  const DWORD length = GetFullPathName(path, static_cast<DWORD>(size), out, nullptr);
  if (length == 0 || length >= static_cast<DWORD>(size)) {
    out[0] = 0;
    return 0;
  }
  return static_cast<int>(length);
}

LPTSTR GetPathFolder(LPCTSTR path, LPTSTR out) {
  if (IsDirectoryPath(path)) {
    if (out != path) CopyStringBounded(out, MAX_PATH, path);
    return out;
  }
  // A separate buffer lets `out` be the same memory as `path`, which GetFullPath alone would not
  // allow.
  TCHAR full[MAX_PATH];
  GetFullPath(path, full, MAX_PATH);
  LPTSTR separator = FindLastChar(full, TEXT('\\'));
  if (!separator) {
    out[0] = 0;
    return out;
  }
  *separator = 0;
  // The '\' just removed leaves the room for the one added here.
  if (!FindLastChar(full, TEXT('\\'))) _tcscat(full, TEXT("\\"));
  _tcscpy(out, full);
  return out;
}

bool IsDirectoryPath(LPCTSTR path) {
  if (!path || !*path) return false;
  // Decided by the text alone, so a folder that does not exist passes too when its path ends in
  // '\'.
  if (EndsWithBackslash(path)) return true;
  const DWORD attributes = GetFileAttributes(path);
  // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit included, so it must be ruled out
  // first.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

LPCTSTR StripNtPathPrefix(LPCTSTR path) {
  // The first match wins, so the UNC form must stand before the plain "\\?\", which would match it
  // too and leave "UNC\server\share".
  static const struct {
    LPCTSTR prefix;
    size_t length;
  } prefixes[] = {
      {TEXT("\\\\?\\UNC\\"), 8},
      {TEXT("!\\??\\"), 5},
      {TEXT("\\\\?\\"), 4},
      {TEXT("\\??\\"), 4},
  };
  if (!path) return path;
  for (const auto& entry : prefixes) {
    if (_tcsnicmp(path, entry.prefix, entry.length) == 0) return path + entry.length;
  }
  return path;
}

int GetModuleFilePath(HMODULE module, LPTSTR out, int size) { return ModulePath(module, out, size); }

int GetModuleFilePathW(HMODULE module, LPWSTR out, int size) { return ModulePath(module, out, size); }

int GetExeFolder(LPTSTR out) {
  if (!GetModuleFilePath(nullptr, out, MAX_PATH)) return 0;
  LPTSTR separator = FindLastChar(out, TEXT('\\'));
  if (!separator) {
    out[0] = 0;
    return 0;
  }
  separator[1] = 0;
  return static_cast<int>(_tcslen(out));
}

bool IsEmptyStringW(LPCWSTR text) { return !text || !*text; }
