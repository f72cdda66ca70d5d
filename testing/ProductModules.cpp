#include "testing/ProductModules.h"

#include <cstdio>
#include <filesystem>
#include <utility>

#include "platform/base/codepage.h"
#include "platform/kernel/paths.h"
#include "platform/user/show_commands.h"
#include "support/protocol/DispatcherClient.h"
#include "support/system/Processes.h"
#include "support/system/files/DriverPaths.h"

namespace vqxtest {

bool InstallProductModules(const std::string& builtFolder) {
  char folder[MAX_PATH];
  std::string driverFolder;
  if (GetDriverPath(nullptr, folder) == 0 ||
      !platform::HostPathFromWindows(platform::Utf16FromAnsi(folder), &driverFolder)) {
    return false;
  }
  const std::pair<const char*, const char*> modules[] = {
      {"vqxdis1a", "vqxdis1"},
      {"vqxui1a.so", "vqxui1a.so"},
      {"vqxdes1a.so", "vqxdes1a.so"},
      {"vqxr132.so", "vqxr132.so"},
      {"libvqxplatform.so", "libvqxplatform.so"},
  };
  std::error_code error;
  std::filesystem::create_directories(driverFolder, error);
  for (const auto& [built, installed] : modules) {
    if (!std::filesystem::copy_file(std::filesystem::path(builtFolder) / built,
                                    std::filesystem::path(driverFolder) / installed, error)) {
      std::fprintf(stderr, "%s cannot be installed in %s: %s\n", built, driverFolder.c_str(), error.message().c_str());
      return false;
    }
  }
  return true;
}

bool StopInstalledDispatcher() {
  TCHAR commandLine[kDispatcherCommandLineSize];
  BuildDispatcherCommandLine(TEXT("/kill"), commandLine);
  return commandLine[0] && RunProcess(commandLine, SW_SHOWNORMAL, 1, true, true);
}

std::string ProgramFolder() { return std::filesystem::read_symlink("/proc/self/exe").parent_path().string(); }

}  // namespace vqxtest
