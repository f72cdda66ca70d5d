// The W forms of the registry functions: UTF-16 names, data as stored.
#include "platform/registry/registry.h"

#include <cstring>

#include "platform/registry/internal/key_table.h"
#include "platform/registry/internal/registry_core.h"
#include "platform/registry/internal/registry_faults.h"
#include "platform/registry/internal/registry_names.h"

using namespace platform::registry;

namespace {

// Wraps the caller's UTF-16 text in views, without copying it, and passes it to the core
// functions, which do the registry work. Names and data come back through CopyName and CopyData,
// which hold the size rules for the caller's buffers. Functions that take no text, such as
// RegCloseKey and RegFlushKey, are defined here and have no A form. The end of the file arms and
// clears faults in the shared RegistryFaults object, under the full path of a key.
std::u16string_view View(LPCWSTR text) { return text ? std::u16string_view(text) : std::u16string_view(); }

// Copies data out under the size rules of RegQueryValueEx and RegEnumValue:
// the size needed is always reported; data that does not fit gives
// ERROR_MORE_DATA and is not copied.
LONG CopyData(std::string_view bytes, LPBYTE data, LPDWORD size) {
  if (!size) return ERROR_SUCCESS;
  // Saved before the overwrite below, because the caller's capacity is still needed for the
  // ERROR_MORE_DATA test.
  const DWORD available = *size;
  *size = static_cast<DWORD>(bytes.size());
  if (!data) return ERROR_SUCCESS;
  if (available < bytes.size()) return ERROR_MORE_DATA;
  if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
  return ERROR_SUCCESS;
}

// Copies a name with its terminator into a buffer of *length characters;
// ERROR_MORE_DATA (and *length unchanged) when it does not fit.
LONG CopyName(std::u16string_view name, LPWSTR buffer, LPDWORD length) {
  // Lengths count UTF-16 units, and the terminator needs one more than the name: "abc" fits from a
  // *length of 4 on and gives back 3.
  if (*length <= name.size()) return ERROR_MORE_DATA;
  std::memcpy(buffer, name.data(), name.size() * sizeof(WCHAR));
  buffer[name.size()] = 0;
  *length = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

}  // namespace

LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM access, PHKEY result) {
  return OpenKey(key, View(subKey), access, result);
}

LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR keyClass, DWORD, REGSAM access, LPSECURITY_ATTRIBUTES,
                     PHKEY result, LPDWORD disposition) {
  // View maps null to an empty view, so this is the last point where a null subkey can be told
  // from an empty one.
  if (!subKey) return ERROR_INVALID_PARAMETER;
  return CreateKey(key, View(subKey), View(keyClass), access, result, disposition);
}

LONG RegCloseKey(HKEY key) { return CloseKey(key); }

LONG RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataSize) {
  // A data buffer without a size is refused because its capacity would be unknown. Both pointers
  // may be null, which asks for the type alone.
  if (reserved || (data && !dataSize)) return ERROR_INVALID_PARAMETER;
  DWORD storedType = REG_NONE;
  size_t size = 0;
  // Kept per thread so that repeated queries can reuse its memory. ReadValue has to replace the
  // contents, not append to them, because CopyData takes everything in the string as the value.
  // The bytes are copied out before the function returns, so no caller sees the buffer.
  thread_local std::string bytes;
  // Without a data buffer only the size is asked for, and the bytes are not fetched. The A form
  // cannot do this, as it has to convert text to know its size.
  const LONG error = ReadValue(key, View(name), &storedType, data ? &bytes : nullptr, &size);
  if (error != ERROR_SUCCESS) return error;
  if (type) *type = storedType;
  if (!data) {
    if (dataSize) *dataSize = static_cast<DWORD>(size);
    return ERROR_SUCCESS;
  }
  return CopyData(bytes, data, dataSize);
}

LONG RegSetValueExW(HKEY key, LPCWSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
  // Null data is accepted with size 0, which stores an empty value.
  if (!data && size != 0) return ERROR_NOACCESS;
  return WriteValue(key, View(name), type, data, size);
}

// A null name and an empty name both arrive as the empty view and so mean the same value.
LONG RegDeleteValueW(HKEY key, LPCWSTR name) { return RemoveValue(key, View(name)); }

LONG RegDeleteKeyW(HKEY key, LPCWSTR subKey) {
  if (!subKey) return ERROR_INVALID_PARAMETER;
  return RemoveKey(key, View(subKey));
}

LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved, LPDWORD type, LPBYTE data,
                   LPDWORD dataSize) {
  if (!name || !nameLength || reserved || (data && !dataSize)) return ERROR_INVALID_PARAMETER;
  StoredValue value;
  LONG error = ValueAt(key, index, &value);
  if (error != ERROR_SUCCESS) return error;
  // If the name does not fit, the call ends before type and dataSize are written. If only the data
  // does not fit, the name and type are already delivered and dataSize holds the size needed.
  error = CopyName(value.name, name, nameLength);
  if (error != ERROR_SUCCESS) return error;
  if (type) *type = value.type;
  return CopyData(value.data, data, dataSize);
}

LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved, LPWSTR keyClass,
                   LPDWORD classLength, PFILETIME lastWriteTime) {
  if (!name || !nameLength || reserved || (keyClass && !classLength)) return ERROR_INVALID_PARAMETER;
  std::u16string subKey, cls;
  LONG error = SubKeyAt(key, index, &subKey, &cls, lastWriteTime);
  if (error != ERROR_SUCCESS) return error;
  // Tested ahead of the name copy so that either both texts are written or neither is; the class
  // copy after it then cannot fail.
  if (keyClass && *classLength <= cls.size()) return ERROR_MORE_DATA;
  error = CopyName(subKey, name, nameLength);
  if (error == ERROR_SUCCESS && keyClass) CopyName(cls, keyClass, classLength);
  return error;
}

LONG RegQueryInfoKeyW(HKEY key, LPWSTR keyClass, LPDWORD classLength, LPDWORD reserved, LPDWORD subKeys,
                      LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values, LPDWORD maxValueNameLength,
                      LPDWORD maxValueLength, LPDWORD securityDescriptorSize, PFILETIME lastWriteTime) {
  if (reserved || (keyClass && !classLength)) return ERROR_INVALID_PARAMETER;
  KeyInfo info;
  const LONG error = InfoOf(key, &info);
  if (error != ERROR_SUCCESS) return error;
  if (subKeys) *subKeys = info.subKeys;
  if (maxSubKeyLength) *maxSubKeyLength = info.maxSubKeyLength;
  if (maxClassLength) *maxClassLength = info.maxClassLength;
  if (values) *values = info.values;
  if (maxValueNameLength) *maxValueNameLength = info.maxValueNameLength;
  if (maxValueLength) *maxValueLength = info.maxValueLength;
  if (securityDescriptorSize) *securityDescriptorSize = 0;
  if (lastWriteTime) *lastWriteTime = info.lastWriteTime;
  if (keyClass) {
    // CopyName leaves the length unchanged when the class does not fit, so the length is stored
    // here, without the terminator. The counts and times above have been delivered even when
    // ERROR_MORE_DATA is returned.
    if (CopyName(info.keyClass, keyClass, classLength) != ERROR_SUCCESS) {
      *classLength = static_cast<DWORD>(info.keyClass.size());
      return ERROR_MORE_DATA;
    }
  } else if (classLength) {
    *classLength = static_cast<DWORD>(info.keyClass.size());
  }
  return ERROR_SUCCESS;
}

LONG RegFlushKey(HKEY key) { return FlushKey(key); }

LONG RegNotifyChangeKeyValue(HKEY key, BOOL watchSubtree, DWORD filter, HANDLE event, BOOL asynchronous) {
  return NotifyChange(key, watchSubtree, filter, event, asynchronous);
}

// Null names become empty views, which LoadHive refuses with ERROR_INVALID_PARAMETER.
LONG RegLoadKeyW(HKEY key, LPCWSTR subKey, LPCWSTR file) { return LoadHive(key, View(subKey), View(file)); }

LONG RegUnLoadKeyW(HKEY key, LPCWSTR subKey) { return UnloadHive(key, View(subKey)); }

LONG RegSaveKeyW(HKEY key, LPCWSTR file, LPSECURITY_ATTRIBUTES) { return SaveHive(key, View(file)); }

namespace platform {

// Builds the full path that identifies the key, the root's own path followed by each subkey name
// in upper case, and arms the fault under it. With the root path HKEY_USERS and the subkey
// Soft\App the fault is filed under HKEY_USERS\SOFT\APP. An empty list of names leaves the fault
// on the root key itself.
void InjectRegistryFault(HKEY root, std::u16string_view subKey, RegistryFault kind, LONG error) {
  // The path is named even when the key does not exist yet.
  std::u16string path;
  // Predefined roots are resolved to a key object to get their path; any other handle is looked up
  // in the table of open keys, which already holds its path.
  if (KeyTable::IsPredefined(root)) {
    KeyObject key;
    // Only the key's name is wanted, and a store that cannot open fails
    // every operation anyway.
    (void)ResolvePredefined(root, &key);
    path = key.path;
  } else {
    LONG ignored;
    if (const auto opened = KeyTable::Instance().Lookup(root, &ignored)) path = opened->path;
  }
  // A path the registry refuses names no key; arming its valid beginning
  // would fail operations on another key.
  std::vector<std::u16string> names;
  if (SplitKeyPath(subKey, &names) != ERROR_SUCCESS) return;
  // Upper case makes the spelling of the subkey irrelevant; UnloadHive builds its paths for the
  // key table in the same way.
  for (const std::u16string& name : names) path += u'\\' + UpperName(name);
  RegistryFaults::Instance().Add(std::move(path), kind, error);
}

void ClearRegistryFaults() { RegistryFaults::Instance().Clear(); }

}  // namespace platform
