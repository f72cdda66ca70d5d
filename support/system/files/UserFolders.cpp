// The user's folders of the product.
#include "support/system/files/UserFolders.h"

#include "platform/base/codepage.h"
#include "platform/base/tstring.h"
#include "platform/registry/registry.h"
#include "resources/vqxr132_ids.h"
#include "support/base/ProductInfo.h"
#include "support/base/text/PathText.h"
#include "support/base/text/ResourceStrings.h"
#include "support/system/SystemInfo.h"
#include "support/system/files/FileOperations.h"
#include "support/system/files/FileQueries.h"
#include "support/system/files/ShellFolders.h"
#include "support/system/settings/CMachineSettingsKey.h"
#include "support/system/settings/CPrinterSettingsKey.h"
#include "support/system/settings/CUserSettingsKey.h"

namespace {

// Looks up the user's folders in the registry and, for the jobs and auto-save folders, falls back
// to defaults that are created on the way. The auto-save default is built on the jobs folder, so
// asking for it can create that one too. The setters share one helper, which creates the folder
// before it writes the value.
constexpr LPCTSTR kJobsDir = TEXT("JobsDir");
constexpr LPCTSTR kAutoSaveDir = TEXT("AutoSaveDir");
constexpr int kAutoSaveNameSize = 80;

// Creates the folders of a path that is not empty; the length.
int WithFolders(LPTSTR out) {
  // CreateFolderPath reports its own failures; the path is the answer
  // either way.
  if (out[0]) (void)CreateFolderPath(out);
  return lstrlen(out);
}

int Empty(LPTSTR out) {
  out[0] = 0;
  return 0;
}

bool SetFolderValue(LPCTSTR name, LPCTSTR path) {
  // An empty path creates no folder but is still written below; the getters then find a value that
  // is present and do not take the default.
  if (path && *path) (void)CreateFolderPath(path);
  CUserSettingsKey key(1);
  if (!key.GetHandle()) return false;
  // A value that was not there to delete also counts as success, since the default applies just
  // the same.
  if (!path) return key.DeleteValue(name) || !key.HasValue(name);
  return key.SetString(name, path) != 0;
}

}  // namespace

int GetJobsDirOf(HKEY root, LPTSTR out) {
  CUserSettingsKey user(root, 0);
  CMachineSettingsKey machine(0);
  // The user's value wins: the machine's key is read only when the user's gives no text.
  if (user.GetStringInto(kJobsDir, out, MAX_PATH, false) > 0 ||
      machine.GetStringInto(kJobsDir, out, MAX_PATH, false) > 0)
    return WithFolders(out);
  // A value that exists but gave no text ends the search; the default is only for a value missing
  // from both keys.
  if (user.HasValue(kJobsDir) || machine.HasValue(kJobsDir)) return Empty(out);
  TCHAR personal[MAX_PATH];
  if (!GetShellFolder(root, TEXT("Personal"), personal)) return Empty(out);
  JoinPath(personal, ProductInfo.ProductFolder, out);
  return WithFolders(out);
}

int GetJobsDir(LPTSTR out) { return GetJobsDirOf(HKEY_CURRENT_USER, out); }

int GetAutoSaveDirOf(HKEY root, LPCTSTR printer, LPTSTR out) {
  // The per-printer key of the same root as the product key: a user's hive
  // gives that user's printer settings.
  CUserSettingsKey product(root, printer ? -1 : 0);
  CPrinterSettingsKey perPrinter(root, printer ? printer : TEXT(""), printer ? 0 : -1);
  // Both key objects are constructed, but only the chosen one is read from here on.
  CRegistryKey* key = printer ? static_cast<CRegistryKey*>(&perPrinter) : &product;
  if (!key->GetHandle()) return Empty(out);
  if (key->GetStringInto(kAutoSaveDir, out, MAX_PATH, false) > 0) return WithFolders(out);
  out[0] = 0;
  // A value that is there (empty, or unreadable) is the user's choice.
  if (key->HasValue(kAutoSaveDir)) return 0;
  TCHAR jobs[MAX_PATH];
  // This call also creates the jobs folder. out was emptied above, so a bare 0 is a complete
  // answer.
  if (!GetJobsDirOf(root, jobs)) return 0;
  TCHAR name[kAutoSaveNameSize];
  LoadStringArgs(name, kAutoSaveNameSize, kStrAutoSaveFolderName);
  JoinPath(jobs, name, out);
  return WithFolders(out);
}

int GetAutoSaveDir(LPTSTR out) { return GetAutoSaveDirOf(HKEY_CURRENT_USER, nullptr, out); }

bool SetJobsDir(LPCTSTR path) { return SetFolderValue(kJobsDir, path); }

bool SetAutoSaveDir(LPCTSTR path) { return SetFolderValue(kAutoSaveDir, path); }

int GetDataDirOf(HKEY root, LPTSTR out) {
  CUserSettingsKey key(root, 0);
  LPCTSTR folder = key.GetDataDir();
  // A cut path would name another folder.
  if (lstrlen(folder) >= MAX_PATH) return Empty(out);
  // The check above leaves at most MAX_PATH - 1 characters, so the terminator fits too.
  lstrcpy(out, folder);
  return lstrlen(out);
}

int GetDataDir(LPTSTR out) { return GetDataDirOf(HKEY_CURRENT_USER, out); }

int GetDataDirWith(LPCTSTR subfolder, LPTSTR out) {
  TCHAR folder[MAX_PATH];
  if (!GetDataDir(folder)) return Empty(out);
  return lstrlen(JoinPath(folder, subfolder, out));
}

int GetAppDirUserFolder(LPCTSTR subfolder, LPTSTR out) {
  // Emptied first, because the failure returns below give a bare 0.
  out[0] = 0;
  TCHAR user[kUserNameSize];
  TCHAR users[MAX_PATH];
  TCHAR folder[MAX_PATH];
  if (!ProductInfo.AppDir[0] || !GetUserNameText(user)) return 0;
  // An empty join ends the chain before the next step could build on it. The folder must already
  // exist: unlike the jobs folder, it is not created here.
  if (!*JoinPath(ProductInfo.AppDir, TEXT("users"), users) || !*JoinPath(users, user, folder) || !IsDirectory(folder))
    return 0;
  if (!subfolder) {
    lstrcpy(out, folder);
    return lstrlen(out);
  }
  return lstrlen(JoinPath(folder, subfolder, out));
}
