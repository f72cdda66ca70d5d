// CRegistryKey: reading typed values.
#include "support/system/settings/CRegistryKey.h"

#include <cstring>
#include <memory>
#include <new>

#include "platform/kernel/environment.h"
#include "platform/registry/registry.h"

// The buffer must reach kTextGuard bytes past `read`, because the zeros go behind the data. They
// let text stored without a NUL be handed out as a terminated string.
void CRegistryKey::TerminateData(DWORD read) { std::memset(data_.get() + read, 0, kTextGuard); }

void CRegistryKey::SetOutputs(const BYTE* data, DWORD type, DWORD size, const BYTE** dataOut, DWORD* typeOut,
                              DWORD* sizeOut) {
  if (dataOut) *dataOut = data;
  if (typeOut) *typeOut = type;
  if (sizeOut) *sizeOut = size;
}

// The pointer handed out leads into data_, so the next read through this object overwrites what it
// points to. Callers that need the bytes longer must copy them.
int CRegistryKey::QueryValue(LPCTSTR name, const BYTE** data, DWORD* type, DWORD* size) {
  // Clearing the outputs first means that each failing return below leaves null, REG_NONE and 0
  // behind.
  SetOutputs(nullptr, REG_NONE, 0, data, type, size);
  if (!key_ || !data_) return 0;
  // `read` goes in as the buffer's capacity and comes back as the value's size in bytes. A value
  // larger than dataSize_ fails the query and so looks absent.
  DWORD read = dataSize_, storedType = REG_NONE;
  if (RegQueryValueEx(key_.get(), name, nullptr, &storedType, data_.get(), &read) != ERROR_SUCCESS) return 0;
  TerminateData(read);
  SetOutputs(data_.get(), storedType, read, data, type, size);
  return 1;
}

bool CRegistryKey::HasValue(LPCTSTR name) { return QueryValue(name, nullptr, nullptr, nullptr) != 0; }

LPCTSTR CRegistryKey::GetString(LPCTSTR name) {
  const BYTE* data = nullptr;
  DWORD type = REG_NONE;
  // REG_EXPAND_SZ is refused here too; GetStringInto is the reader that accepts it.
  if (!QueryValue(name, &data, &type, nullptr) || type != REG_SZ) return nullptr;
  return reinterpret_cast<LPCTSTR>(data);
}

LPCTSTR CRegistryKey::GetDefaultString() { return GetString(static_cast<LPCTSTR>(nullptr)); }

LPCTSTR CRegistryKey::GetStringDefault(LPCTSTR name, LPCTSTR defaultText) {
  LPCTSTR text = GetString(name);
  return text ? text : defaultText;
}

// A result of 0 means failure or an empty string; the buffer is empty in both cases.
int CRegistryKey::GetStringInto(LPCTSTR name, LPTSTR buffer, int size, bool expand) {
  if (!buffer || size < 1) return 0;
  buffer[0] = 0;
  // The upper limit also keeps the multiplication by sizeof(TCHAR) below within a DWORD.
  if (!key_ || static_cast<unsigned>(size) > kMaxBufferBytes / sizeof(TCHAR)) return 0;
  DWORD read = static_cast<DWORD>(size) * sizeof(TCHAR), type = REG_NONE;
  if (RegQueryValueEx(key_.get(), name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &read) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ)) {
    buffer[0] = 0;
    return 0;
  }
  // Stored text need not end in a NUL; it fits only when one still fits.
  const DWORD units = read / sizeof(TCHAR);
  DWORD length = 0;
  while (length < units && buffer[length]) ++length;
  // With size 4, "abc" stored without a NUL gives length 3 and the NUL goes to buffer[3]. "abcd"
  // gives length 4, leaves no room and fails.
  if (length >= static_cast<DWORD>(size)) {
    buffer[0] = 0;
    return 0;
  }
  buffer[length] = 0;
  if (!expand || type != REG_EXPAND_SZ) return static_cast<int>(length);
  // Source and destination of the expansion must not overlap, hence the second buffer. A failed
  // allocation gives needed 0 and ends like a failed expansion.
  std::unique_ptr<TCHAR[]> expanded(new (std::nothrow) TCHAR[size]);
  const DWORD needed = expanded ? ExpandEnvironmentStrings(buffer, expanded.get(), static_cast<DWORD>(size)) : 0;
  if (needed == 0 || needed > static_cast<DWORD>(size)) {
    buffer[0] = 0;
    return 0;
  }
  std::memcpy(buffer, expanded.get(), needed * sizeof(TCHAR));
  // `needed` counts the NUL, the returned length does not.
  return static_cast<int>(needed - 1);
}

bool CRegistryKey::ReadDword(LPCTSTR name, DWORD& value) {
  const BYTE* data = nullptr;
  DWORD type = REG_NONE, size = 0;
  // The size is checked as well, since a value marked REG_DWORD can hold any number of bytes.
  // `value` stays untouched on failure.
  if (!QueryValue(name, &data, &type, &size) || type != REG_DWORD || size != sizeof(DWORD)) return false;
  std::memcpy(&value, data, sizeof(value));
  return true;
}

DWORD CRegistryKey::GetDword(LPCTSTR name, DWORD defaultValue) {
  DWORD value = 0;
  return ReadDword(name, value) ? value : defaultValue;
}

int CRegistryKey::GetBinary(LPCTSTR name, const BYTE** data, DWORD* size) {
  DWORD type = REG_NONE;
  if (QueryValue(name, data, &type, size) && type == REG_BINARY) return 1;
  // QueryValue has already filled the outputs when only the type is wrong, so they are cleared
  // again.
  SetOutputs(nullptr, REG_NONE, 0, data, nullptr, size);
  return 0;
}

// `size` is a copy, so the caller does not learn how many bytes were stored. The buffer may
// already be overwritten when a value of another type is refused.
int CRegistryKey::GetBinaryInto(LPCTSTR name, void* buffer, DWORD size) {
  if (!key_ || !buffer) return 0;
  DWORD type = REG_NONE;
  return RegQueryValueEx(key_.get(), name, nullptr, &type, static_cast<LPBYTE>(buffer), &size) == ERROR_SUCCESS &&
                 type == REG_BINARY
             ? 1
             : 0;
}

LPCTSTR CRegistryKey::GetMultiString(LPCTSTR name, DWORD* size) {
  const BYTE* data = nullptr;
  DWORD type = REG_NONE, read = 0;
  if (size) *size = 0;
  if (!QueryValue(name, &data, &type, &read) || type != REG_MULTI_SZ) return nullptr;
  // The size is in bytes and leaves out the zeros TerminateData added.
  if (size) *size = read;
  return reinterpret_cast<LPCTSTR>(data);
}
