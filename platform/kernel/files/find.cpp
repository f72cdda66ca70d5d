// FindFirstFile, FindNextFile and FindClose.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/kernel/files.h"
#include "platform/kernel/files/host_io.h"
#include "platform/kernel/files/wildcard.h"

namespace platform {
namespace {

// Runs a search in two stages. Starting one splits the text into folder and pattern, maps the
// folder to the host, collects and sorts the matching names and fills in the first result; later
// calls walk on through the same list. The handle is made after that first result, so a search
// with nothing to report leaves no handle behind. The A and W entry points share this path: the A
// forms have a wide structure filled and the name converted beside it, then copy both into the
// caller's narrow structure.
struct FoundName {
  std::u16string name;   // as reported
  // Built from the raw bytes of the directory entry, not from the reported name, so the file is
  // still found if the conversion to UTF-16 does not turn back into the same bytes.
  std::string hostPath;  // what to stat for it
  bool followLink;       // "." and ".." are the folders themselves
};

// The state of one search: the matching names, read when the search began,
// and the next one to report. Each name is looked at when it is reported, so
// one deleted meanwhile is skipped.
class FindObject : public KernelObject {
 public:
  explicit FindObject(std::vector<FoundName> names) : KernelObject(ObjectKind::Find), names_(std::move(names)) {}

  // The next name that still exists (and, for the ANSI form, fits), with its
  // data; false at the end.
  bool Next(bool ansi, WIN32_FIND_DATAW* data, std::string* ansiName) {
    // Guards next_, so two threads that share a handle each take different names.
    std::lock_guard<std::mutex> lock(mutex_);
    while (next_ < names_.size()) {
      // The position moves on before the name is tried, so a name that Fill turns down is passed
      // over for good and the loop ends even when none can be reported.
      const FoundName& found = names_[next_++];
      if (Fill(found, ansi, data, ansiName)) return true;
    }
    return false;
  }

 private:
  static bool Fill(const FoundName& found, bool ansi, WIN32_FIND_DATAW* data, std::string* ansiName) {
    if (ansi) {
      *ansiName = AnsiFromUtf16(found.name);
      // At least one place must stay free for the terminating zero: with MAX_PATH at 260, a name
      // of 259 bytes fits and one of 260 is skipped. CopyToAnsi relies on this check for its
      // unchecked memcpy.
      if (ansiName->size() >= MAX_PATH) return false;
    }
    if (found.name.size() >= MAX_PATH) return false;
    HostStat status;
    if (!StatPath(found.hostPath, found.followLink, &status)) return false;
    // Clearing the structure also supplies the zero after cFileName, since the copy below writes
    // the characters alone.
    std::memset(data, 0, sizeof *data);
    data->dwFileAttributes = AttributesOf(found.hostPath, status);
    data->ftCreationTime = status.creation;
    data->ftLastAccessTime = status.lastAccess;
    data->ftLastWriteTime = status.lastWrite;
    // The host gives folders and links a size of their own; here they report 0.
    const ULONGLONG size = S_ISREG(status.mode) ? status.size : 0;
    // The size is split into two 32-bit halves: 0x100000005 bytes gives 1 in the high part and 5
    // in the low part.
    data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(size);
    std::copy(found.name.begin(), found.name.end(), data->cFileName);
    return true;
  }

  std::mutex mutex_;
  std::vector<FoundName> names_;
  size_t next_ = 0;
};

bool HasWildcard(std::u16string_view text) { return text.find_first_of(u"*?") != std::u16string_view::npos; }

// Splits a search into the folder to read and the pattern for its names.
// The pattern is taken as written when it has wildcards ("*." must keep its
// dot); a plain name goes through the normal form like any path.
bool SplitSearch(std::u16string text, WindowsPath* folder, std::u16string* pattern) {
  // Both kinds of slash separate folders, so they are made one before the last separator is looked
  // for.
  std::replace(text.begin(), text.end(), u'/', u'\\');
  const size_t separator = text.find_last_of(u'\\');
  const bool drivePrefix = text.size() >= 2 && text[1] == u':';
  // The pattern starts after the last separator, or after the drive when there is none.
  // "C:\src\*.txt" gives 7 and the pattern "*.txt"; "C:*.txt" gives 2, leaving "C:" as the folder;
  // "*.txt" gives 0 and searches ".".
  const size_t specStart = separator != std::u16string::npos ? separator + 1 : (drivePrefix ? 2 : 0);
  *pattern = text.substr(specStart);
  // A search that ends in a separator, such as "C:\src\", names nothing to look for inside the
  // folder.
  if (pattern->empty()) return Fail(ERROR_FILE_NOT_FOUND);
  if (!HasWildcard(*pattern)) {
    if (!ParseWindowsPath(text, folder)) return false;
    // A root has no last name to take as the pattern, and names.back() on an empty list would be
    // undefined.
    if (folder->IsRoot()) return Fail(ERROR_FILE_NOT_FOUND);
    *pattern = folder->names.back();
    // What remains is the parent: "C:\a.txt" leaves the root as the folder and "a.txt" as the
    // pattern.
    folder->names.pop_back();
  } else {
    const std::u16string folderText = specStart > 0 ? text.substr(0, specStart) : u".";
    if (!ParseWindowsPath(folderText, folder)) return false;
  }
  // The folder text of a wildcard search still ends in its separator; from here on the path stands
  // for the folder alone.
  folder->trailingSeparator = false;
  if (!IsValidWindowsName(*pattern, true)) return Fail(ERROR_INVALID_NAME);
  return true;
}

bool ListFolder(const std::string& host, std::u16string_view pattern, std::vector<FoundName>* found) {
  DIR* dir = opendir(host.c_str());
  // A host path that is missing or is a file means the folder part of the search is wrong, so it
  // is a path error. ErrorForPath alone could answer "file not found" where just the last folder
  // is missing.
  if (!dir) return Fail(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorForPath(errno, host));
  // With the root as host the prefix is empty, so an entry becomes "/name" and not "//name".
  const std::string prefix = host == "/" ? "" : host;
  while (const dirent* entry = readdir(dir)) {
    // BeginSearch adds these two itself, since whether they are listed depends on the Windows path
    // and not on the host folder.
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    std::u16string name = Utf16FromUtf8(entry->d_name);
    if (MatchesWildcard(pattern, name)) found->push_back({std::move(name), prefix + "/" + entry->d_name, false});
  }
  closedir(dir);
  std::sort(found->begin(), found->end(), [](const FoundName& a, const FoundName& b) {
    const int order = CompareNoCase(a.name, b.name);
    // Names that differ in case alone can sit side by side on the host. Comparing the code units
    // as well gives them a fixed order.
    return order != 0 ? order < 0 : a.name < b.name;
  });
  return true;
}

HANDLE BeginSearch(LPCWSTR fileName, bool ansi, WIN32_FIND_DATAW* data, std::string* ansiName) {
  WindowsPath folder;
  std::u16string pattern;
  std::string host;
  std::vector<FoundName> found;
  if (!fileName || !data) {
    Fail(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  // SplitSearch builds a string from fileName, so the null check has to come first. Both calls
  // here leave the last error set when they fail.
  if (!SplitSearch(fileName, &folder, &pattern) || !HostPathFromParsed(folder, &host)) return INVALID_HANDLE_VALUE;
  // Windows lists "." and ".." in every folder but the root of a volume.
  if (!folder.IsRoot()) {
    // These go in ahead of the sorted names, so they are reported first whenever the pattern
    // matches them.
    if (MatchesWildcard(pattern, u".")) found.push_back({u".", host, true});
    if (MatchesWildcard(pattern, u"..")) found.push_back({u"..", HostFolderOf(host), true});
  }
  std::vector<FoundName> names;
  if (!ListFolder(host, pattern, &names)) return INVALID_HANDLE_VALUE;
  found.insert(found.end(), std::make_move_iterator(names.begin()), std::make_move_iterator(names.end()));
  auto search = std::make_shared<FindObject>(std::move(found));
  if (!search->Next(ansi, data, ansiName)) {
    Fail(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  HANDLE handle = InsertHandle(std::move(search));
  // InsertHandle signals failure with null, while callers of a search test for
  // INVALID_HANDLE_VALUE.
  return handle ? handle : INVALID_HANDLE_VALUE;
}

// `name` must be shorter than MAX_PATH, which the ANSI form of Next ensures. The wide cFileName is
// not read: the narrow name was made when the result was chosen.
void CopyToAnsi(const WIN32_FIND_DATAW& wide, const std::string& name, WIN32_FIND_DATAA* data) {
  std::memset(data, 0, sizeof *data);
  data->dwFileAttributes = wide.dwFileAttributes;
  data->ftCreationTime = wide.ftCreationTime;
  data->ftLastAccessTime = wide.ftLastAccessTime;
  data->ftLastWriteTime = wide.ftLastWriteTime;
  data->nFileSizeHigh = wide.nFileSizeHigh;
  data->nFileSizeLow = wide.nFileSizeLow;
  std::memcpy(data->cFileName, name.data(), name.size());
}

BOOL Continue(HANDLE find, bool ansi, WIN32_FIND_DATAW* data, std::string* ansiName) {
  // The shared pointer keeps the search alive for this call even if another thread closes the
  // handle meanwhile.
  std::shared_ptr<FindObject> search = LookupHandleAs<FindObject>(find, ObjectKind::Find);
  if (!search) return FALSE;
  if (!data) return Fail(ERROR_INVALID_PARAMETER);
  if (!search->Next(ansi, data, ansiName)) return Fail(ERROR_NO_MORE_FILES);
  return TRUE;
}

}  // namespace
}  // namespace platform

HANDLE FindFirstFileW(LPCWSTR fileName, LPWIN32_FIND_DATAW findData) {
  return platform::BeginSearch(fileName, false, findData, nullptr);
}

HANDLE FindFirstFileA(LPCSTR fileName, LPWIN32_FIND_DATAA findData) {
  WIN32_FIND_DATAW wide;
  std::string name;
  HANDLE handle =
      platform::BeginSearch(platform::WideFromAnsi(fileName).get(), true, findData ? &wide : nullptr, &name);
  if (handle != INVALID_HANDLE_VALUE) platform::CopyToAnsi(wide, name, findData);
  return handle;
}

BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW findData) {
  return platform::Continue(find, false, findData, nullptr);
}

BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA findData) {
  WIN32_FIND_DATAW wide;
  std::string name;
  if (!platform::Continue(find, true, findData ? &wide : nullptr, &name)) return FALSE;
  platform::CopyToAnsi(wide, name, findData);
  return TRUE;
}

BOOL FindClose(HANDLE find) {
  // CloseHandle takes handles of other kinds too, so the kind is checked first and FindClose on a
  // file handle fails without closing it.
  if (!platform::LookupHandle(find, platform::ObjectKind::Find)) return FALSE;
  return CloseHandle(find);
}
