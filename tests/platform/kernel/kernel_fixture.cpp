/*
 * Implements the kernel tests' fixture and their handle helpers. The fixture's methods turn a
 * Windows path into a host path and use host calls on it, while OpenFile, WriteAll and ReadAll go
 * through the kernel functions under test. A test can therefore write on one side and check on the
 * other.
 */
#include "tests/platform/kernel/kernel_fixture.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/kernel/files.h"
#include "platform/kernel/files/faults.h"
#include "platform/kernel/paths.h"

namespace vqxtest {

// Faults and the current directory outlast a single test, so both are reset before the base
// class's own teardown.
void KernelTest::TearDown() {
  platform::ClearFaults();
  SetCurrentDirectoryW(u"C:\\");
  MachineTest::TearDown();
}

std::string KernelTest::BinFolder() {
  char path[4096];
  // readlink adds no terminating zero, so the string is built from the returned length; a failure
  // gives an empty folder.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  const std::string self(path, static_cast<size_t>(length > 0 ? length : 0));
  return self.substr(0, self.find_last_of('/'));
}

void KernelTest::PutFile(const std::string& windowsPath, const std::string& content) const {
  std::ofstream out(HostPath(windowsPath), std::ios::binary | std::ios::trunc);
  out << content;
  ASSERT_TRUE(out.good()) << windowsPath;
}

void KernelTest::PutFolder(const std::string& windowsPath) const {
  ASSERT_EQ(mkdir(HostPath(windowsPath).c_str(), 0755), 0) << windowsPath;
}

// A missing file reads as "", just like an empty one; use Exists to tell them apart.
std::string KernelTest::FileContent(const std::string& windowsPath) const {
  std::ifstream in(HostPath(windowsPath), std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// lstat does not follow links, so a dangling link counts as existing.
bool KernelTest::Exists(const std::string& windowsPath) const {
  struct stat st;
  return lstat(HostPath(windowsPath).c_str(), &st) == 0;
}

std::vector<std::string> KernelTest::FolderNames(const std::string& windowsPath) const {
  std::vector<std::string> names;
  DIR* dir = opendir(HostPath(windowsPath).c_str());
  if (!dir) return names;
  while (const dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) names.push_back(entry->d_name);
  }
  closedir(dir);
  // readdir promises no order, so sorting lets tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

std::u16string KernelTest::W(const std::string& utf8) { return platform::Utf16FromUtf8(utf8); }

HANDLE OpenFile(const std::string& windowsPath, DWORD access, DWORD disposition, DWORD flags) {
  return CreateFileW(platform::Utf16FromUtf8(windowsPath).c_str(), access,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, disposition, flags, nullptr);
}

bool WriteAll(HANDLE file, const std::string& data) {
  DWORD written = 0;
  return WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, nullptr) && written == data.size();
}

// Makes one read of at most limit bytes. A failure and the end of the file both give an empty
// string.
std::string ReadAll(HANDLE file, size_t limit) {
  std::string data(limit, '\0');
  DWORD read = 0;
  if (!ReadFile(file, data.data(), static_cast<DWORD>(limit), &read, nullptr)) return {};
  data.resize(read);
  return data;
}

}  // namespace vqxtest
