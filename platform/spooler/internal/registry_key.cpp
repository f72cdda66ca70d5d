// A registry key as the spooler reads and writes it.
#include "platform/spooler/internal/registry_key.h"

namespace platform::spooler {

namespace {

// The longest value the spooler reads; larger ones read as absent.
constexpr DWORD kMaxValueBytes = 1 << 20;
// Room for a key name of 255 characters, the registry's limit, and its terminator.
constexpr DWORD kMaxKeyName = 256;

}  // namespace

RegistryKey::~RegistryKey() { Close(); }

// Clearing the handle makes a second call harmless, so the Open functions and the destructor can
// close without asking whether a key is open.
void RegistryKey::Close() {
  if (key_) (void)RegCloseKey(key_);
  key_ = nullptr;
}

bool RegistryKey::Open(HKEY root, const std::u16string& path) {
  Close();
  // On failure the comma expression sets key_ to null and yields false, so later reads find no key
  // whatever the call left there.
  return RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key_) == ERROR_SUCCESS || (key_ = nullptr, false);
}

bool RegistryKey::OpenForWrite(HKEY root, const std::u16string& path) {
  Close();
  return RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | KEY_WRITE, &key_) == ERROR_SUCCESS || (key_ = nullptr, false);
}

bool RegistryKey::Create(HKEY root, const std::u16string& path) {
  Close();
  return RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr, &key_,
                         nullptr) == ERROR_SUCCESS ||
         (key_ = nullptr, false);
}

bool RegistryKey::CreateNewSubKey(const std::u16string& name) {
  HKEY sub = nullptr;
  DWORD disposition = 0;
  // This call also opens a subkey that already exists, so its success alone does not show that the
  // name was free; the disposition does.
  if (RegCreateKeyExW(key_, name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ, nullptr, &sub, &disposition) !=
      ERROR_SUCCESS) {
    return false;
  }
  (void)RegCloseKey(sub);
  return disposition == REG_CREATED_NEW_KEY;
}

bool RegistryKey::Raw(LPCWSTR name, DWORD* type, std::vector<BYTE>* data) {
  if (!key_) return false;
  DWORD size = 0;
  // Asked without a buffer, the call gives only type and size, so an oversized value is refused
  // before anything is allocated for it.
  if (RegQueryValueExW(key_, name, nullptr, type, nullptr, &size) != ERROR_SUCCESS || size > kMaxValueBytes) {
    return false;
  }
  data->assign(size, 0);
  // The value may have changed in between: read what is there now.
  if (RegQueryValueExW(key_, name, nullptr, type, data->data(), &size) != ERROR_SUCCESS) return false;
  // The second call sets size to the bytes it copied, so a value that shrank loses the zero
  // padding; one that grew makes that call fail and reads as absent.
  data->resize(size);
  return true;
}

// The little-endian UTF-16 units of a value of `type`; empty for another
// type (an odd last byte is dropped).
std::u16string RegistryKey::Units(LPCWSTR name, DWORD wanted) {
  DWORD type = 0;
  std::vector<BYTE> data;
  if (!Raw(name, &type, &data) || type != wanted) return std::u16string();
  // Five bytes give two units. Each is built low byte first, so 0x34 0x12 becomes 0x1234 on a host
  // of either byte order.
  std::u16string text(data.size() / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  return text;
}

// Stored text may come with or without its terminator, so it is cut at the first NUL if there is
// one: "AB\0CD" gives "AB".
std::u16string RegistryKey::String(LPCWSTR name) {
  std::u16string text = Units(name, REG_SZ);
  size_t end = text.find(u'\0');
  if (end != std::u16string::npos) text.resize(end);
  return text;
}

std::u16string RegistryKey::MultiString(LPCWSTR name) {
  std::u16string text = Units(name, REG_MULTI_SZ);
  // Cut at the first empty string, and end the list properly.
  size_t end = text.find(std::u16string(2, u'\0'));
  // "A\0B\0\0" is cut at index 3 to "A\0B" and gets two fresh NULs below. "A\0B\0", which lacks
  // the final NUL, has no pair to find; the loop strips its last NUL and the result is the same.
  if (end != std::u16string::npos) text.resize(end);
  while (!text.empty() && text.back() == u'\0') text.pop_back();
  if (text.empty()) return std::u16string();
  return text + std::u16string(2, u'\0');
}

DWORD RegistryKey::Dword(LPCWSTR name, DWORD defaultValue) {
  DWORD type = 0;
  std::vector<BYTE> data;
  if (!Raw(name, &type, &data) || type != REG_DWORD || data.size() != 4) return defaultValue;
  // The top byte is widened to DWORD first, since as a promoted int a byte of 0x80 or more would
  // be shifted into the sign bit. Bytes 78 56 34 12 give 0x12345678.
  return static_cast<DWORD>(data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<DWORD>(data[3]) << 24));
}

// An empty result can also mean a stored value of zero length; Raw tells the two apart.
std::vector<BYTE> RegistryKey::Binary(LPCWSTR name) {
  DWORD type = 0;
  std::vector<BYTE> data;
  if (!Raw(name, &type, &data) || type != REG_BINARY) return {};
  return data;
}

std::vector<std::u16string> RegistryKey::SubKeys() {
  std::vector<std::u16string> names;
  if (!key_) return names;
  for (DWORD index = 0;; ++index) {
    WCHAR name[kMaxKeyName];
    // The call overwrites length with the name's length without terminator, so it must be set to
    // the full room again for each key.
    DWORD length = kMaxKeyName;
    if (RegEnumKeyExW(key_, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, length);
  }
  return names;
}

// The other setters go through here, so without an open key they return false.
bool RegistryKey::SetRaw(LPCWSTR name, DWORD type, const BYTE* data, DWORD size) {
  return key_ && RegSetValueExW(key_, name, 0, type, data, size) == ERROR_SUCCESS;
}

bool RegistryKey::SetString(LPCWSTR name, const std::u16string& value) {
  // The size counts the terminator: "AB" is stored as 6 bytes.
  return SetRaw(name, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                static_cast<DWORD>((value.size() + 1) * sizeof(char16_t)));
}

// A non-empty value must already end in its two NULs, as MultiString returns it, because it is
// written at exactly its own size. Only the empty list gets its NULs here.
bool RegistryKey::SetMultiString(LPCWSTR name, const std::u16string& value) {
  static const char16_t kEmpty[2] = {0, 0};
  return value.empty() ? SetRaw(name, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(kEmpty), sizeof kEmpty)
                       : SetRaw(name, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(value.data()),
                                static_cast<DWORD>(value.size() * sizeof(char16_t)));
}

bool RegistryKey::SetDword(LPCWSTR name, DWORD value) {
  return SetRaw(name, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

bool RegistryKey::SetBinary(LPCWSTR name, const std::vector<BYTE>& value) {
  return SetRaw(name, REG_BINARY, value.data(), static_cast<DWORD>(value.size()));
}

void RegistryKey::Delete(LPCWSTR name) {
  if (key_) (void)RegDeleteValueW(key_, name);
}

// Works depth first, because RegDeleteKeyW refuses a key that still has subkeys. The names are
// collected before the first deletion, so removing a subkey cannot shift the enumeration. It stops
// at the first subkey that fails, leaving those already deleted gone.
bool DeleteKeyTree(HKEY root, const std::u16string& path) {
  RegistryKey key;
  if (!key.Open(root, path)) return true;
  for (const std::u16string& sub : key.SubKeys()) {
    if (!DeleteKeyTree(root, path + u"\\" + sub)) return false;
  }
  // An open handle would keep the key alive after its deletion.
  key.Close();
  LONG result = RegDeleteKeyW(root, path.c_str());
  // Not found means that somebody else deleted the key in the meantime, which is just as good.
  return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
}

}  // namespace platform::spooler
