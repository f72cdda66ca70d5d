// The table of font files added at run time.
#include "platform/gdi/font_resources.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <memory>
#include <mutex>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/base/machine.h"
#include "platform/gdi/text/font_face.h"
#include "platform/kernel/paths.h"

namespace platform {
namespace {

// Keeps one list, shared by the whole process, of the font files callers add and remove at run
// time, and writes and reads the small text files that point to a TrueType file. Names go through
// FullName before a lookup, so adding and removing meet on the same normal form. Every entry
// counts its additions and leaves the list when removed as often as it was added. The list is
// touched only under the table's mutex, and outside readers get a copy. The A functions convert
// their strings and then share the code of the W functions.
struct FontTable {
  std::mutex mutex;
  std::vector<AddedFontFile> files;
};

// The table is allocated once and not deleted, so the pointer held by the machine-change callback
// stays valid, even while statics are being destroyed at exit.
FontTable& Table() {
  static FontTable* table = [] {
    auto* created = new FontTable;
    OnMachineChanged([created] {
      std::lock_guard<std::mutex> lock(created->mutex);
      created->files.clear();
    });
    return created;
  }();
  return *table;
}

// The normal form of a caller's name; false with the last error set.
bool FullName(LPCWSTR fileName, std::u16string* full) {
  if (!fileName) return Fail(ERROR_INVALID_PARAMETER);
  WindowsPath parsed;
  if (!ParseWindowsPath(fileName, &parsed)) return false;
  *full = parsed.Text();
  return true;
}

// Call with the table's mutex held; the iterator is good only until the list next changes. The
// comparison ignores case, so two spellings of one path share an entry.
std::vector<AddedFontFile>::iterator FindFile(std::vector<AddedFontFile>& files, const std::u16string& full) {
  for (auto it = files.begin(); it != files.end(); ++it) {
    if (CompareNoCase(it->path, full) == 0) return it;
  }
  return files.end();
}

// The first line of a font-resource file; the next two are "hidden=0|1"
// and "file=" with the TrueType file's Windows path in UTF-8.
constexpr char kResourceMagic[] = "VQX scalable font resource 1";

// 0 with the last error set unless the host path is a regular file.
bool CheckRegularFile(const std::string& host) {
  struct stat status;
  if (stat(host.c_str(), &status) != 0) {
    return Fail(errno == ENOENT ? ERROR_FILE_NOT_FOUND : Win32ErrorFromErrno(errno));
  }
  // Directories and devices exist but cannot be fonts, so they are refused here.
  if (!S_ISREG(status.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  return true;
}

// All file checks come before the lock, so slow disk work does not hold up other threads. The
// entry keeps the path the caller named: for a resource file that is the resource, not the font
// behind it.
int AddFile(LPCWSTR fileName) {
  std::u16string full;
  std::string host;
  if (!FullName(fileName, &full) || !HostPathFromWindows(full, &host)) return 0;
  if (!CheckRegularFile(host)) return 0;
  std::u16string fontFile;
  bool hidden = false;
  std::string fontHost;
  // An ordinary font file makes ReadFontResourceFile return false and skips this check. A resource
  // file is accepted only if the font it names exists too.
  if (ReadFontResourceFile(host, &fontFile, &hidden) &&
      (!HostPathFromWindows(fontFile, &fontHost) || !CheckRegularFile(fontHost))) {
    return Fail(ERROR_FILE_NOT_FOUND);
  }
  FontTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto it = FindFile(table.files, full);
  if (it != table.files.end()) {
    ++it->additions;
  } else {
    table.files.push_back({full, 1});
  }
  return 1;
}

// Only the name is looked up and the disk is not consulted, so a file deleted since it was added
// can still be taken off the list.
BOOL RemoveFile(LPCWSTR fileName) {
  std::u16string full;
  if (!FullName(fileName, &full)) return FALSE;
  FontTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto it = FindFile(table.files, full);
  if (it == table.files.end()) return Fail(ERROR_FILE_NOT_FOUND);
  // After two additions the first removal leaves a count of 1 and the file stays listed; the
  // second erases it.
  if (--it->additions == 0) table.files.erase(it);
  return TRUE;
}

std::u16string Wide(LPCSTR text) { return Utf16FromAnsi(text); }

BOOL CreateResource(DWORD hidden, LPCWSTR fontRes, LPCWSTR fontFile, LPCWSTR currentPath) {
  if (fontFile == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  std::u16string resource;
  std::string resourceHost;
  if (!FullName(fontRes, &resource) || !HostPathFromWindows(resource, &resourceHost)) return FALSE;
  std::u16string file = fontFile;
  // A directory is joined to the font name, with a backslash added only where it is missing:
  // "C:\Fonts" and "a.ttf" give "C:\Fonts\a.ttf". The test for an empty string also keeps back()
  // below valid.
  if (currentPath != nullptr && currentPath[0] != 0) {
    file = currentPath;
    if (file.back() != u'\\') file.push_back(u'\\');
    file += fontFile;
  }
  std::u16string fullFile;
  std::string fileHost;
  if (!FullName(file.c_str(), &fullFile) || !HostPathFromWindows(fullFile, &fileHost)) return FALSE;
  struct stat status;
  // Reports an existing target before the font is examined. O_EXCL in the open below still settles
  // the case where another process creates the file in between.
  if (stat(resourceHost.c_str(), &status) == 0) return Fail(ERROR_FILE_EXISTS);
  if (!CheckRegularFile(fileHost)) return FALSE;
  std::unique_ptr<FaceSummary[]> faces;
  int count = 0;
  // The summary itself is not used; reading it shows that the file parses as a font before a
  // resource is made for it.
  if (!SummarizeFontFile(fileHost, &faces, &count)) return Fail(ERROR_INVALID_DATA);
  const int fd = open(resourceHost.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return Fail(errno == EEXIST ? ERROR_FILE_EXISTS : Win32ErrorFromErrno(errno));
  const std::string text =
      std::string(kResourceMagic) + "\nhidden=" + (hidden ? "1" : "0") + "\nfile=" + Utf8FromUtf16(fullFile) + "\n";
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  // Saved at once, because close and unlink may overwrite errno.
  const int writeError = errno;
  close(fd);
  if (!written) {
    // A half-written file left behind would make the next attempt fail with ERROR_FILE_EXISTS.
    unlink(resourceHost.c_str());
    return Fail(Win32ErrorFromErrno(writeError));
  }
  return TRUE;
}

}  // namespace

// Also serves as the test for whether a file is a resource file at all. The outputs are written
// only once all three lines have matched; an empty font path still returns false.
bool ReadFontResourceFile(const std::string& hostPath, std::u16string* fontFile, bool* hidden) {
  std::ifstream in(hostPath, std::ios::binary);
  std::string magic, hiddenLine, fileLine;
  if (!std::getline(in, magic) || magic != kResourceMagic || !std::getline(in, hiddenLine) ||
      !std::getline(in, fileLine) || hiddenLine.rfind("hidden=", 0) != 0 || fileLine.rfind("file=", 0) != 0) {
    return false;
  }
  *hidden = hiddenLine == "hidden=1";
  *fontFile = Utf16FromUtf8(fileLine.substr(5));
  return !fontFile->empty();
}

// Returns a copy, so the caller can walk the list without holding the lock.
std::vector<AddedFontFile> AddedFontFiles() {
  FontTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  return table.files;
}

}  // namespace platform

int AddFontResourceW(LPCWSTR fileName) { return platform::AddFile(fileName); }
// The flags and the reserved argument are ignored, so this adds the file exactly as
// AddFontResourceW does.
int AddFontResourceExW(LPCWSTR fileName, DWORD, LPVOID) { return platform::AddFile(fileName); }
int AddFontResourceA(LPCSTR fileName) {
  // Null skips the conversion and goes on to FullName, which sets ERROR_INVALID_PARAMETER.
  return fileName ? platform::AddFile(platform::Wide(fileName).c_str()) : platform::AddFile(nullptr);
}
int AddFontResourceExA(LPCSTR fileName, DWORD, LPVOID) { return AddFontResourceA(fileName); }

BOOL RemoveFontResourceW(LPCWSTR fileName) { return platform::RemoveFile(fileName); }
BOOL RemoveFontResourceExW(LPCWSTR fileName, DWORD, LPVOID) { return platform::RemoveFile(fileName); }
BOOL RemoveFontResourceA(LPCSTR fileName) {
  return fileName ? platform::RemoveFile(platform::Wide(fileName).c_str()) : platform::RemoveFile(nullptr);
}
BOOL RemoveFontResourceExA(LPCSTR fileName, DWORD, LPVOID) { return RemoveFontResourceA(fileName); }

BOOL CreateScalableFontResourceW(DWORD hidden, LPCWSTR fontRes, LPCWSTR fontFile, LPCWSTR currentPath) {
  return platform::CreateResource(hidden, fontRes, fontFile, currentPath);
}
BOOL CreateScalableFontResourceA(DWORD hidden, LPCSTR fontRes, LPCSTR fontFile, LPCSTR currentPath) {
  // Both names are checked before conversion. The directory is optional, and its null is passed on
  // as null.
  if (fontRes == nullptr || fontFile == nullptr) return platform::Fail(ERROR_INVALID_PARAMETER);
  const std::u16string res = platform::Wide(fontRes), file = platform::Wide(fontFile);
  const std::u16string current = currentPath ? platform::Wide(currentPath) : std::u16string();
  return platform::CreateResource(hidden, res.c_str(), file.c_str(), currentPath ? current.c_str() : nullptr);
}
