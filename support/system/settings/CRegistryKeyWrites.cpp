// CRegistryKey: writing and deleting values, and values named by numbers.
#include "support/system/settings/CRegistryKey.h"

#include "platform/base/format.h"
#include "platform/base/tstring.h"
#include "platform/registry/registry.h"

namespace {

// The decimal name of a numbered value.
struct NumberName {
  // The longest result, "-2147483648", takes 11 characters and a NUL, which fits in 16.
  explicit NumberName(int number) { wsprintf(text, TEXT("%d"), number); }
  TCHAR text[16];
};

}  // namespace

// Writes and deletions both end here. The refresh may replace the object's buffers, so pointers
// from earlier reads must not be used afterwards.
int CRegistryKey::Wrote(LONG error) {
  if (error != ERROR_SUCCESS) return 0;
  // The write succeeded; a refresh that fails only leaves later reads empty.
  (void)QueryInfo();
  return 1;
}

int CRegistryKey::SetTypedValue(LPCTSTR name, DWORD type, const void* data, DWORD size) {
  if (!key_) return 0;
  return Wrote(RegSetValueEx(key_.get(), name, 0, type, static_cast<const BYTE*>(data), size));
}

int CRegistryKey::SetString(LPCTSTR name, LPCTSTR text) {
  // A null text removes the value, and the result is then 0 if there was none to delete.
  if (!text) return DeleteValue(name);
  // The stored size is in bytes and includes the NUL: "abc" takes (3 + 1) * 2 = 8 bytes in a
  // Unicode build.
  return SetTypedValue(name, REG_SZ, text, static_cast<DWORD>((_tcslen(text) + 1) * sizeof(TCHAR)));
}

int CRegistryKey::SetDefaultString(LPCTSTR text) {
  // Unlike in SetString, null stores an empty string here and deletes nothing.
  if (!text) text = TEXT("");
  return SetTypedValue(nullptr, REG_SZ, text, static_cast<DWORD>((_tcslen(text) + 1) * sizeof(TCHAR)));
}

// `size` is in bytes and must cover the final empty string's NUL, as the data is written
// unchanged.
int CRegistryKey::SetMultiString(LPCTSTR name, LPCTSTR data, DWORD size) {
  if (!data) return DeleteValue(name);
  return SetTypedValue(name, REG_MULTI_SZ, data, size);
}

int CRegistryKey::SetBinary(LPCTSTR name, const void* data, DWORD size) {
  return SetTypedValue(name, REG_BINARY, data, size);
}

int CRegistryKey::SetDword(LPCTSTR name, DWORD value) { return SetTypedValue(name, REG_DWORD, &value, sizeof(value)); }

int CRegistryKey::DeleteValue(LPCTSTR name) {
  if (!key_) return 0;
  return Wrote(RegDeleteValue(key_.get(), name));
}

int CRegistryKey::GetNumberedDword(int number, DWORD* value) {
  DWORD stored = 0;
  const bool found = number >= 0 && ReadDword(NumberName(number).text, stored);
  // The caller's value becomes 0 when nothing was found, so only the result tells that from a
  // stored 0.
  if (value) *value = stored;
  return found ? 1 : 0;
}

// The temporary NumberName lives until the whole call has returned, so its text stays valid
// throughout.
int CRegistryKey::SetNumberedDword(int number, DWORD value) { return SetDword(NumberName(number).text, value); }

int CRegistryKey::DeleteNumbered(int number) { return DeleteValue(NumberName(number).text); }
