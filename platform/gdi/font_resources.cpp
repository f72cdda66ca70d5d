// The table of font files added at run time.
#include "platform/gdi/font_resources.h"

#include <sys/stat.h>

#include <cerrno>
#include <mutex>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/base/machine.h"
#include "platform/kernel/paths.h"

namespace platform {
namespace {

// The mutex guards the list. Entries stay in the order first added, and one whose count reaches 0
// is erased at once.
struct FontTable {
  std::mutex mutex;
  std::vector<AddedFontFile> files;
};

// Made once and never deleted, so the pointer held by the machine-change callback stays valid
// until the process ends.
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

// Compares without case, so one file under two spellings shares an entry. The caller holds the
// table's mutex for as long as it uses the iterator.
std::vector<AddedFontFile>::iterator FindFile(std::vector<AddedFontFile>& files, const std::u16string& full) {
  for (auto it = files.begin(); it != files.end(); ++it) {
    if (CompareNoCase(it->path, full) == 0) return it;
  }
  return files.end();
}

// The file is checked before the lock is taken, so slow file access does not hold up other users
// of the table.
int AddFile(LPCWSTR fileName) {
  std::u16string full;
  std::string host;
  if (!FullName(fileName, &full) || !HostPathFromWindows(full, &host)) return 0;
  struct stat status;
  if (stat(host.c_str(), &status) != 0) {
    return Fail(errno == ENOENT ? ERROR_FILE_NOT_FOUND : Win32ErrorFromErrno(errno));
  }
  if (!S_ISREG(status.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  FontTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto it = FindFile(table.files, full);
  if (it != table.files.end()) {
    // The entry keeps the spelling of the path from the first addition.
    ++it->additions;
  } else {
    table.files.push_back({full, 1});
  }
  return 1;
}

BOOL RemoveFile(LPCWSTR fileName) {
  std::u16string full;
  if (!FullName(fileName, &full)) return FALSE;
  FontTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto it = FindFile(table.files, full);
  if (it == table.files.end()) return Fail(ERROR_FILE_NOT_FOUND);
  // A file added twice goes from 2 to 1 on the first removal and leaves the table on the second.
  if (--it->additions == 0) table.files.erase(it);
  return TRUE;
}

std::u16string Wide(LPCSTR text) { return Utf16FromAnsi(text); }

}  // namespace

// Returns a copy, so the caller can go through it without the lock; later additions and removals
// do not show in it.
std::vector<AddedFontFile> AddedFontFiles() {
  FontTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  return table.files;
}

}  // namespace platform

int AddFontResourceW(LPCWSTR fileName) { return platform::AddFile(fileName); }
int AddFontResourceExW(LPCWSTR fileName, DWORD, LPVOID) { return platform::AddFile(fileName); }
int AddFontResourceA(LPCSTR fileName) {
  // A null name is passed on so that FullName sets the error. The temporary wide string lives
  // until the call returns.
  return fileName ? platform::AddFile(platform::Wide(fileName).c_str()) : platform::AddFile(nullptr);
}
int AddFontResourceExA(LPCSTR fileName, DWORD, LPVOID) { return AddFontResourceA(fileName); }

BOOL RemoveFontResourceW(LPCWSTR fileName) { return platform::RemoveFile(fileName); }
BOOL RemoveFontResourceExW(LPCWSTR fileName, DWORD, LPVOID) { return platform::RemoveFile(fileName); }
BOOL RemoveFontResourceA(LPCSTR fileName) {
  return fileName ? platform::RemoveFile(platform::Wide(fileName).c_str()) : platform::RemoveFile(nullptr);
}
BOOL RemoveFontResourceExA(LPCSTR fileName, DWORD, LPVOID) { return RemoveFontResourceA(fileName); }
