// CRegistryKey: enumerating values and subkeys with a cursor.
#include "support/system/settings/CRegistryKey.h"

#include <climits>
#include <cstring>

#include "platform/registry/registry.h"

namespace {

// Enumerates a key's values and subkeys by index, with one cursor for each kind. The First and
// Last methods refresh the counts and buffers and set the cursor; Next and Prev move it through
// this function and read at the new index without refreshing. The typed value methods run on the
// same value cursor, so plain and typed steps on one object affect each other. The cursor stays
// between -1 and INT_MAX, and an index outside the counted range yields null.
void Step(int& cursor, int direction) {
  if (direction > 0 && cursor < INT_MAX) ++cursor;
  if (direction < 0 && cursor >= 0) --cursor;
}

}  // namespace

LPCTSTR CRegistryKey::EnumValue(int index, const BYTE** data, DWORD* type, DWORD* size) {
  SetOutputs(nullptr, REG_NONE, 0, data, type, size);
  // Close keeps the counts, so the handle has to be tested as well as the index.
  if (!key_ || !data_ || index < 0 || static_cast<DWORD>(index) >= valueCount_) return nullptr;
  // RegEnumValue takes capacities in these variables and overwrites them with lengths; copies keep
  // the members' buffer sizes intact for the next read.
  DWORD nameLength = valueNameSize_, read = dataSize_, storedType = REG_NONE;
  if (RegEnumValue(key_.get(), static_cast<DWORD>(index), valueName_.get(), &nameLength, nullptr, &storedType,
                   data_.get(), &read) != ERROR_SUCCESS)
    return nullptr;
  TerminateData(read);
  SetOutputs(data_.get(), storedType, read, data, type, size);
  return valueName_.get();
}

LPCTSTR CRegistryKey::GetFirstValue(const BYTE** data, DWORD* type, DWORD* size) {
  SetOutputs(nullptr, REG_NONE, 0, data, type, size);
  if (!QueryInfo()) return nullptr;
  valueCursor_ = 0;
  return EnumValue(valueCursor_, data, type, size);
}

LPCTSTR CRegistryKey::GetNextValue(const BYTE** data, DWORD* type, DWORD* size) {
  // Going forwards, deleting the value at the cursor moves a later one into its index, and this
  // step would then pass over it.
  Step(valueCursor_, 1);
  return EnumValue(valueCursor_, data, type, size);
}

LPCTSTR CRegistryKey::GetLastValue(const BYTE** data, DWORD* type, DWORD* size) {
  SetOutputs(nullptr, REG_NONE, 0, data, type, size);
  if (!QueryInfo()) return nullptr;
  // Three values start the cursor at 2; an empty key gives -1, which EnumValue turns into null.
  valueCursor_ = valueCount_ > INT_MAX ? INT_MAX : static_cast<int>(valueCount_) - 1;
  return EnumValue(valueCursor_, data, type, size);
}

LPCTSTR CRegistryKey::GetPrevValue(const BYTE** data, DWORD* type, DWORD* size) {
  // After the value at index 2 is deleted, index 1 is still in range, so walking backwards
  // tolerates deletion.
  Step(valueCursor_, -1);
  return EnumValue(valueCursor_, data, type, size);
}

// Only the first step depends on `restart`; the loop then continues in the same direction past
// values that do not match.
LPCTSTR CRegistryKey::TypedStep(bool restart, int direction, DWORD wantedType, const BYTE** data) {
  const BYTE* found = nullptr;
  DWORD type = REG_NONE, size = 0;
  LPCTSTR name = nullptr;
  if (restart)
    name = direction > 0 ? GetFirstValue(&found, &type, &size) : GetLastValue(&found, &type, &size);
  else
    name = direction > 0 ? GetNextValue(&found, &type, &size) : GetPrevValue(&found, &type, &size);
  // The size test guarantees DwordStep the four bytes it copies.
  while (name && (type != wantedType || (wantedType == REG_DWORD && size != sizeof(DWORD))))
    name = direction > 0 ? GetNextValue(&found, &type, &size) : GetPrevValue(&found, &type, &size);
  // Without a name the pointer is cleared too, so a skipped value's data is not handed out.
  if (data) *data = name ? found : nullptr;
  return name;
}

LPCTSTR CRegistryKey::StringStep(bool restart, int direction, LPCTSTR* text) {
  const BYTE* data = nullptr;
  LPCTSTR name = TypedStep(restart, direction, REG_SZ, &data);
  // Can be used as text because EnumValue has already put the terminating zeros after the data.
  if (text) *text = reinterpret_cast<LPCTSTR>(data);
  return name;
}

LPCTSTR CRegistryKey::DwordStep(bool restart, int direction, DWORD* value) {
  const BYTE* data = nullptr;
  LPCTSTR name = TypedStep(restart, direction, REG_DWORD, &data);
  if (value) {
    *value = 0;
    // The number is copied out, so unlike the returned name it outlives the next read.
    if (name) std::memcpy(value, data, sizeof(DWORD));
  }
  return name;
}

LPCTSTR CRegistryKey::GetFirstStringValue(LPCTSTR* text) { return StringStep(true, 1, text); }
LPCTSTR CRegistryKey::GetNextStringValue(LPCTSTR* text) { return StringStep(false, 1, text); }
LPCTSTR CRegistryKey::GetLastStringValue(LPCTSTR* text) { return StringStep(true, -1, text); }
LPCTSTR CRegistryKey::GetPrevStringValue(LPCTSTR* text) { return StringStep(false, -1, text); }
LPCTSTR CRegistryKey::GetFirstDwordValue(DWORD* value) { return DwordStep(true, 1, value); }
LPCTSTR CRegistryKey::GetNextDwordValue(DWORD* value) { return DwordStep(false, 1, value); }
LPCTSTR CRegistryKey::FindFirstDwordValue(DWORD* value) { return DwordStep(true, -1, value); }
LPCTSTR CRegistryKey::FindNextDwordValue(DWORD* value) { return DwordStep(false, -1, value); }

LPCTSTR CRegistryKey::EnumSubKey(int index) {
  if (!key_ || !subKeyName_ || index < 0 || static_cast<DWORD>(index) >= subKeyCount_) return nullptr;
  // Passed in as the buffer's capacity in characters and overwritten with the name's length, hence
  // the local copy.
  DWORD nameLength = subKeyNameSize_;
  if (RegEnumKeyEx(key_.get(), static_cast<DWORD>(index), subKeyName_.get(), &nameLength, nullptr, nullptr, nullptr,
                   nullptr) != ERROR_SUCCESS)
    return nullptr;
  return subKeyName_.get();
}

LPCTSTR CRegistryKey::GetFirstSubKey() {
  // The refresh can replace the name buffer, so names from an earlier enumeration must not be used
  // after it.
  if (!QueryInfo()) return nullptr;
  subKeyCursor_ = 0;
  return EnumSubKey(subKeyCursor_);
}

LPCTSTR CRegistryKey::GetNextSubKey() {
  Step(subKeyCursor_, 1);
  return EnumSubKey(subKeyCursor_);
}

LPCTSTR CRegistryKey::GetLastSubKey() {
  if (!QueryInfo()) return nullptr;
  // Same start as for values: the last index, or -1 when there are no subkeys.
  subKeyCursor_ = subKeyCount_ > INT_MAX ? INT_MAX : static_cast<int>(subKeyCount_) - 1;
  return EnumSubKey(subKeyCursor_);
}

LPCTSTR CRegistryKey::GetPrevSubKey() {
  Step(subKeyCursor_, -1);
  return EnumSubKey(subKeyCursor_);
}
