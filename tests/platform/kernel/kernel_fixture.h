// A machine for kernel tests, with helpers that reach its files through the
// host directly, so that the kernel's functions are checked against the host
// rather than against themselves.
#pragma once

#include <string>
#include <vector>

#include "platform/base/types.h"
#include "tests/common/machine_fixture.h"

namespace vqxtest {

class KernelTest : public MachineTest {
 protected:
  void TearDown() override;

  // Host access to a Windows path of drive C: (spelled as on the host).
  void PutFile(const std::string& windowsPath, const std::string& content) const;
  void PutFolder(const std::string& windowsPath) const;
  std::string FileContent(const std::string& windowsPath) const;
  bool Exists(const std::string& windowsPath) const;
  // Names in a host folder, sorted; "." and ".." left out.
  std::vector<std::string> FolderNames(const std::string& windowsPath) const;

  // The host folder of this test program, where the build puts the
  // programs and modules the tests start and load.
  static std::string BinFolder();

  // A UTF-16 copy of an ASCII/UTF-8 text, for the W functions.
  static std::u16string W(const std::string& utf8);
};

// Opens with CreateFileW, sharing everything; INVALID_HANDLE_VALUE on failure.
HANDLE OpenFile(const std::string& windowsPath, DWORD access, DWORD disposition, DWORD flags = 0);
// Writes or reads all through the handle; empty on failure.
bool WriteAll(HANDLE file, const std::string& data);
std::string ReadAll(HANDLE file, size_t limit = 1 << 20);

}  // namespace vqxtest
