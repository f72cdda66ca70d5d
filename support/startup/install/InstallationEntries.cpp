// CVqInstallation: the App Paths, Run and Uninstall entries, the user's
// folders and the machine-wide set-up.
#include "support/startup/install/CVqInstallation.h"

#include <memory>

#include "platform/base/format.h"
#include "platform/base/tstring.h"
#include "platform/kernel/files.h"
#include "platform/registry/registry.h"
#include "resources/vqxr132_ids.h"
#include "support/base/ProductInfo.h"
#include "support/base/text/BoundedText.h"
#include "support/protocol/DispatcherClient.h"
#include "support/system/ErrorReporter.h"
#include "support/system/files/DriverPaths.h"
#include "support/system/files/UserFolders.h"
#include "support/system/settings/CRegistryKey.h"
#include "support/system/settings/CRegistryTransaction.h"
#include "support/system/settings/RegistryTree.h"
#include "support/system/settings/SettingsStore.h"

namespace {

constexpr LPCTSTR kAppPathsKey = TEXT("Software\\Microsoft\\Windows\\CurrentVersion\\App Paths");
constexpr LPCTSTR kRunKey = TEXT("Software\\Microsoft\\Windows\\CurrentVersion\\Run");
constexpr LPCTSTR kUninstallKey = TEXT("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall");
// Texts searched for are at most this long.
constexpr int kSearchTextSize = 512;

// A lower-cased copy of `text` into `out` (kSearchTextSize); false when it
// does not fit (a cut text would find other entries).
bool LowerCopy(LPCTSTR text, LPTSTR out) {
  // The limit includes the terminator, so 511 characters fit and 512 are refused.
  if (!text || lstrlen(text) >= kSearchTextSize) return false;
  lstrcpy(out, text);
  CharLower(out);
  return true;
}

// `loweredText` must already be lower case, since only `data` is lowered here. Data of 512
// characters or more counts as not containing the text, so such an entry is left alone.
bool ContainsLowered(LPCTSTR data, LPCTSTR loweredText) {
  TCHAR lowered[kSearchTextSize];
  return LowerCopy(data, lowered) && _tcsstr(lowered, loweredText) != nullptr;
}

// Writes one App Paths key below the transaction's HKLM.
int WriteAppPathKey(HKEY machine, LPCTSTR keyPath) {
  // The values name DispatcherProgram whatever `keyPath` is, so a second key under another name
  // still starts the same program. Nothing is committed here: the caller decides, and can join
  // several keys in one transaction.
  TCHAR program[MAX_PATH], folder[MAX_PATH];
  if (!GetDriverPath(ProductInfo.DispatcherProgram, program) || !GetDriverPath(nullptr, folder)) return 0;
  CRegistryKey key;
  // Create takes a format, so the path goes in as an argument; a percent sign in it is then plain
  // text.
  if (!key.Create(machine, TEXT("%s"), keyPath)) return 0;
  return key.SetDefaultString(program) && key.SetString(TEXT("Path"), folder) ? 1 : 0;
}

// Deletes (or with `suffix`, renames) the subkeys of `listKey` whose value
// `valueName` contains `text`; the number counted as the callers say.
int ChangeMatchingSubkeys(LPCTSTR listKey, LPCTSTR valueName, LPCTSTR text, LPCTSTR suffix) {
  TCHAR lowered[kSearchTextSize];
  // An empty text is contained in every value and would match all subkeys, so it is refused before
  // anything is opened.
  if (!LowerCopy(text, lowered) || !lowered[0]) return 0;
  CRegistryTransaction transaction;
  const HKEY machine = transaction.Root(HKEY_LOCAL_MACHINE);
  CRegistryKey list;
  if (!machine || !list.OpenForWrite(machine, TEXT("%s"), listKey)) return 0;
  int count = 0;
  // A failed step does not end the loop, but it bars the commit at the end, and the count
  // collected so far is then dropped.
  bool failed = false;
  // From the last subkey to the first, so that a deleted or renamed one
  // does not move those still to come.
  for (LPCTSTR name = list.GetLastSubKey(); name; name = list.GetPrevSubKey()) {
    TCHAR subkey[MAX_PATH];
    CopyStringBounded(subkey, MAX_PATH, name);
    CRegistryKey entry;
    // A subkey that cannot be opened for writing is passed over and does not count as a failure,
    // so the others are still changed.
    if (!entry.OpenForWrite(list.GetHandle(), TEXT("%s"), subkey)) continue;
    // App Paths entries hold the program in the default value, which a null `valueName` selects.
    LPCTSTR data = valueName ? entry.GetString(valueName) : entry.GetDefaultString();
    if (!data || !ContainsLowered(data, lowered)) continue;
    // A null suffix means deletion; the rest of the loop body is for renaming only.
    if (!suffix) {
      entry.Close();
      if (DeleteRegKeyTree(list.GetHandle(), subkey)) {
        ++count;
      } else {
        failed = true;
      }
      continue;
    }
    LPCTSTR display = entry.GetString(TEXT("DisplayName"));
    // The suffix is looked for with case, and finding it makes a second run harmless: "Name"
    // becomes "Name old" once and is then left as it is. One subkey can add 2 to the count, for
    // its display name and for its key.
    if (display && display[0] && !_tcsstr(display, suffix)) {
      TCHAR renamed[MAX_PATH];
      // The 1 is for the space, and "less than" keeps room for the terminator. A name that would
      // grow too long is left unchanged without failing the operation.
      if (lstrlen(display) + 1 + lstrlen(suffix) < MAX_PATH) {
        wsprintf(renamed, TEXT("%s %s"), display, suffix);
        if (entry.SetString(TEXT("DisplayName"), renamed)) {
          ++count;
        } else {
          failed = true;
        }
      }
    }
    entry.Close();
    // The key name is tested apart from the display name, so an entry with only one of the two
    // renamed gets the other. A renamed key that the enumeration meets again already has the
    // suffix and is not renamed twice.
    if (!_tcsstr(subkey, suffix) && lstrlen(subkey) + 1 + lstrlen(suffix) < MAX_PATH) {
      TCHAR renamed[MAX_PATH];
      wsprintf(renamed, TEXT("%s %s"), subkey, suffix);
      if (RenameRegistryKey(list.GetHandle(), subkey, renamed)) {
        ++count;
      } else {
        failed = true;
      }
    }
  }
  list.Close();
  // All of it or nothing: a step that failed leaves every entry as it was.
  return !failed && transaction.Commit() ? count : 0;
}

}  // namespace

const TCHAR kDispatcherWindowClass[] = TEXT("VQX1_DispWndClass");

int CVqInstallation::AddAppPaths() {
  TCHAR keyPath[MAX_PATH];
  if (lstrlen(kAppPathsKey) + 1 + lstrlen(ProductInfo.DispatcherProgram) >= MAX_PATH) return 0;
  wsprintf(keyPath, TEXT("%s\\%s"), kAppPathsKey, ProductInfo.DispatcherProgram);
  CRegistryTransaction transaction;
  const HKEY machine = transaction.Root(HKEY_LOCAL_MACHINE);
  if (!machine || !WriteAppPathKey(machine, keyPath)) return 0;
  // The 8-bit dispatcher is also found by the name without its "a".
  const int length = lstrlen(keyPath);
  // "a.exe" is five characters, so a path ending in "vqxdis1a.exe" is cut before its "a" and
  // becomes "vqxdis1.exe". The new ending is one character shorter and fits in place. If this
  // second key fails, the return skips the commit and the first key is not kept either.
  if (length > 5 && lstrcmpi(keyPath + length - 5, TEXT("a.exe")) == 0) {
    lstrcpy(keyPath + length - 5, TEXT(".exe"));
    if (!WriteAppPathKey(machine, keyPath)) return 0;
  }
  return transaction.Commit() ? 1 : 0;
}

int CVqInstallation::AddAppPathKey(LPCTSTR keyPath) {
  CRegistryTransaction transaction;
  const HKEY machine = transaction.Root(HKEY_LOCAL_MACHINE);
  return machine && WriteAppPathKey(machine, keyPath) && transaction.Commit() ? 1 : 0;
}

int CVqInstallation::AddRunEntry(HKEY root, bool runOnce, bool report) {
  TCHAR name[80], command[kDispatcherCommandLineSize];
  wsprintf(name, TEXT("%s v%d"), ProductInfo.DispatcherTitle, 1);
  BuildDispatcherCommandLine(runOnce ? TEXT("/runonce") : nullptr, command);
  int written = 0;
  {
    // The block ends the transaction before a message box can appear, so none stays open while the
    // user reads it.
    CRegistryTransaction transaction;
    const HKEY transacted = transaction.Root(root);
    CRegistryKey key;
    // An empty command line counts as a failure; otherwise the Run value would be written with
    // nothing to start.
    written =
        command[0] && transacted && key.Create(transacted, TEXT("%s"), kRunKey) && key.SetString(name, command) ? 1 : 0;
    key.Close();
    written = written && transaction.Commit() ? 1 : 0;
  }
  if (!written && report)
    (void)ShowMessageById(kStrRunEntryFailed, {ProductInfo.AppTitle, ProductInfo.DispatcherTitle});
  return written;
}

int CVqInstallation::AddUninstallEntry() {
  TCHAR command[MAX_PATH];
  // " /uninstall" has 11 characters: a path of 248 gives 259 and fits with its terminator, one of
  // 249 is refused.
  if (!GetDriverPath(TEXT("vqxinst1.exe"), command) || lstrlen(command) + 11 >= MAX_PATH) return 0;
  lstrcat(command, TEXT(" /uninstall"));
  CRegistryTransaction transaction;
  const HKEY machine = transaction.Root(HKEY_LOCAL_MACHINE);
  CRegistryKey key;
  if (!machine || !key.Create(machine, TEXT("%s\\%s"), kUninstallKey, ProductInfo.AppTitleFull)) return 0;
  const bool written =
      key.SetString(TEXT("DisplayName"), ProductInfo.AppTitleFull) && key.SetString(TEXT("UninstallString"), command);
  key.Close();
  return written && transaction.Commit() ? 1 : 0;
}

int CVqInstallation::SetUserFolders(HKEY root) {
  if (!root) return 0;
  // The folders first, outside the transaction (finding them creates
  // them); a folder that is named but could not be made fails. The
  // auto-save folder has its default only where the product key exists.
  {
    CRegistryKey product;
    // This key is created outside the transaction, so it remains even when a later step returns 0.
    if (!product.Create(root, TEXT("%s"), kProductKeyPath)) return 0;
  }
  TCHAR jobs[MAX_PATH], autoSave[MAX_PATH];
  (void)GetJobsDirOf(root, jobs);
  (void)GetAutoSaveDirOf(root, nullptr, autoSave);
  // An empty text means that there is no such folder to record; it passes this check, and its
  // value is not written below.
  for (LPCTSTR folder : {jobs, autoSave}) {
    if (folder[0] && GetFileAttributes(folder) == INVALID_FILE_ATTRIBUTES) return 0;
  }
  CRegistryTransaction transaction;
  const HKEY transacted = transaction.Root(root);
  CRegistryKey key;
  if (!transacted || !key.Create(transacted, TEXT("%s"), kProductKeyPath)) return 0;
  // A folder without a path counts as written, and a value already in the registry for it stays as
  // it is.
  const bool written = (!jobs[0] || key.SetString(TEXT("JobsDir"), jobs)) &&
                       (!autoSave[0] || key.SetString(TEXT("AutoSaveDir"), autoSave));
  key.Close();
  return written && transaction.Commit() ? 1 : 0;
}

int CVqInstallation::SetCurrentUserFolders() { return SetUserFolders(HKEY_CURRENT_USER); }

int CVqInstallation::InstallMachine(bool start, LPCTSTR arguments, LPTSTR out) {
  if (out) out[0] = 0;
  {
    // Version has a transaction and a block of its own, finished before the next steps open
    // theirs. If the key or value cannot be written, the commit is skipped and the set-up goes on.
    CRegistryTransaction transaction;
    const HKEY machine = transaction.Root(HKEY_LOCAL_MACHINE);
    CRegistryKey key;
    if (machine && key.Create(machine, TEXT("%s"), kProductKeyPath) &&
        key.SetDword(TEXT("Version"), kInstalledVersion)) {
      key.Close();
      (void)transaction.Commit();
    }
  }
  (void)AddUninstallEntry();
  TCHAR ini[MAX_PATH];
  if (GetDriverPath(TEXT("vqx1.ini"), ini)) ImportIniFile(ini, HKEY_LOCAL_MACHINE, TEXT(""));
  if (start) (void)StartDispatcher(arguments, out);
  // The result is 1 whichever steps succeeded; none of them stops those after it.
  return 1;
}

int CVqInstallation::FindExeInRegKey(CRegistryKey& key, LPCTSTR text, LPTSTR name, int nameSize, LPTSTR data,
                                     int dataSize) {
  if (name && nameSize > 0) name[0] = 0;
  if (data && dataSize > 0) data[0] = 0;
  TCHAR lowered[kSearchTextSize];
  // An empty text is accepted here and matches the first string value short enough to be lowered,
  // so callers that delete what is found must refuse it themselves.
  if (!LowerCopy(text, lowered)) return 0;
  LPCTSTR value = nullptr;
  for (LPCTSTR found = key.GetFirstStringValue(&value); found; found = key.GetNextStringValue(&value)) {
    TCHAR loweredData[kSearchTextSize];
    // Data too long for the buffer is skipped like data without the text, and the search goes on
    // with the next value.
    if (!LowerCopy(value, loweredData) || !_tcsstr(loweredData, lowered)) continue;
    if (name && nameSize > 0) CopyStringBounded(name, nameSize, found);
    if (data && dataSize > 0) CopyStringBounded(data, dataSize, loweredData);
    return 1;
  }
  return 0;
}

int CVqInstallation::FindRunEntry(HKEY root, LPCTSTR text, LPTSTR name, int nameSize, LPTSTR data, int dataSize) {
  CRegistryKey key;
  if (!key.Open(root, TEXT("%s"), kRunKey)) {
    // FindExeInRegKey, which otherwise empties the outputs, is not reached when the key cannot be
    // opened, so that is done here.
    if (name && nameSize > 0) name[0] = 0;
    if (data && dataSize > 0) data[0] = 0;
    return 0;
  }
  return FindExeInRegKey(key, text, name, nameSize, data, dataSize);
}

int CVqInstallation::RemoveRunEntries(HKEY root, LPCTSTR program) {
  // With an empty text the loop below would delete the string values one after another.
  if (!program || !program[0]) return 0;
  CRegistryTransaction transaction;
  const HKEY transacted = transaction.Root(root);
  CRegistryKey key;
  if (!transacted || !key.OpenForWrite(transacted, TEXT("%s"), kRunKey)) return 0;
  int count = 0;
  TCHAR name[MAX_PATH];
  // Each round searches from the first value again, because a deletion shifts the values after it.
  // With two matches among three values, two rounds delete and the third finds nothing, giving 2.
  while (FindExeInRegKey(key, program, name, MAX_PATH, nullptr, 0)) {
    if (!key.DeleteValue(name)) return 0;  // nothing removed, as it was
    ++count;
  }
  key.Close();
  return transaction.Commit() ? count : 0;
}

int CVqInstallation::RemoveAppPaths(LPCTSTR text) {
  return ChangeMatchingSubkeys(kAppPathsKey, nullptr, text, nullptr);
}

int CVqInstallation::RemoveUninstall(LPCTSTR text) {
  return ChangeMatchingSubkeys(kUninstallKey, TEXT("UninstallString"), text, nullptr);
}

int CVqInstallation::RenameUninstall(LPCTSTR text, LPCTSTR suffix) {
  // A null suffix must not get through: ChangeMatchingSubkeys would take it as the order to delete
  // the entries.
  if (!suffix || !suffix[0]) return 0;
  return ChangeMatchingSubkeys(kUninstallKey, TEXT("UninstallString"), text, suffix);
}
