// A support-library test that works with the registry: the Windows
// generation of the machine and of the product record set together, and a
// small builder and reader of keys and values that goes through the
// registry's W functions directly, so that the library's registry code is
// checked against the registry rather than against itself.
#pragma once

#include <string>
#include <vector>

#include "platform/base/types.h"
#include "tests/support/file_fixture.h"

namespace vqxtest {

class RegistryTest : public FileTest {
 protected:
  void SetUp() override;

  // Switches the machine to a profile of ProfileNamed and fills the product
  // record's Windows levels and version as start-up does.
  void UseWindows(const std::string& profile);

  // Creates root\path (and the keys on the way) and writes a value; a null
  // name is the unnamed value. Paths and names are UTF-8.
  void Put(HKEY root, const std::string& path, const char* name, DWORD type, const void* data, size_t size) const;
  void PutString(HKEY root, const std::string& path, const char* name, const std::string& text,
                 DWORD type = 1 /* REG_SZ */) const;
  void PutDword(HKEY root, const std::string& path, const char* name, DWORD value) const;
  void PutKey(HKEY root, const std::string& path) const;

  // Whether the key or value exists; a value's type and bytes (as stored,
  // UTF-16 for text) into the outputs.
  bool HasKey(HKEY root, const std::string& path) const;
  bool HasValue(HKEY root, const std::string& path, const char* name, DWORD* type = nullptr,
                std::string* bytes = nullptr) const;
  // The text of a REG_SZ / REG_EXPAND_SZ value in UTF-8 (without the
  // terminator); "<missing>" when there is none.
  std::string StringOf(HKEY root, const std::string& path, const char* name) const;
  // The names of a key's values in registry order, of its subkeys sorted.
  std::vector<std::string> ValueNames(HKEY root, const std::string& path) const;
  std::vector<std::string> SubKeyNames(HKEY root, const std::string& path) const;
};

// UTF-16 bytes of a UTF-8 text, with its terminator when asked.
std::string Utf16Bytes(const std::string& utf8, bool terminator);

}  // namespace vqxtest
