// A registry key as the spooler reads and writes it: UTF-16 names, values
// read as outside input (a value of another type or size reads as absent).
#pragma once

#include <string>
#include <vector>

#include "platform/base/types.h"
#include "platform/registry/registry.h"

namespace platform::spooler {

class RegistryKey {
 public:
  RegistryKey() = default;
  ~RegistryKey();
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;

  // Each closes what is open first.
  bool Open(HKEY root, const std::u16string& path);          // KEY_READ
  bool OpenForWrite(HKEY root, const std::u16string& path);  // KEY_READ | KEY_WRITE
  bool Create(HKEY root, const std::u16string& path);        // with every missing key on the way
  // Creates a subkey that must not exist yet; false when it did.
  bool CreateNewSubKey(const std::u16string& name);
  void Close();
  HKEY Handle() const { return key_; }

  std::u16string String(LPCWSTR name);       // REG_SZ; empty otherwise
  std::u16string MultiString(LPCWSTR name);  // REG_MULTI_SZ, ending in two NULs; empty otherwise
  DWORD Dword(LPCWSTR name, DWORD defaultValue);
  std::vector<BYTE> Binary(LPCWSTR name);  // REG_BINARY; empty otherwise
  // Any value, with its type; false when absent.
  bool Raw(LPCWSTR name, DWORD* type, std::vector<BYTE>* data);
  std::vector<std::u16string> SubKeys();

  bool SetString(LPCWSTR name, const std::u16string& value);
  bool SetMultiString(LPCWSTR name, const std::u16string& value);
  bool SetDword(LPCWSTR name, DWORD value);
  bool SetBinary(LPCWSTR name, const std::vector<BYTE>& value);
  bool SetRaw(LPCWSTR name, DWORD type, const BYTE* data, DWORD size);
  void Delete(LPCWSTR name);

 private:
  std::u16string Units(LPCWSTR name, DWORD type);

  HKEY key_ = nullptr;
};

// Deletes a key with all its subkeys; true when it is gone (or was not there).
bool DeleteKeyTree(HKEY root, const std::u16string& path);

}  // namespace platform::spooler
