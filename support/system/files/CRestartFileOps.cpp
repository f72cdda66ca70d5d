// CRestartFileOps: file renames and deletions at the next start.
#include "support/system/files/CRestartFileOps.h"

#include <vector>

#include "platform/base/codepage.h"
#include "platform/base/format.h"
#include "platform/base/tstring.h"
#include "platform/kernel/files.h"
#include "platform/kernel/paths.h"
#include "platform/registry/registry.h"
#include "platform/user/messages.h"
#include "support/base/ProductInfo.h"
#include "support/base/text/BoundedText.h"
#include "support/base/text/PathText.h"
#include "support/system/files/FileOperations.h"
#include "support/system/files/ProductFolders.h"

namespace {

const TCHAR kRenameSection[] = TEXT("rename");
const TCHAR kNul[] = TEXT("NUL");
const TCHAR kSessionManager[] = TEXT("SYSTEM\\CurrentControlSet\\Control\\Session Manager");
const TCHAR kPendingValue[] = TEXT("PendingFileRenameOperations");

bool IsWin9x() { return ProductInfo.Win9xLevel > 0; }

// The short form of a path, or the path itself when it has none.
void ShortPathOf(LPCTSTR path, LPTSTR out) {
  const DWORD length = GetShortPathName(path, out, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) CopyStringBounded(out, MAX_PATH, path);
}

// The number n of a key "NUL<n>" written by wsprintf("%d"), else 0.
int NulNumber(LPCTSTR key) {
  if (_tcsnicmp(key, kNul, 3) != 0 || !_istdigit(key[3]) || key[3] == TEXT('0')) return 0;
  long number = 0;
  for (LPCTSTR p = key + 3; *p; ++p) {
    if (!_istdigit(*p) || number > CRestartFileOps::kMaxNulNumber) return 0;
    number = number * 10 + (*p - TEXT('0'));
  }
  return number <= CRestartFileOps::kMaxNulNumber ? static_cast<int>(number) : 0;
}

LPCTSTR NullIfEmpty(LPCTSTR path) { return path && *path ? path : nullptr; }

}  // namespace

CRestartFileOps::CRestartFileOps() {
  TCHAR windows[MAX_PATH], path[MAX_PATH];
  const UINT length = GetWindowsDirectory(windows, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  // Without a path every later write to the file fails, and says so.
  (void)wininit_.SetPath(JoinPath(windows, TEXT("wininit.ini"), path));
}

CRestartFileOps::~CRestartFileOps() = default;

int CRestartFileOps::ScheduleRename(LPCTSTR existing, LPCTSTR newPath) {
  if (!IsWin9x()) return MoveFileEx(existing, newPath, MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING) ? 1 : 0;
  TCHAR shortExisting[MAX_PATH], shortNew[MAX_PATH];
  ShortPathOf(existing, shortExisting);
  // Only a file that exists has a short name.
  const bool placeholder = GetFileAttributes(newPath) == INVALID_FILE_ATTRIBUTES && WriteWholeFile(newPath, "", 0);
  ShortPathOf(newPath, shortNew);
  // The placeholder only lent the name its short form; the restart replaces
  // one that stays.
  if (placeholder) (void)ForceDeleteFile(newPath, true);
  if (!wininit_.WriteString(kRenameSection, shortNew, shortExisting)) return 0;
  // The restart gives the file its short name; the long one comes back later.
  // The rename is recorded; without this entry the file keeps its short name.
  if (lstrcmpi(newPath, shortNew) != 0) (void)AddUninstallRenameEntry(shortNew, newPath);
  return 1;
}

int CRestartFileOps::FreeNulNumber() {
  std::vector<bool> taken(kMaxNulNumber + 1, false);
  for (LPCTSTR key = wininit_.GetFirstKey(kRenameSection); key; key = wininit_.GetNextKey())
    taken[NulNumber(key)] = true;
  for (int number = 1; number <= kMaxNulNumber; ++number)
    if (!taken[number]) return number;
  return 0;
}

int CRestartFileOps::ScheduleDelete(LPCTSTR path) {
  if (!IsWin9x()) return MoveFileEx(path, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) ? 1 : 0;
  TCHAR shortPath[MAX_PATH];
  ShortPathOf(path, shortPath);
  if (!wininit_.GetString(kRenameSection, kNul)) return wininit_.WriteString(kRenameSection, kNul, shortPath);
  const int number = FreeNulNumber();
  if (number == 0) return 0;
  TCHAR key[16];
  wsprintf(key, TEXT("NUL%d"), number);
  if (!wininit_.WriteString(kRenameSection, key, shortPath)) return 0;
  DWORD_PTR result = 0;
  SendMessageTimeout(HWND_BROADCAST, WM_WININICHANGE, 0, 0, SMTO_NORMAL, 1000, &result);
  if (wininit_.ReplaceKeyLines(kRenameSection, key, kNul) > 0) return 1;
  (void)wininit_.DeleteKey(kRenameSection, key);  // clean-up: the failure is returned
  return 0;
}

bool CRestartFileOps::GetFirstPending(LPCTSTR* source, LPCTSTR* destination, DWORD* size) {
  pending_ = pendingEnd_ = nullptr;
  if (size) *size = 0;
  if (!IsWin9x() && pendingKey_.Open(HKEY_LOCAL_MACHINE, TEXT("%s"), kSessionManager)) {
    DWORD bytes = 0;
    LPCTSTR list = pendingKey_.GetMultiString(kPendingValue, &bytes);
    // The list stays in the key object's buffer; the key itself is done.
    pendingKey_.Close();
    if (list) {
      if (size) *size = bytes;
      pending_ = list;
      pendingEnd_ = list + bytes / sizeof(TCHAR);
    }
  }
  return GetNextPending(source, destination);
}

bool CRestartFileOps::GetNextPending(LPCTSTR* source, LPCTSTR* destination) {
  if (source) *source = nullptr;
  if (destination) *destination = nullptr;
  if (!pending_ || pending_ >= pendingEnd_ || !*pending_) {
    pending_ = nullptr;
    return false;
  }
  LPCTSTR from = pending_;
  pending_ += _tcslen(from) + 1;
  LPCTSTR to = TEXT("");
  if (pending_ < pendingEnd_) {
    to = pending_;
    pending_ += _tcslen(to) + 1;
  }
  from = NullIfEmpty(StripNtPathPrefix(from));
  to = NullIfEmpty(StripNtPathPrefix(to));
  if (source) *source = from;
  if (destination) *destination = to;
  return from || to;
}

CRestartFileOps& RestartFileOps() {
  static CRestartFileOps instance;
  return instance;
}
