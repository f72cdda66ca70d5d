// A machine whose printer-driver folder the test fills with a reader
// library (the real one, or one that lacks most functions), as the viewer
// finds it at run time; the resource library is loaded for the messages'
// texts, and the reader table is released whatever the test left.
#pragma once

#include <set>
#include <string>

#include "platform/base/types.h"
#include "testing/LittleEndianBytes.h"
#include "tests/common/machine_fixture.h"

namespace vqxtest {

class ReaderLibraryTest : public MachineTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Puts the library file `built` into the driver folder as `name`.
  void Install(const char* built, const std::string& name);
  // The real reader library with the resource library it reads.
  void InstallReader();
  // Writes `bytes` as the file `windowsPath` of the machine.
  void WriteMachineFile(const std::string& windowsPath, const fixtures::Bytes& bytes);
  bool MachineFileExists(const std::string& windowsPath) const;
  // The names of the files in a folder of the machine.
  std::set<std::string> FilesIn(const std::string& windowsFolder) const;

  // The texts of the message boxes shown so far, a line each.
  static std::string Reports();
  static bool ReaderModuleLoaded();

  std::string driverFolder_;
  HMODULE strings_ = nullptr;
};

}  // namespace vqxtest
