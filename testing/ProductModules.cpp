/*
 * Prepares an installed product for tests: copies the built modules to the driver folder, sets up
 * saving without a dialog, waits for the finished PDF and stops the dispatcher. The steps share no
 * state in memory; they meet through the file system and the stored settings.
 */
#include "testing/ProductModules.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <utility>

#include "platform/base/clock.h"
#include "platform/base/codepage.h"
#include "platform/kernel/paths.h"
#include "platform/user/show_commands.h"
#include "support/protocol/DispatcherClient.h"
#include "support/protocol/HandlerPlugin.h"
#include "support/system/Processes.h"
#include "support/system/files/DriverPaths.h"
#include "support/system/settings/CPrinterSettingsKey.h"
#include "support/system/settings/CUserSettingsKey.h"

namespace vqxtest {

bool InstallProductModules(const std::string& builtFolder) {
  char folder[MAX_PATH];
  std::string driverFolder;
  if (GetDriverPath(nullptr, folder) == 0 ||
      !platform::HostPathFromWindows(platform::Utf16FromAnsi(folder), &driverFolder)) {
    return false;
  }
  const std::pair<const char*, const char*> modules[] = {
      {"vqxdis1a", "vqxdis1"},      {"vqxui1a.so", "vqxui1a.so"},   {"vqxdes1a.so", "vqxdes1a.so"},
      {"vqxr132.so", "vqxr132.so"}, {"vqxent1a.so", "vqxent1a.so"}, {"libvqxplatform.so", "libvqxplatform.so"},
  };
  std::error_code error;
  // The result is not looked at here: if the folder could not be made, the first copy fails and
  // reports it.
  std::filesystem::create_directories(driverFolder, error);
  for (const auto& [built, installed] : modules) {
    // Without an overwrite option copy_file fails on an existing target, so the folder must not
    // hold these modules yet. A failure midway leaves the earlier copies in place.
    if (!std::filesystem::copy_file(std::filesystem::path(builtFolder) / built,
                                    std::filesystem::path(driverFolder) / installed, error)) {
      std::fprintf(stderr, "%s cannot be installed in %s: %s\n", built, driverFolder.c_str(), error.message().c_str());
      return false;
    }
  }
  return true;
}

bool ChooseDirectSave(LPCSTR printer, LPCSTR machinePdfPath) {
  CPrinterSettingsKey settings(printer, 1);
  CUserSettingsKey user(1);
  // The output path is written only if the first setting was stored.
  return settings.SetDword("ShowDlg", SHOWDLG_SAVE) != 0 && user.SetString("OutputFilePerm", machinePdfPath) != 0;
}

namespace {

bool IsWholePdf(const std::string& hostPath) {
  std::ifstream file(hostPath, std::ios::binary | std::ios::ate);
  // The file is opened at its end, so the position is its size; a file that is missing or empty
  // counts as not whole.
  const std::streamoff size = file ? static_cast<std::streamoff>(file.tellg()) : 0;
  if (size <= 0) return false;
  char tail[16] = {};
  // The end mark may be followed by a line end, so the last 16 bytes are searched, or the whole
  // file when it is shorter.
  const std::streamoff read = std::min<std::streamoff>(size, sizeof tail);
  file.seekg(size - read);
  file.read(tail, read);
  return std::string(tail, static_cast<size_t>(read)).find("%%EOF") != std::string::npos;
}

}  // namespace

bool WaitForWholePdf(const std::string& hostPath, DWORD timeout) {
  const DWORD start = GetTickCount();
  while (!IsWholePdf(hostPath)) {
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms. Even a timeout of 0 checks the file once.
    if (GetTickCount() - start >= timeout) return false;
    Sleep(20);
  }
  return true;
}

bool StopInstalledDispatcher() {
  TCHAR commandLine[kDispatcherCommandLineSize];
  BuildDispatcherCommandLine(TEXT("/kill"), commandLine);
  // An empty command line means there is nothing to run and gives false.
  return commandLine[0] && RunProcess(commandLine, SW_SHOWNORMAL, 1, true, true);
}

// On Linux this link names the running program's file, so the result does not depend on the
// current directory.
std::string ProgramFolder() { return std::filesystem::read_symlink("/proc/self/exe").parent_path().string(); }

}  // namespace vqxtest
