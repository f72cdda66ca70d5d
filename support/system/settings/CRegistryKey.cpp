// CRegistryKey: opening, closing, deleting and refreshing a key.
#include "support/system/settings/CRegistryKey.h"

#include <new>
#include <utility>

#include "platform/base/format.h"
#include "platform/base/tstring.h"
#include "platform/registry/registry.h"
#include "support/system/settings/RegistryTree.h"

namespace {

constexpr DWORD kWriteAccess = KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE;
// The 8-bit build receives names in the ANSI code page, where a character
// the registry counts as one may take two bytes.
constexpr DWORD kUnitsPerCharacter = sizeof(TCHAR) == 1 ? 2 : 1;
// Grows `buffer` to `units` when it holds fewer; false when that fails or
// the size is beyond `limit` bytes.
template <class T>
bool Grow(std::unique_ptr<T[]>& buffer, DWORD& units, unsigned long long wanted, unsigned long long limit) {
  if (wanted * sizeof(T) > limit) return false;
  if (buffer && wanted <= units) return true;
  buffer.reset();
  buffer.reset(new (std::nothrow) T[wanted]);
  if (!buffer) return false;
  units = static_cast<DWORD>(wanted);
  return true;
}

// Formats a key path; false for one that does not fit or is empty.
bool FormatPath(LPTSTR path, LPCTSTR format, va_list arguments) {
  va_list copy;
  va_copy(copy, arguments);
  const int length = wvnsprintf(path, kMaxKeyPath, format, copy);
  va_end(copy);
  return length > 0;
}

}  // namespace

void CRegistryKey::ForgetPath() {
  path_.reset();
  root_ = nullptr;
}

int CRegistryKey::OpenV(HKEY root, DWORD access, bool create, LPCTSTR format, va_list arguments) {
  Close();
  // A failed open must not leave the old path behind, where CloseEx would
  // delete the key it names.
  ForgetPath();
  TCHAR path[kMaxKeyPath];
  if (!FormatPath(path, format, arguments)) return 0;
  HKEY key = nullptr;
  const LONG error =
      create ? RegCreateKeyEx(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &key, nullptr)
             : RegOpenKeyEx(root, path, 0, access, &key);
  if (error != ERROR_SUCCESS) return 0;
  key_.reset(key);
  MallocPtr<TCHAR> copy(_tcsdup(path));
  if (!copy || !QueryInfo()) {
    Close();
    return 0;
  }
  path_ = std::move(copy);
  root_ = root;
  return 1;
}

int CRegistryKey::Open(HKEY root, LPCTSTR format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int result = OpenV(root, KEY_READ, false, format, arguments);
  va_end(arguments);
  return result;
}

int CRegistryKey::OpenForWrite(HKEY root, LPCTSTR format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int result = OpenV(root, kWriteAccess, false, format, arguments);
  va_end(arguments);
  return result;
}

int CRegistryKey::Create(HKEY root, LPCTSTR format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int result = OpenV(root, kWriteAccess, true, format, arguments);
  va_end(arguments);
  return result;
}

int CRegistryKey::CreateFormatted(HKEY root, LPCTSTR format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int result = OpenV(root, kWriteAccess, true, format, arguments);
  va_end(arguments);
  return result;
}

int CRegistryKey::Attach(HKEY key) {
  Close();
  ForgetPath();
  key_.reset(key);
  return QueryInfo();
}

HKEY CRegistryKey::Detach() { return key_.release(); }

void CRegistryKey::Close() { key_.reset(); }

int CRegistryKey::CloseEx(int mode) {
  if (mode != 1 && mode != 2) {
    Close();
    return 1;
  }
  // A key whose contents cannot be counted is never taken for empty.
  if (mode == 2 && key_ && !QueryInfo()) {
    Close();
    return 0;
  }
  const bool empty = IsEmpty();
  Close();
  if (mode == 2 && !empty) return 1;
  if (!path_ || !root_) return 0;
  if (!DeleteRegKeyTree(root_, path_.get())) return 0;
  ForgetPath();
  return 1;
}

bool CRegistryKey::Flush() { return !key_ || RegFlushKey(key_.get()) == ERROR_SUCCESS; }

void CRegistryKey::ResetInfo() {
  subKeyCount_ = subKeyNameSize_ = valueCount_ = valueNameSize_ = dataSize_ = 0;
  subKeyName_.reset();
  valueName_.reset();
  data_.reset();
}

int CRegistryKey::QueryInfo() {
  DWORD subKeys = 0, longestSubKey = 0, values = 0, longestValueName = 0, longestData = 0;
  if (!key_ || RegQueryInfoKey(key_.get(), nullptr, nullptr, nullptr, &subKeys, &longestSubKey, nullptr, &values,
                               &longestValueName, &longestData, nullptr, nullptr) != ERROR_SUCCESS) {
    ResetInfo();
    return 0;
  }
  DWORD dataUnits = dataSize_ ? dataSize_ + kTextGuard : 0;
  const bool grown =
      Grow(subKeyName_, subKeyNameSize_, 1ull * longestSubKey * kUnitsPerCharacter + 2, kMaxBufferBytes) &&
      Grow(valueName_, valueNameSize_, 1ull * longestValueName * kUnitsPerCharacter + 2, kMaxBufferBytes) &&
      Grow(data_, dataUnits, 1ull * longestData + 2 + kTextGuard, kMaxBufferBytes);
  if (!grown) {
    ResetInfo();
    return 0;
  }
  dataSize_ = dataUnits - kTextGuard;
  subKeyCount_ = subKeys;
  valueCount_ = values;
  return 1;
}

bool CRegistryKey::HasSubKey(LPCTSTR format, ...) const {
  if (!key_) return false;
  TCHAR path[kMaxKeyPath];
  va_list arguments;
  va_start(arguments, format);
  const bool formatted = FormatPath(path, format, arguments);
  va_end(arguments);
  OwnedKey key;
  return formatted && RegOpenKeyEx(key_.get(), path, 0, KEY_READ, key.put()) == ERROR_SUCCESS;
}
