// CVqInstallation: the SendTo shortcuts and the program group, the
// dispatcher's windows, and the user-context diagnostic.
#include "support/startup/install/CVqInstallation.h"

#include <algorithm>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/codepage.h"
#include "platform/kernel/environment.h"
#include "platform/kernel/files.h"
#include "platform/kernel/paths.h"
#include "platform/registry/registry.h"
#include "platform/spooler/winspool.h"
#include "platform/user/window.h"
#include "support/base/ProductInfo.h"
#include "support/base/text/PathText.h"
#include "support/gdi/printer/ProductPrinters.h"
#include "support/system/ErrorReporter.h"
#include "support/system/MessagePump.h"
#include "support/system/ShellLinks.h"
#include "support/system/UserSecurity.h"
#include "support/system/files/CFileList.h"
#include "support/system/files/FileOperations.h"
#include "support/system/files/ShellFolders.h"
#include "support/system/settings/CRegistryKey.h"
#include "support/system/settings/SettingsStore.h"

namespace {

// How often the wait for a closing window looks again, in ms.
constexpr DWORD kCloseWaitStep = 10;

// Opening the printer is the whole test, so the handle is closed at once.
bool IsInstalledPrinter(LPCTSTR name) {
  HANDLE printer = nullptr;
  if (!OpenPrinter(const_cast<LPTSTR>(name), &printer, nullptr)) return false;
  ClosePrinter(printer);
  return true;
}

// Whether the product kept settings for a printer of this name, for the
// root or the machine: then it was one of the product's.
bool HadProductSettings(HKEY root, LPCTSTR name) {
  TCHAR path[MAX_PATH];
  if (!GetPrinterKeyPath(name, path)) return false;
  CRegistryKey key;
  return key.Open(root, TEXT("%s"), path) || key.Open(HKEY_LOCAL_MACHINE, TEXT("%s"), path);
}

// The link of an installed printer goes only if the printer is the product's and is the one named,
// or none was named. For a printer no longer installed, being named is enough; without a name,
// leftover settings must show that it was the product's.
bool IsLinkToRemove(HKEY root, LPCTSTR target, LPCTSTR printer) {
  const bool named = printer && lstrcmpi(printer, target) == 0;
  if (IsInstalledPrinter(target)) return IsProductPrinter(target) && (!printer || named);
  return named || (!printer && HadProductSettings(root, target));
}

// The short form of a folder path ending in a backslash.
void ShortFolder(LPCTSTR path, LPTSTR out) {
  // GetShortPathName fails for a folder that does not exist; the path is then used as given. The
  // copy holds at most 258 characters, which leaves room for the backslash and the terminator in
  // 260.
  if (!GetShortPathName(path, out, MAX_PATH) || lstrlen(out) + 1 >= MAX_PATH) lstrcpyn(out, path, MAX_PATH - 1);
  const int length = lstrlen(out);
  if (length == 0 || out[length - 1] != TEXT('\\')) lstrcat(out, TEXT("\\"));
}

void WaitUntilClosed(HWND window, DWORD timeout) {
  const DWORD start = GetTickCount();
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it
  // gives 32 ms.
  while (IsWindow(window) && GetTickCount() - start < timeout) {
    if (!DispatchPendingMessages(nullptr, 0, 0)) return;  // a WM_QUIT of the caller's own
    Sleep(kCloseWaitStep);
  }
}

}  // namespace

int CVqInstallation::RemoveSendToLinks(HKEY root, LPCTSTR printer) {
  TCHAR folder[MAX_PATH], pattern[MAX_PATH];
  if (!GetShellFolder(root, TEXT("SendTo"), folder) || !JoinPath(folder, TEXT("*.lnk"), pattern)[0]) return 0;
  CFileList links;
  if (links.Fill(pattern, CFileList::Take::Files) <= 0) return 0;
  int count = 0;
  for (int i = 0; i < links.GetCount(); ++i) {
    TCHAR path[MAX_PATH], target[MAX_PATH];
    LPCTSTR listed = links.GetPath(i);
    if (!listed) continue;
    lstrcpy(path, listed);
    // The deletion stands last in the chain, so it runs only for a link whose target was read and
    // passed the test; a link that cannot be deleted is not counted.
    if (GetPrinterOfLink(path, target, MAX_PATH) && target[0] && IsLinkToRemove(root, target, printer) &&
        ForceDeleteFile(path, true)) {
      ++count;
    }
  }
  return count;
}

int CVqInstallation::GetProgramGroupOf(HKEY root, LPTSTR out) { return GetShellFolder(root, TEXT("Programs"), out); }

int CVqInstallation::GetProgramGroup(LPTSTR out) { return GetProgramGroupOf(HKEY_CURRENT_USER, out); }

void CloseDispatcherWindows(DWORD timeout) {
  // The windows of this process, then the one another process published.
  std::vector<HWND> windows;
  // The handles are collected before anything is posted, because a window destroyed during a
  // GetWindow walk can upset the walk.
  for (HWND window = GetTopWindow(nullptr); window; window = GetWindow(window, GW_HWNDNEXT)) {
    TCHAR name[64];
    if (GetClassName(window, name, 64) && lstrcmpi(name, kDispatcherWindowClass) == 0) windows.push_back(window);
  }
  const HWND published = FindWindow(kDispatcherWindowClass, static_cast<LPCTSTR>(nullptr));
  // FindWindow may return a window that is on the list already; it must not get a second WM_QUIT.
  if (published && std::find(windows.begin(), windows.end(), published) == windows.end()) windows.push_back(published);
  for (HWND window : windows) {
    // The timeout applies to each window in turn: three windows that stay open at 500 ms take
    // about 1.5 s. With 0 the messages are posted without any wait.
    if (!PostMessage(window, WM_QUIT, 0, 0) || timeout == 0) continue;
    WaitUntilClosed(window, timeout);
  }
}

// The verdict is OK only when a user hive other than .DEFAULT is found and the user's TEMP names
// the same folder as GetTempPath. The program group is shown but does not affect it, and the
// return value comes from the message, not from the verdict.
int ShowUserContext(LPCTSTR heading) {
  bool ok = true;
  LPCTSTR hive = FindUserHiveName();
  LPCTSTR hiveShown = hive && hive[0] ? hive : TEXT("<unknown>");
  if (!hive || !hive[0]) ok = false;
  if (hive && lstrcmpi(hive, TEXT(".DEFAULT")) == 0) {
    hiveShown = TEXT(".DEFAULT (i.e. LocalSystem)");
    ok = false;
  }
  TCHAR temp[256 / sizeof(TCHAR)] = {};
  CRegistryKey environment;
  if (environment.Open(HKEY_CURRENT_USER, TEXT("%s"), TEXT("Environment"))) {
    (void)environment.GetStringInto(TEXT("TEMP"), temp, 256 / sizeof(TCHAR), false);
  }
  TCHAR expanded[MAX_PATH] = {}, expandedShort[MAX_PATH], tempPath[MAX_PATH] = {}, tempShort[MAX_PATH];
  // A result above MAX_PATH is the size needed: the text did not fit and is dropped.
  if (ExpandEnvironmentStrings(temp, expanded, MAX_PATH) > MAX_PATH) expanded[0] = 0;
  ShortFolder(expanded, expandedShort);
  if (!GetTempPath(MAX_PATH, tempPath)) tempPath[0] = 0;
  ShortFolder(tempPath, tempShort);
  if (lstrcmpi(expandedShort, tempShort) != 0) ok = false;
  TCHAR group[MAX_PATH];
  (void)CVqInstallation::GetProgramGroup(group);
  const bool exists = group[0] && GetFileAttributes(group) != INVALID_FILE_ATTRIBUTES;
  return ShowInfoFmt(
      TEXT("%s\n\ncurrent SID = %s\nTEMP = %s\nTEMP (expanded) = %s\nGetTempPath = %s\n%s program group = "
           "%s\nthe program group %s\n\nsummary: the current context is %s."),
      heading, hiveShown, temp, expandedShort, tempShort, ProductInfo.AppTitle, group,
      exists ? TEXT("DOES exist") : TEXT("DOES NOT exist"), ok ? TEXT("OK") : TEXT("NOT OK"));
}
