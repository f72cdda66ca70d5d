// The A forms of the registry functions: names and the text of string
// values in the ANSI code page of the machine profile. The data of REG_SZ,
// REG_EXPAND_SZ and REG_MULTI_SZ values is converted as a whole, embedded
// and trailing NULs included, so sizes are those of the converted text.
#include "platform/registry/registry.h"

#include <cstring>

#include "platform/base/codepage.h"
#include "platform/registry/internal/registry_core.h"
#include "platform/registry/internal/registry_names.h"

using namespace platform::registry;

namespace {

// Converts the names and text of the A calls between the ANSI code page and UTF-16 and leaves the
// work to the core functions the W forms also use, such as OpenKey, ReadValue and WriteValue. On
// the way in a null name becomes an empty string. On the way out names pass through CopyName and
// value data through AnsiData, and only the converted result is measured against the caller's
// buffer. Pointer checks come first, then the core call, then the copying, so a core error leaves
// the caller's name and data buffers alone.
std::u16string Wide(LPCSTR text) { return text ? platform::Utf16FromAnsi(text) : std::u16string(); }

bool IsText(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// Stored data as the A functions return it.
std::string AnsiData(DWORD type, std::string stored) {
  // Data of other types goes back byte for byte; running numbers or binary data through the code
  // page would change them.
  if (!IsText(type)) return stored;
  return platform::AnsiFromUtf16(Utf16FromBytes(stored));
}

// Works on bytes already converted: "abc" with its NUL is stored as 8 bytes but reported as 4 in a
// single-byte code page. The old *size is saved first because it is the capacity, and the next
// step overwrites it with the size needed.
LONG CopyData(const std::string& bytes, LPBYTE data, LPDWORD size) {
  if (!size) return ERROR_SUCCESS;
  const DWORD available = *size;
  *size = static_cast<DWORD>(bytes.size());
  if (!data) return ERROR_SUCCESS;
  if (available < bytes.size()) return ERROR_MORE_DATA;
  if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
  return ERROR_SUCCESS;
}

// The fit is tested after conversion and leaves room for the terminator: "abc" needs a *length of
// at least 4 and gives back 3. On ERROR_MORE_DATA both the buffer and *length stay as they were.
LONG CopyName(std::u16string_view wide, LPSTR buffer, LPDWORD length) {
  const std::string name = platform::AnsiFromUtf16(wide);
  if (*length <= name.size()) return ERROR_MORE_DATA;
  std::memcpy(buffer, name.data(), name.size());
  buffer[name.size()] = 0;
  *length = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

}  // namespace

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM access, PHKEY result) {
  return OpenKey(key, Wide(subKey), access, result);
}

LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR keyClass, DWORD, REGSAM access, LPSECURITY_ATTRIBUTES,
                     PHKEY result, LPDWORD disposition) {
  // Wide would make null and "" the same, so null must be refused before the conversion; an empty
  // subkey still goes on to CreateKey.
  if (!subKey) return ERROR_INVALID_PARAMETER;
  return CreateKey(key, Wide(subKey), Wide(keyClass), access, result, disposition);
}

LONG RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataSize) {
  if (reserved || (data && !dataSize)) return ERROR_INVALID_PARAMETER;
  DWORD storedType = REG_NONE;
  size_t size = 0;
  std::string bytes;
  // Text is read even for a size query: its converted size is what counts.
  const LONG error = ReadValue(key, Wide(name), &storedType, &bytes, &size);
  if (error != ERROR_SUCCESS) return error;
  if (type) *type = storedType;
  return CopyData(AnsiData(storedType, std::move(bytes)), data, dataSize);
}

LONG RegSetValueExA(HKEY key, LPCSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
  if (!data && size != 0) return ERROR_NOACCESS;
  // Empty text skips the conversion as well, so a null data pointer with size 0 never reaches the
  // string_view below.
  if (!IsText(type) || size == 0) return WriteValue(key, Wide(name), type, data, size);
  // The view takes its length from size and does not stop at a NUL, so the strings of a
  // REG_MULTI_SZ value are all converted. "abc" with its NUL arrives as 4 bytes and is stored as
  // 8.
  const std::u16string text = platform::Utf16FromAnsi(std::string_view(reinterpret_cast<const char*>(data), size));
  return WriteValue(key, Wide(name), type, text.data(), text.size() * sizeof(WCHAR));
}

LONG RegDeleteValueA(HKEY key, LPCSTR name) { return RemoveValue(key, Wide(name)); }

LONG RegDeleteKeyA(HKEY key, LPCSTR subKey) {
  if (!subKey) return ERROR_INVALID_PARAMETER;
  return RemoveKey(key, Wide(subKey));
}

LONG RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD reserved, LPDWORD type, LPBYTE data,
                   LPDWORD dataSize) {
  if (!name || !nameLength || reserved || (data && !dataSize)) return ERROR_INVALID_PARAMETER;
  StoredValue value;
  LONG error = ValueAt(key, index, &value);
  if (error != ERROR_SUCCESS) return error;
  // The name goes out before the data. If only the data is too large, the caller still receives
  // the name, the type and the size needed together with ERROR_MORE_DATA; if the name does not
  // fit, type and dataSize are not touched.
  error = CopyName(value.name, name, nameLength);
  if (error != ERROR_SUCCESS) return error;
  if (type) *type = value.type;
  return CopyData(AnsiData(value.type, std::move(value.data)), data, dataSize);
}

LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD reserved, LPSTR keyClass,
                   LPDWORD classLength, PFILETIME lastWriteTime) {
  if (!name || !nameLength || reserved || (keyClass && !classLength)) return ERROR_INVALID_PARAMETER;
  std::u16string subKey, cls;
  LONG error = SubKeyAt(key, index, &subKey, &cls, lastWriteTime);
  if (error != ERROR_SUCCESS) return error;
  // The class is measured before the subkey name is copied, so a class buffer that is too small
  // leaves both text buffers unwritten.
  if (keyClass && *classLength <= platform::AnsiFromUtf16(cls).size()) return ERROR_MORE_DATA;
  error = CopyName(subKey, name, nameLength);
  // This copy cannot fail, since the class was found to fit above, so its result is not looked at.
  if (error == ERROR_SUCCESS && keyClass) CopyName(cls, keyClass, classLength);
  return error;
}

LONG RegQueryInfoKeyA(HKEY key, LPSTR keyClass, LPDWORD classLength, LPDWORD reserved, LPDWORD subKeys,
                      LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values, LPDWORD maxValueNameLength,
                      LPDWORD maxValueLength, LPDWORD securityDescriptorSize, PFILETIME lastWriteTime) {
  if (reserved || (keyClass && !classLength)) return ERROR_INVALID_PARAMETER;
  KeyInfo info;
  const LONG error = InfoOf(key, &info);
  if (error != ERROR_SUCCESS) return error;
  // The maxima stay in UTF-16 characters and stored bytes, as NT reports
  // them to the A form too.
  if (subKeys) *subKeys = info.subKeys;
  if (maxSubKeyLength) *maxSubKeyLength = info.maxSubKeyLength;
  if (maxClassLength) *maxClassLength = info.maxClassLength;
  if (values) *values = info.values;
  if (maxValueNameLength) *maxValueNameLength = info.maxValueNameLength;
  if (maxValueLength) *maxValueLength = info.maxValueLength;
  if (securityDescriptorSize) *securityDescriptorSize = 0;
  if (lastWriteTime) *lastWriteTime = info.lastWriteTime;
  const std::string cls = platform::AnsiFromUtf16(info.keyClass);
  if (keyClass) {
    // Unlike CopyName, a class that does not fit has its length reported, without the terminator:
    // "abc" with *classLength 3 gives 3 and ERROR_MORE_DATA. The counts and maxima have been
    // filled in by then.
    if (*classLength <= cls.size()) {
      *classLength = static_cast<DWORD>(cls.size());
      return ERROR_MORE_DATA;
    }
    std::memcpy(keyClass, cls.data(), cls.size());
    keyClass[cls.size()] = 0;
  }
  // Also reached without a class buffer, which lets a caller ask for the length alone.
  if (classLength) *classLength = static_cast<DWORD>(cls.size());
  return ERROR_SUCCESS;
}

// Null names need no check here: they become empty, and LoadHive refuses an empty subkey or file
// with ERROR_INVALID_PARAMETER.
LONG RegLoadKeyA(HKEY key, LPCSTR subKey, LPCSTR file) { return LoadHive(key, Wide(subKey), Wide(file)); }

LONG RegUnLoadKeyA(HKEY key, LPCSTR subKey) { return UnloadHive(key, Wide(subKey)); }

LONG RegSaveKeyA(HKEY key, LPCSTR file, LPSECURITY_ATTRIBUTES) { return SaveHive(key, Wide(file)); }
