// Pending file operations and leftover jobs.
#include "dispatcher/Housekeeping.h"

#include <algorithm>
#include <string>

#include "platform/base/tstring.h"
#include "platform/kernel/files.h"
#include "platform/registry/registry.h"
#include "platform/user/messagebox.h"
#include "resources/vqxr132_ids.h"
#include "support/base/ProductInfo.h"
#include "support/system/ErrorReporter.h"
#include "support/system/files/CTempFileList.h"
#include "support/system/files/FileOperations.h"
#include "support/system/files/FileQueries.h"
#include "support/system/files/FolderTree.h"
#include "support/system/settings/CRegistryKey.h"
#include "support/system/settings/SettingsStore.h"

namespace {

bool StartsWithNoCase(LPCSTR text, LPCSTR prefix) {
  return _tcsnicmp(text, prefix, std::char_traits<char>::length(prefix)) == 0;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The path without one trailing backslash.
std::string TrimOneSeparator(LPCSTR path) {
  std::string trimmed = path;
  if (!trimmed.empty() && IsSeparator(trimmed.back())) trimmed.pop_back();
  return trimmed;
}

// One Delete value; true when it is to go.
bool RunDelete(LPCSTR name, LPCSTR path) {
  if (!IsPathBelowRoot(path)) return true;
  if (StartsWithNoCase(name, "IfEmptyDir")) {
    (void)RemoveDirectoryA(TrimOneSeparator(path).c_str());
    return true;
  }
  if (StartsWithNoCase(name, "Dir")) {
    const std::string folder = TrimOneSeparator(path);
    (void)RemoveDirectoryTree(folder.c_str(), true);
    return !IsDirectory(folder.c_str());
  }
  (void)ForceDeleteFile(path, true);
  return !FileExists(path, false);
}

// One Rename value; true when it is to go.
bool RunRename(LPCSTR source, LPCSTR destination) {
  if (!IsPathBelowRoot(source) || !IsPathBelowRoot(destination)) return true;
  if (!FileExists(source, false)) return true;
  // One step: the destination is never gone while the source still waits.
  return MoveFileExA(source, destination, MOVEFILE_REPLACE_EXISTING) != 0;
}

template <typename Operation>
void RunList(LPCSTR subKey, Operation operation) {
  CRegistryKey key;
  if (!key.OpenForWrite(HKEY_LOCAL_MACHINE, "%s\\%s", kProductKeyPath, subKey)) return;
  // Names first: deleting a value moves the cursor's indexes.
  std::vector<std::pair<std::string, std::string>> values;
  LPCSTR text = nullptr;
  for (LPCSTR name = key.GetLastStringValue(&text); name; name = key.GetPrevStringValue(&text))
    values.emplace_back(name, text ? text : "");
  for (const auto& [name, data] : values) {
    if (operation(name.c_str(), data.c_str())) (void)key.DeleteValue(name.c_str());
  }
  (void)key.CloseEx(2);
}

}  // namespace

bool IsPathBelowRoot(LPCSTR path) {
  if (!path) return false;
  const std::string trimmed = TrimOneSeparator(path);
  const size_t length = trimmed.size();
  const bool drive = length > 3 && ((trimmed[0] | 0x20) >= 'a' && (trimmed[0] | 0x20) <= 'z') && trimmed[1] == ':' &&
                     IsSeparator(trimmed[2]) && !IsSeparator(trimmed[3]);
  if (drive) return true;
  if (length < 2 || !IsSeparator(trimmed[0]) || !IsSeparator(trimmed[1])) return false;
  // "\\server\share\x": three non-empty parts at least.
  int parts = 0;
  size_t from = 2;
  while (from <= length) {
    size_t end = from;
    while (end < length && !IsSeparator(trimmed[end])) ++end;
    if (end == from) return false;
    ++parts;
    from = end + 1;
  }
  return parts >= 3;
}

void RunPendingFileOperations() {
  RunList("Delete", RunDelete);
  RunList("Rename", RunRename);
}

std::vector<LeftoverEntry> CollectLeftoverJobs() {
  std::vector<LeftoverEntry> entries;
  CTempFileList list;
  const int existing = list.CountExisting();
  if (existing <= 0) return entries;
  if (AskYesNoById(kStrLeftoverJobsQuestion, {ProductInfo.AppTitle}) != IDYES) {
    list.RemoveAll(true);
    return entries;
  }
  entries.reserve(static_cast<size_t>(existing));
  DWORD flags = 0;
  for (LPCSTR path = list.GetFirstDwordValue(&flags); path; path = list.GetNextDwordValue(&flags)) {
    if (FileExists(path, false)) entries.push_back({path, flags});
  }
  // By position alone: the flags above the low word would otherwise put every
  // file to be deleted after every file that may be written.
  std::stable_sort(entries.begin(), entries.end(), [](const LeftoverEntry& a, const LeftoverEntry& b) {
    return (a.Flags & 0xFFFF) < (b.Flags & 0xFFFF);
  });
  list.RemoveAll(false);
  return entries;
}
