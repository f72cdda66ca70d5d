/*
 * Writes and reads registry keys and values for tests, taking UTF-8 names and text and converting
 * them to UTF-16 at the registry calls. PutString and PutDword prepare their bytes and hand them
 * to Put, which creates the key when needed. On the reading side StringOf builds on HasValue, and
 * the two name listings share one enumeration loop. Every key handle is closed inside the function
 * that opened it, so tests hold no open keys. SetUp selects Windows XP after the file fixture is
 * ready, and a test can switch to another profile later.
 */
#include "tests/support/registry_fixture.h"

#include <algorithm>

#include "platform/base/codepage.h"
#include "platform/registry/registry.h"
#include "support/base/ProductInfo.h"
#include "support/system/SystemInfo.h"

namespace vqxtest {

namespace {

std::u16string W(const std::string& utf8) { return platform::Utf16FromUtf8(utf8); }

// The key open for everything, or null.
HKEY OpenKey(HKEY root, const std::string& path) {
  HKEY key = nullptr;
  return RegOpenKeyExW(root, W(path).c_str(), 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS ? key : nullptr;
}

// The names `enumerate` gives for index 0, 1, ... until it fails.
template <class Enumerate>
std::vector<std::string> EnumNames(HKEY root, const std::string& path, Enumerate enumerate) {
  std::vector<std::string> names;
  HKEY key = OpenKey(root, path);
  if (!key) return names;
  char16_t name[512];
  for (DWORD index = 0;; ++index) {
    // The call replaces the length with that of the name found, so it is reset on each turn.
    // Otherwise a 6-character name would leave too little room for a 13-character one, and the
    // loop would end early as if the names had run out.
    DWORD length = 512;
    if (enumerate(key, index, name, &length) != ERROR_SUCCESS) break;
    // The returned length leaves out the terminator, so the string is built from exactly that many
    // units.
    names.push_back(platform::Utf8FromUtf16(std::u16string(name, length)));
  }
  RegCloseKey(key);
  return names;
}

}  // namespace

std::string Utf16Bytes(const std::string& utf8, bool terminator) {
  std::u16string text = W(utf8);
  if (terminator) text.push_back(0);
  // The size is in bytes, two for each UTF-16 unit: "AB" with its terminator gives 6.
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

void RegistryTest::SetUp() {
  FileTest::SetUp();
  UseWindows("winxp");
}

void RegistryTest::UseWindows(const std::string& profile) { UseWindowsProfile(ProfileNamed(profile)); }

void RegistryTest::Put(HKEY root, const std::string& path, const char* name, DWORD type, const void* data,
                       size_t size) const {
  HKEY key = nullptr;
  // A failed ASSERT returns from this helper only; the calling test records the failure and goes
  // on. An existing key is opened with its contents kept, so several values can be put under one
  // path.
  ASSERT_EQ(RegCreateKeyExW(root, W(path).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS)
      << path;
  const std::u16string valueName = name ? W(name) : u"";
  EXPECT_EQ(RegSetValueExW(key, name ? valueName.c_str() : nullptr, 0, type, static_cast<const BYTE*>(data),
                           static_cast<DWORD>(size)),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

void RegistryTest::PutString(HKEY root, const std::string& path, const char* name, const std::string& text,
                             DWORD type) const {
  // The local string keeps the bytes alive while Put reads them through the pointer.
  const std::string bytes = Utf16Bytes(text, true);
  Put(root, path, name, type, bytes.data(), bytes.size());
}

void RegistryTest::PutDword(HKEY root, const std::string& path, const char* name, DWORD value) const {
  Put(root, path, name, REG_DWORD, &value, sizeof(value));
}

void RegistryTest::PutKey(HKEY root, const std::string& path) const {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(root, W(path).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS)
      << path;
  RegCloseKey(key);
}

bool RegistryTest::HasKey(HKEY root, const std::string& path) const {
  HKEY key = OpenKey(root, path);
  if (key) RegCloseKey(key);
  return key != nullptr;
}

bool RegistryTest::HasValue(HKEY root, const std::string& path, const char* name, DWORD* type,
                            std::string* bytes) const {
  HKEY key = OpenKey(root, path);
  if (!key) return false;
  const std::u16string valueName = name ? W(name) : u"";
  DWORD storedType = 0, size = 0;
  // The first query, without a buffer, yields the type and the size in bytes. An empty value is
  // complete at this point and needs no second query.
  LONG error = RegQueryValueExW(key, valueName.c_str(), nullptr, &storedType, nullptr, &size);
  std::string data(size, '\0');
  if (error == ERROR_SUCCESS && size)
    error = RegQueryValueExW(key, valueName.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()), &size);
  RegCloseKey(key);
  // On failure the outputs keep what the caller had in them.
  if (error != ERROR_SUCCESS) return false;
  if (type) *type = storedType;
  // The second query may report a smaller size, so the bytes are cut to it.
  if (bytes) *bytes = data.substr(0, size);
  return true;
}

std::string RegistryTest::StringOf(HKEY root, const std::string& path, const char* name) const {
  DWORD type = 0;
  std::string bytes;
  // A value of another type also reads as "<missing>", so a number is never taken for text.
  if (!HasValue(root, path, name, &type, &bytes) || (type != REG_SZ && type != REG_EXPAND_SZ)) return "<missing>";
  std::u16string text(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
  while (!text.empty() && text.back() == 0) text.pop_back();
  return platform::Utf8FromUtf16(text);
}

std::vector<std::string> RegistryTest::ValueNames(HKEY root, const std::string& path) const {
  return EnumNames(root, path, [](HKEY key, DWORD index, char16_t* name, DWORD* length) {
    return RegEnumValueW(key, index, name, length, nullptr, nullptr, nullptr, nullptr);
  });
}

std::vector<std::string> RegistryTest::SubKeyNames(HKEY root, const std::string& path) const {
  std::vector<std::string> names = EnumNames(root, path, [](HKEY key, DWORD index, char16_t* name, DWORD* length) {
    return RegEnumKeyExW(key, index, name, length, nullptr, nullptr, nullptr, nullptr);
  });
  // Sorting lets tests compare subkeys without depending on the order of enumeration.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace vqxtest
