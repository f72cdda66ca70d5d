// Windows paths: the normal form, the mapping to host paths and back, names,
// and the process's current directory.
#include "platform/kernel/paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/base/machine.h"
#include "platform/kernel/files/host_io.h"

namespace platform {
namespace {

// The longest path Windows accepts at all, and the longest name.
constexpr size_t kMaxPathUnits = 32767;
// Counted in UTF-16 units. IsValidWindowsName applies it, so ParseWindowsPath itself lets a longer
// name through and the failure comes when a host path is asked for.
constexpr size_t kMaxNameUnits = 255;

// Drives that are not folders of the root. Z: reaches the whole host so that
// modules, which live in the build's bin folder, have Windows paths.
constexpr char16_t kHostDrive = u'Z';

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }
bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
char16_t UpperAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

// Windows drops trailing dots and spaces from the last name, and a single
// trailing dot from the names before it.
std::u16string_view TrimName(std::u16string_view name, bool last) {
  // A last name made up of dots and spaces ends up empty here, and AppendNames then leaves it out.
  if (last) {
    while (!name.empty() && (name.back() == u'.' || name.back() == u' ')) name.remove_suffix(1);
  } else if (name.size() > 1 && name.back() == u'.' && name != u"..") {
    name.remove_suffix(1);
  }
  return name;
}

// Works on top of the names already in `path`, so a relative path can climb into the current
// directory: names {a, b} with rest "..\c" become {a, c}.
void AppendNames(std::u16string_view rest, WindowsPath* path) {
  size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && IsSeparator(rest[i])) ++i;
    size_t end = i;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    if (end == i) break;
    std::u16string_view name = rest.substr(i, end - i);
    // A name counts as last only if nothing follows it, not even a separator: "x. " gives "x", but
    // "x \" keeps its space.
    if (name != u"." && name != u"..") name = TrimName(name, end == rest.size());
    if (name == u"..") {
      // With no names left, ".." is ignored, so a path cannot climb above its drive or share.
      if (!path->names.empty()) path->names.pop_back();
    } else if (!name.empty() && name != u".") {
      path->names.emplace_back(name);
    }
    i = end;
  }
  // Assigned rather than merged, so a value copied from the current directory is replaced. It
  // stays false without names, because Text() already ends a bare root with a backslash.
  path->trailingSeparator = !rest.empty() && IsSeparator(rest.back()) && !path->names.empty();
}

// The mutex guards the other three fields; CurrentParsed reads them and SetCurrentDirectoryW
// writes them.
struct CurrentDirectoryState {
  std::mutex mutex;
  std::string root;  // the machine root the directory belongs to
  WindowsPath directory;
  bool set = false;
};

CurrentDirectoryState& CurrentState() {
  static CurrentDirectoryState state;
  return state;
}

// Hands out a copy, so callers go on without the lock.
WindowsPath CurrentParsed() {
  const std::string root = MachineRoot();
  CurrentDirectoryState& state = CurrentState();
  std::lock_guard<std::mutex> lock(state.mutex);
  if (state.set && state.root == root) return state.directory;
  WindowsPath initial;
  initial.root = u"C:";
  return initial;
}

// Expects two leading separators, which the caller has checked. For "\\srv\share\a" serverEnd is
// 5, shareStart 6 and shareEnd 11, giving root "\\srv\share" and "\a" for AppendNames.
bool ParseUnc(std::u16string_view path, WindowsPath* result) {
  size_t i = 2;
  size_t serverEnd = i;
  while (serverEnd < path.size() && !IsSeparator(path[serverEnd])) ++serverEnd;
  // Without a separator after the server, shareStart is the end of the path, so the share is empty
  // and the test below refuses it.
  size_t shareStart = serverEnd < path.size() ? serverEnd + 1 : serverEnd;
  size_t shareEnd = shareStart;
  while (shareEnd < path.size() && !IsSeparator(path[shareEnd])) ++shareEnd;
  if (serverEnd == i || shareEnd == shareStart) return Fail(ERROR_BAD_PATHNAME);
  // The root is rebuilt with backslashes, so "//srv/share" yields the same root as "\\srv\share".
  result->root = u"\\\\";
  result->root.append(path.substr(i, serverEnd - i));
  result->root += u'\\';
  result->root.append(path.substr(shareStart, shareEnd - shareStart));
  AppendNames(path.substr(shareEnd), result);
  return TRUE;
}

// lstat does not follow a final link, so a dangling link still counts as an existing name.
bool LstatExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The first name in `folder` (in byte order) equal to `name` without case.
bool ScanFolderNoCase(const std::string& folder, std::u16string_view name, std::string* found) {
  DIR* dir = opendir(folder.empty() ? "/" : folder.c_str());
  if (!dir) return false;
  bool any = false;
  while (const dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    if (CompareNoCase(Utf16FromUtf8(entry->d_name), name) != 0) continue;
    // readdir gives no fixed order, so the smallest spelling is kept to make the choice
    // repeatable: of "Readme" and "README" the latter wins. `any` keeps the caller's old text in
    // `found` out of the comparison.
    if (!any || std::strcmp(entry->d_name, found->c_str()) < 0) *found = entry->d_name;
    any = true;
  }
  closedir(dir);
  return any;
}

// Appends the names under `base`, each matched without case where the exact
// spelling is missing. Once a name is missing, the rest keep their spelling.
std::string ResolveNames(std::string base, const std::vector<std::u16string>& names) {
  std::string exact = base;
  for (const std::u16string& name : names) exact += "/" + Utf8FromUtf16(name);
  // One lstat settles the common case of a path spelled exactly, with no folder scans. An empty
  // base without names stands for the host's "/".
  if (names.empty() || LstatExists(exact)) return exact.empty() ? "/" : exact;
  bool folderExists = true;
  for (const std::u16string& name : names) {
    const std::string spelled = Utf8FromUtf16(name);
    std::string found;
    // With base "/r/c" holding only "temp", the names TEMP, New, x give "/r/c/temp/New/x": TEMP is
    // found by scanning, New is missing, and x is then added without touching the disk.
    if (folderExists && !LstatExists(base + "/" + spelled)) {
      if (ScanFolderNoCase(base, name, &found)) {
        base += "/" + found;
        continue;
      }
      folderExists = false;
    }
    base += "/" + spelled;
  }
  return base;
}

bool IsDotName(std::u16string_view name) { return name == u"." || name == u".."; }

// The host folder of the path's drive or share; empty for the host's "/".
bool HostRootOf(const WindowsPath& path, std::string* host) {
  if (path.IsUnc()) {
    // The search starts at 2 to step over the leading backslashes: in "\\srv\share" split is 5,
    // the server is the 3 units from 2 and the share starts at 6.
    const size_t split = path.root.find(u'\\', 2);
    const std::u16string_view server = std::u16string_view(path.root).substr(2, split - 2);
    const std::u16string_view share = std::u16string_view(path.root).substr(split + 1);
    // ParseUnc takes these two names as they come, without resolving dots. Refusing "." and ".."
    // here keeps them from leading out of the "unc" folder.
    if (!IsValidWindowsName(server) || !IsValidWindowsName(share)) return Fail(ERROR_INVALID_NAME);
    *host = ResolveNames(MachineRoot() + "/unc", {std::u16string(server), std::u16string(share)});
    return true;
  }
  if (path.root.size() != 2 || !IsAsciiLetter(path.root[0]) || path.root[1] != u':') return Fail(ERROR_INVALID_NAME);
  // Both cases of a letter must reach the same folder, which is named in lower case: "D:" and "d:"
  // both give "/d" under the machine root.
  const char16_t letter = UpperAscii(path.root[0]);
  if (letter == kHostDrive) {
    host->clear();
    return true;
  }
  *host = MachineRoot() + "/" + static_cast<char>(letter - u'A' + 'a');
  return true;
}

}  // namespace

std::u16string WindowsPath::Text() const {
  std::u16string text = root;
  text += u'\\';
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += u'\\';
    text += names[i];
  }
  if (trailingSeparator && !names.empty()) text += u'\\';
  return text;
}

bool ParseWindowsPath(std::u16string_view path, WindowsPath* result) {
  if (path.empty()) return Fail(ERROR_PATH_NOT_FOUND);
  if (path.size() > kMaxPathUnits) return Fail(ERROR_FILENAME_EXCED_RANGE);
  // Built apart from *result, which therefore keeps its old value on failure.
  WindowsPath parsed;
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    if (!ParseUnc(path, &parsed)) return false;
  } else if (path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == u':') {
    const std::u16string_view rest = path.substr(2);
    if (rest.empty() || !IsSeparator(rest[0])) {
      // "D:x" is relative to the current directory only when that is on D:.
      WindowsPath current = CurrentParsed();
      // With C:\work current, "C:x" becomes C:\work\x, while "D:x" starts from no names and
      // becomes D:\x.
      if (!current.IsUnc() && UpperAscii(current.root[0]) == UpperAscii(path[0])) parsed = current;
    }
    parsed.root = path.substr(0, 2);
    AppendNames(rest, &parsed);
  } else {
    const WindowsPath current = CurrentParsed();
    // With C:\work current, "\x" takes just the root and gives C:\x, while "x" takes the names too
    // and gives C:\work\x. On a share, the root is the server and share together.
    parsed.root = current.root;
    if (!IsSeparator(path[0])) parsed.names = current.names;
    AppendNames(path, &parsed);
  }
  // Checked again because a short relative path can grow past the limit once joined to the current
  // directory.
  if (parsed.Text().size() > kMaxPathUnits) return Fail(ERROR_FILENAME_EXCED_RANGE);
  *result = std::move(parsed);
  return true;
}

bool IsValidWindowsName(std::u16string_view name, bool wildcards) {
  if (name.empty() || name.size() > kMaxNameUnits || IsDotName(name)) return false;
  for (char16_t c : name) {
    if (c < 0x20) return false;
    switch (c) {
      case u'<':
      case u'>':
      case u':':
      case u'"':
      case u'|':
      case u'/':
      case u'\\':
        return false;
      case u'?':
      case u'*':
        if (!wildcards) return false;
        break;
      default:
        break;
    }
  }
  return true;
}

bool HostPathFromParsed(const WindowsPath& path, std::string* hostPath) {
  // Names are checked before any host lookup, since parsing lets characters such as "?" or ":"
  // through.
  for (const std::u16string& name : path.names) {
    if (!IsValidWindowsName(name)) return Fail(ERROR_INVALID_NAME);
  }
  std::string base;
  if (!HostRootOf(path, &base)) return false;
  *hostPath = ResolveNames(std::move(base), path.names);
  return true;
}

bool HostPathFromWindows(std::u16string_view windowsPath, std::string* hostPath) {
  WindowsPath parsed;
  return ParseWindowsPath(windowsPath, &parsed) && HostPathFromParsed(parsed, hostPath);
}

// Works on the text alone: links are not followed and nothing need exist. A path that is not
// absolute gives an empty string.
std::u16string WindowsPathFromHost(const std::string& hostPath) {
  if (hostPath.empty() || hostPath[0] != '/') return {};
  std::vector<std::string> names;
  size_t i = 0;
  while (i < hostPath.size()) {
    size_t end = hostPath.find('/', i);
    if (end == std::string::npos) end = hostPath.size();
    const std::string name = hostPath.substr(i, end - i);
    if (name == "..") {
      if (!names.empty()) names.pop_back();
    } else if (!name.empty() && name != ".") {
      names.push_back(name);
    }
    i = end + 1;
  }
  // Under the root, a drive folder or a share gives the natural form.
  std::vector<std::string> rootNames;
  const std::string root = MachineRoot();
  for (size_t p = 1; p <= root.size();) {
    size_t end = root.find('/', p);
    if (end == std::string::npos) end = root.size();
    if (end > p) rootNames.push_back(root.substr(p, end - p));
    p = end + 1;
  }
  // Whole names are compared, so "/srv/m2" is not under "/srv/m". Requiring more names than the
  // root has makes the index below valid.
  const bool underRoot =
      names.size() > rootNames.size() && std::equal(rootNames.begin(), rootNames.end(), names.begin());
  std::u16string result;
  size_t first = 0;
  if (underRoot) {
    const std::string& top = names[rootNames.size()];
    // A folder "z" under the root is no drive, because Z: leads to the host's "/"; it gets its
    // full path on Z: instead.
    const bool isDrive = top.size() == 1 && top[0] >= 'a' && top[0] <= 'z' && top[0] - 'a' + u'A' != kHostDrive;
    if (isDrive) {
      result = {static_cast<char16_t>(top[0] - 'a' + u'A'), u':'};
      first = rootNames.size() + 1;
    } else if (top == "unc" && names.size() >= rootNames.size() + 3) {
      // With root "/srv/m", "/srv/m/unc/s/t/f" becomes \\s\t\f. Without both a server and a share
      // the path falls through to Z:.
      result =
          u"\\\\" + Utf16FromUtf8(names[rootNames.size() + 1]) + u"\\" + Utf16FromUtf8(names[rootNames.size() + 2]);
      first = rootNames.size() + 3;
    }
  }
  // `first` is still 0 here, so the whole host path follows: "/etc/x" becomes Z:\etc\x.
  if (result.empty()) result = {kHostDrive, u':'};
  if (first == names.size()) return result + u"\\";
  for (size_t n = first; n < names.size(); ++n) result += u"\\" + Utf16FromUtf8(names[n]);
  return result;
}

bool FindNameNoCase(const std::string& hostFolder, std::u16string_view name, std::string* hostName) {
  const std::string spelled = Utf8FromUtf16(name);
  if (LstatExists(hostFolder + "/" + spelled)) {
    *hostName = spelled;
    return true;
  }
  return ScanFolderNoCase(hostFolder, name, hostName);
}

std::u16string CurrentDirectory() { return CurrentParsed().Text(); }

DWORD CopyTextOut(std::u16string_view text, LPWSTR buffer, DWORD size) {
  // The two results differ by the terminator: for "C:\" a size of 3 writes nothing and returns 4,
  // the size needed, while a size of 4 writes the text and returns 3.
  if (!buffer || size <= text.size()) return static_cast<DWORD>(text.size() + 1);
  std::memmove(buffer, text.data(), text.size() * sizeof(WCHAR));
  buffer[text.size()] = 0;
  return static_cast<DWORD>(text.size());
}

DWORD CopyTextOut(std::u16string_view text, LPSTR buffer, DWORD size) {
  // Converted before measuring, since the size is in bytes of the code page and may differ from
  // the count of UTF-16 units.
  const std::string ansi = AnsiFromUtf16(text);
  if (!buffer || size <= ansi.size()) return static_cast<DWORD>(ansi.size() + 1);
  std::memmove(buffer, ansi.data(), ansi.size());
  buffer[ansi.size()] = 0;
  return static_cast<DWORD>(ansi.size());
}

}  // namespace platform

using platform::CopyTextOut;

DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer) {
  return CopyTextOut(platform::CurrentDirectory(), buffer, bufferLength);
}

DWORD GetCurrentDirectoryW(DWORD bufferLength, LPWSTR buffer) {
  return CopyTextOut(platform::CurrentDirectory(), buffer, bufferLength);
}

BOOL SetCurrentDirectoryW(LPCWSTR pathName) {
  if (!pathName) return platform::Fail(ERROR_INVALID_PARAMETER);
  platform::WindowsPath parsed;
  std::string host;
  if (!platform::ParseWindowsPath(pathName, &parsed) || !platform::HostPathFromParsed(parsed, &host)) return FALSE;
  struct stat st;
  // Unlike lstat, stat follows links, so a link to a folder can become the current directory.
  if (stat(host.c_str(), &st) != 0) return platform::FailForPath(errno, host);
  if (!S_ISDIR(st.st_mode)) return platform::Fail(ERROR_DIRECTORY);
  // "C:\work\" and "C:\work" are thus stored, and later reported, alike.
  parsed.trailingSeparator = false;
  const std::string root = platform::MachineRoot();
  platform::CurrentDirectoryState& state = platform::CurrentState();
  // Taken only now because ParseWindowsPath may lock the same mutex through CurrentParsed, and
  // std::mutex cannot be locked twice by one thread. It also keeps the disk access above outside
  // the lock.
  std::lock_guard<std::mutex> lock(state.mutex);
  state.root = root;
  state.directory = std::move(parsed);
  state.set = true;
  return TRUE;
}

BOOL SetCurrentDirectoryA(LPCSTR pathName) {
  if (!pathName) return platform::Fail(ERROR_INVALID_PARAMETER);
  return SetCurrentDirectoryW(platform::Utf16FromAnsi(pathName).c_str());
}
