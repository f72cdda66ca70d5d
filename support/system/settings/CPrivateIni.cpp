// CPrivateIni: reading and writing a private INI file.
#include "support/system/settings/CPrivateIni.h"

#include <cstdarg>

#include "platform/base/format.h"
#include "platform/base/tstring.h"
#include "platform/registry/profile.h"

// A path that does not fit leaves none: every read and write then fails.
CPrivateIni::CPrivateIni(LPCTSTR path) { (void)SetPath(path); }

CPrivateIni::~CPrivateIni() = default;

bool CPrivateIni::SetPath(LPCTSTR path) {
  // The old path is dropped before the new one is checked, so a refused path does not leave the
  // object working on the previous file.
  path_[0] = 0;
  // The limit leaves room for the terminating NUL: the longest path taken has MAX_PATH - 1
  // characters.
  if (!path || _tcslen(path) >= MAX_PATH) return false;
  _tcscpy(path_, path);
  return true;
}

// Sections and keys have separate lists, so the keys of each section can be walked inside a walk
// over the sections. This list is read once without growing.
LPCTSTR CPrivateIni::GetFirstSection() { return *path_ ? sections_.Read(nullptr, path_, false) : nullptr; }

LPCTSTR CPrivateIni::GetNextSection() { return sections_.Next(); }

LPCTSTR CPrivateIni::GetFirstKey(LPCTSTR section) {
  // A null section is refused here because Read would take it as a request for the section names.
  return *path_ && section ? keys_.Read(section, path_, true) : nullptr;
}

LPCTSTR CPrivateIni::GetNextKey() { return keys_.Next(); }

int CPrivateIni::GetInt(LPCTSTR section, LPCTSTR key, int defaultValue) {
  if (!*path_) return defaultValue;
  return static_cast<int>(GetPrivateProfileInt(section, key, defaultValue, path_));
}

LPCTSTR CPrivateIni::GetString(LPCTSTR section, LPCTSTR key) {
  if (!*path_) return nullptr;
  // A missing key and an empty value both give null. The text lives in value_, so the next
  // GetString overwrites it.
  return GetPrivateProfileString(section, key, TEXT(""), value_, kValueSize, path_) ? value_ : nullptr;
}

int CPrivateIni::GetStringInto(LPCTSTR section, LPCTSTR key, LPTSTR buffer, int size) {
  if (!buffer || size < 1) return 0;
  // Terminating the buffer before the path test gives the caller an empty string even when no path
  // is set.
  buffer[0] = 0;
  if (!*path_) return 0;
  return static_cast<int>(GetPrivateProfileString(section, key, TEXT(""), buffer, static_cast<DWORD>(size), path_));
}

int CPrivateIni::WriteString(LPCTSTR section, LPCTSTR key, LPCTSTR value) {
  if (!*path_) return 0;
  return WritePrivateProfileString(section, key, value, path_) ? 1 : 0;
}

// A null key makes WritePrivateProfileString remove the whole section; DeleteKey with a null key
// therefore does the same.
int CPrivateIni::DeleteSection(LPCTSTR section) { return WriteString(section, nullptr, nullptr); }

int CPrivateIni::DeleteKey(LPCTSTR section, LPCTSTR key) { return WriteString(section, key, nullptr); }

int CPrivateIni::WriteFormatted(LPCTSTR section, LPCTSTR key, LPCTSTR format, ...) {
  TCHAR value[kValueSize];
  va_list arguments;
  va_start(arguments, format);
  const int length = wvnsprintf(value, kValueSize, format, arguments);
  va_end(arguments);
  // After a failed format nothing is written, and the key keeps its earlier value.
  if (length < 0) return 0;
  return WriteString(section, key, value);
}
