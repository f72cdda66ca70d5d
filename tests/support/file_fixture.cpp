/*
 * Gives tests direct access to the files behind Windows paths: HostPath translates each path, then
 * standard library or POSIX calls do the work without the library under test. Message boxes are
 * checked through the platform's log, which SetUp empties and TakeBoxes drains.
 */
#include "tests/support/file_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/base/codepage.h"
#include "platform/user/messagebox.h"

namespace vqxtest {

tstring T(const std::string& utf8) {
#ifdef UNICODE
  return platform::Utf16FromUtf8(utf8);
#else
  return platform::AnsiFromUtf8(utf8);
#endif
}

std::string Utf8(LPCTSTR text) {
  // Keeps a null pointer distinguishable from an empty text in comparisons.
  if (!text) return "<null>";
#ifdef UNICODE
  return platform::Utf8FromUtf16(text);
#else
  return platform::Utf8FromAnsi(text);
#endif
}

void FileTest::SetUp() {
  SupportTest::SetUp();
  UseTestStrings();
  // Comes last so that a box shown during the set-up is not counted for the test.
  platform::ClearMessageBoxLog();
}

void FileTest::PutFile(const std::string& windowsPath, const std::string& content) const {
  const std::string host = HostPath(windowsPath);
  std::filesystem::create_directories(std::filesystem::path(host).parent_path());
  std::ofstream out(host, std::ios::binary | std::ios::trunc);
  out << content;
  ASSERT_TRUE(out.good()) << host;
}

std::string FileTest::ModuleBytes(const std::string& fileName) {
  // Resolves the running program's own path, so the module is found whatever the current folder
  // is. A missing module gives an empty string, not the marker Content uses.
  const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  std::ifstream in(folder / fileName, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void FileTest::PutFolder(const std::string& windowsPath) const {
  std::filesystem::create_directories(HostPath(windowsPath));
}

std::string FileTest::Content(const std::string& windowsPath) const {
  std::ifstream in(HostPath(windowsPath), std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool FileTest::Exists(const std::string& windowsPath) const {
  struct stat status;
  // lstat does not follow links, so a link whose target is gone still exists here.
  return lstat(HostPath(windowsPath).c_str(), &status) == 0;
}

void FileTest::SetWriteTime(const std::string& windowsPath, long long seconds, long nanoseconds) const {
  // The first entry is the access time and the second the write time; both get the same value.
  const timespec times[2] = {{static_cast<time_t>(seconds), nanoseconds}, {static_cast<time_t>(seconds), nanoseconds}};
  ASSERT_EQ(utimensat(AT_FDCWD, HostPath(windowsPath).c_str(), times, 0), 0) << windowsPath;
}

void FileTest::MakeReadOnly(const std::string& windowsPath) const {
  ASSERT_EQ(chmod(HostPath(windowsPath).c_str(), 0444), 0) << windowsPath;
}

bool FileTest::IsReadOnly(const std::string& windowsPath) const {
  struct stat status;
  // Looks only at the owner's write bit, which mode 0444 clears. A missing file counts as not
  // read-only.
  return stat(HostPath(windowsPath).c_str(), &status) == 0 && (status.st_mode & S_IWUSR) == 0;
}

void FileTest::PutLink(const std::string& windowsPath, const std::string& targetWindowsPath) const {
  std::filesystem::create_directories(std::filesystem::path(HostPath(windowsPath)).parent_path());
  // The target need not exist, but a name already present at `windowsPath` makes this fail.
  ASSERT_EQ(symlink(HostPath(targetWindowsPath).c_str(), HostPath(windowsPath).c_str()), 0) << windowsPath;
}

bool FileTest::OneBoxStartingWith(const std::string& prefix) const {
  // Takes the boxes out of the log even when the answer is false, so a second call without a new
  // box returns false.
  const std::vector<std::string> boxes = TakeBoxes();
  return boxes.size() == 1 && boxes[0].rfind(prefix, 0) == 0;
}

std::vector<std::string> FileTest::TakeBoxes() const {
  std::vector<std::string> texts;
  // The texts are copied before the log is cleared, as the entries are gone afterwards.
  for (const auto& box : platform::MessageBoxLog()) texts.push_back(box.text);
  platform::ClearMessageBoxLog();
  return texts;
}

}  // namespace vqxtest
