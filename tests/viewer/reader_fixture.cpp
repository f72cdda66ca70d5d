// The reader library in the test machine's driver folder.
#include "tests/viewer/reader_fixture.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "platform/kernel/module.h"
#include "platform/user/messagebox.h"
#include "support/base/ProductInfo.h"
#include "support/system/SystemInfo.h"
#include "support/system/files/DriverPaths.h"
#include "viewer/ReaderTable.h"

namespace vqxtest {

// The order matters: the version levels go into the record before SelectInstalledFileNames is
// handed it, and the driver folder is made before a test can link a library into it.
void ReaderLibraryTest::SetUp() {
  MachineTest::SetUp();
  ProductInfoRecord& info = MutableProductInfo();
  GetOsVersion(&info.Win9xLevel, &info.NtLevel, &info.OsMajor, &info.OsMinor);
  SelectInstalledFileNames(info);
  strings_ = LoadLibraryA("vqxr132.dll");
  ASSERT_NE(strings_, nullptr);
  // The record only borrows the module; strings_ owns it until TearDown.
  info.ResourceInstance = strings_;
  char folder[MAX_PATH] = {};
  ASSERT_GT(GetDriverPath(nullptr, folder), 0);
  driverFolder_ = HostPath(folder);
  ASSERT_EQ(std::system(("mkdir -p '" + driverFolder_ + "'").c_str()), 0);
  platform::ClearMessageBoxLog();
}

// Releases until GetReaderTable gives null, so a test that loaded the library several times leaves
// nothing for the next.
void ReaderLibraryTest::TearDown() {
  while (GetReaderTable()) ReleaseReaderLibrary();
  // Reset before FreeLibrary, because the record still holds strings_ as its ResourceInstance.
  ResetProductInfo();
  if (strings_) FreeLibrary(strings_);
  MachineTest::TearDown();
}

void ReaderLibraryTest::Install(const char* built, const std::string& name) {
  // symlink does not replace an existing name, so installing the same name twice in one test fails
  // here.
  ASSERT_EQ(symlink(built, (driverFolder_ + "/" + name).c_str()), 0) << name;
}

void ReaderLibraryTest::InstallReader() {
  Install(VQX_READER_LIBRARY, "vqxdes1a.so");
  Install(VQX_RESOURCE_LIBRARY, "vqxr132.so");
}

void ReaderLibraryTest::WriteMachineFile(const std::string& windowsPath, const fixtures::Bytes& bytes) {
  std::ofstream(HostPath(windowsPath), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool ReaderLibraryTest::MachineFileExists(const std::string& windowsPath) const {
  struct stat status;
  // stat follows links: a link whose target is gone counts as absent, while a folder counts as
  // existing.
  return stat(HostPath(windowsPath).c_str(), &status) == 0;
}

std::set<std::string> ReaderLibraryTest::FilesIn(const std::string& windowsFolder) const {
  std::set<std::string> names;
  // A folder that cannot be opened gives the empty set, just as an empty one does.
  if (DIR* folder = opendir(HostPath(windowsFolder).c_str())) {
    while (const dirent* entry = readdir(folder)) {
      // Leaves out "." and ".." and with them any other name that starts with a dot.
      if (entry->d_name[0] != '.') names.insert(entry->d_name);
    }
    closedir(folder);
  }
  return names;
}

std::string ReaderLibraryTest::Reports() {
  std::string texts;
  for (const auto& box : platform::MessageBoxLog()) texts += box.text + "\n";
  return texts;
}

bool ReaderLibraryTest::ReaderModuleLoaded() { return GetModuleHandle(kNtFileNames.ReaderLibrary) != nullptr; }

}  // namespace vqxtest
