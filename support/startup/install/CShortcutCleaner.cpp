/*
 * Walks a shortcut folder depth first, deletes the links that the virtual test IsOldShortcut
 * accepts and removes the subfolders this emptied. The constructor finds the system and driver
 * folders and creates one shell link object that later calls share. For each link the derived
 * class's test goes through IsLinkOfVersion to ResolveLink, which loads the link file into that
 * shared object and copies its texts into the caller's buffers. Each load replaces the link before
 * it, so the object serves one link at a time.
 */
#include "support/startup/install/CShortcutCleaner.h"

#include <cstring>

#include "platform/base/format.h"
#include "platform/base/tstring.h"
#include "platform/kernel/files.h"
#include "platform/kernel/paths.h"
#include "platform/registry/registry.h"
#include "platform/spooler/winspool.h"
#include "support/base/ProductInfo.h"
#include "support/base/text/BoundedText.h"
#include "support/base/text/PathText.h"
#include "support/base/text/TextUtilities.h"
#include "support/startup/install/CVqInstallation.h"
#include "support/system/files/CFileList.h"
#include "support/system/files/FileOperations.h"
#include "support/system/files/ShellFolders.h"

namespace {

// Whole file names, compared without case, so each variant needs its own entry: "vqxdis1.exe" does
// not cover "vqxdis1a.exe". The closing null ends the loop in IsLinkOfVersion.
const LPCTSTR kVersion1Files[] = {TEXT("vqx1.chm"),  TEXT("vqx1.hlp"),     TEXT("vqxdis1.exe"),  TEXT("vqxdis1a.exe"),
                                  TEXT("vqxe1.doc"), TEXT("vqxinst1.exe"), TEXT("vqxread1.txt"), nullptr};
const LPCTSTR kVersion2Files[] = {
    TEXT("vqx2.chm"),     TEXT("vqx2.hlp"), TEXT("vqxdis2a.exe"), TEXT("vqxe2.doc"), TEXT("vqxinst2.exe"),
    TEXT("vqxread2.txt"), nullptr};

// The NT driver folder of "Windows NT x86" joined with `subfolder`.
bool NtDriverFolder(LPCTSTR subfolder, LPTSTR out) {
  TCHAR environment[] = TEXT("Windows NT x86");
  TCHAR folder[MAX_PATH];
  DWORD needed = 0;
  // The buffer size is in bytes, not characters: sizeof gives 520 in a Unicode build and 260 in an
  // ANSI one.
  if (!GetPrinterDriverDirectory(nullptr, environment, 1, reinterpret_cast<LPBYTE>(folder), sizeof folder, &needed)) {
    return false;
  }
  return JoinPath(folder, subfolder, out)[0] != 0;
}

bool IsLinkName(LPCTSTR name) {
  const int length = lstrlen(name);
  return length > 4 && lstrcmpi(name + length - 4, TEXT(".lnk")) == 0;
}

}  // namespace

CShortcutCleaner::CShortcutCleaner() {
  foldersKnown_ = GetSystemDirectory(systemFolder_, MAX_PATH) > 0;
  if (ProductInfo.NtLevel > 0) {
    foldersKnown_ =
        foldersKnown_ && NtDriverFolder(TEXT("2"), driverFolder2_) && NtDriverFolder(TEXT("3"), driverFolder3_);
  }
  // If only the second call fails, link_ stays set and file_ is null: IsReady is then false, and
  // the destructor still releases link_.
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLink,
                                 reinterpret_cast<void**>(&link_))) &&
      FAILED(link_->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file_)))) {
    file_ = nullptr;
  }
}

CShortcutCleaner::~CShortcutCleaner() {
  if (file_) file_->Release();
  if (link_) link_->Release();
}

bool CShortcutCleaner::IsReady() const { return foldersKnown_ && link_ && file_; }

void CShortcutCleaner::CleanProgramsFolder(HKEY root) {
  if (!IsReady()) return;
  TCHAR folder[MAX_PATH];
  if (GetShellFolder(root, TEXT("Programs"), folder)) CleanFolder(folder);
  // The base class keeps version_ at 0 and stops here. Version 1 gives "vqxdis1.exe" and
  // "vqxdis1a.exe"; neither name contains the other, so each needs its own search.
  if (version_ <= 0) return;
  TCHAR program[32];
  wsprintf(program, TEXT("vqxdis%d.exe"), version_);
  (void)CVqInstallation::RemoveRunEntries(root, program);
  wsprintf(program, TEXT("vqxdis%da.exe"), version_);
  (void)CVqInstallation::RemoveRunEntries(root, program);
}

void CShortcutCleaner::CleanCommonPrograms() {
  if (!IsReady()) return;
  TCHAR folder[MAX_PATH];
  if (GetCommonProgramsFolder(folder)) CleanFolder(folder);
}

void CShortcutCleaner::CleanFolder(LPCTSTR folder) { (void)CleanFolderAt(folder, 0); }

bool CShortcutCleaner::CleanFolderAt(LPCTSTR folder, int depth) {
  CFileList list;
  // A folder that was empty before the walk returns here, and so is not removed.
  if (list.Fill(folder, CFileList::Take::FilesAndFolders) <= 0) return false;
  bool removedSomething = false;
  for (int i = 0; i < list.GetCount(); ++i) {
    const WIN32_FIND_DATA* entry = list.GetEntry(i);
    LPCTSTR path = list.GetPath(i);
    if (!entry || !path) continue;
    TCHAR copy[MAX_PATH];
    lstrcpy(copy, path);
    if (entry->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // A removed subfolder counts like a deleted link. With Programs\A\B\old.lnk, B goes once its
      // link is deleted, then A if nothing else is in it, while Programs at depth 0 stays.
      if (depth + 1 < kMaxCleanDepth && CleanFolderAt(copy, depth + 1)) removedSomething = true;
    } else if (IsLinkName(entry->cFileName) && IsOldShortcut(copy) && ForceDeleteFile(copy, true)) {
      removedSomething = true;
    }
  }
  // Only a folder that this walk emptied goes, never the one it began at
  // nor a shell folder: those are the user's or the machine's.
  if (depth == 0 || !removedSomething || IsShellFolder(folder) || IsShellFolderOf(HKEY_CURRENT_USER, folder)) {
    return false;
  }
  CFileList rest;
  // Listed afresh, because `list` dates from before the deletions. Only a count of exactly 0 lets
  // the folder go.
  return rest.Fill(folder, CFileList::Take::FilesAndFolders) == 0 && RemoveDirectory(folder);
}

int CShortcutCleaner::ResolveLink(LPCTSTR link, LPTSTR target, LPTSTR workFolder) {
  target[0] = 0;
  if (workFolder) workFolder[0] = 0;
  // CleanFolder does not ask IsReady, so this check covers a cleaner without its shell objects.
  if (!link_ || !file_) return 0;
#ifdef UNICODE
  LPCWSTR wide = link;
#else
  WCHAR wide[MAX_PATH];
  ConvertAnsiToWide(wide, MAX_PATH, link, CP_ACP);
#endif
  if (FAILED(file_->Load(wide, STGM_READ))) return 0;
  // GetPath returns S_FALSE, a success code, for a link without a file path, so a FAILED test
  // would let it through.
  if (link_->GetPath(target, MAX_PATH, nullptr, 0) != S_OK) {
    target[0] = 0;
    return 0;
  }
  if (workFolder && FAILED(link_->GetWorkingDirectory(workFolder, MAX_PATH))) workFolder[0] = 0;
  return 1;
}

bool CShortcutCleaner::IsOldShortcut(LPCTSTR) { return false; }

bool CShortcutCleaner::IsVersion2Link(LPCTSTR link) { return IsLinkOfVersion(link, kVersion2Files); }

bool CShortcutCleaner::IsLinkOfVersion(LPCTSTR link, const LPCTSTR* fileNames) {
  TCHAR target[MAX_PATH], workFolder[MAX_PATH];
  if (!ResolveLink(link, target, workFolder)) return false;
  LPTSTR slash = nullptr;
  // CharNext steps over whole characters: in a double-byte code page the second byte of a
  // character can equal a backslash.
  for (LPTSTR at = target; *at; at = CharNext(at)) {
    if (*at == TEXT('\\')) slash = at;
  }
  if (!slash) return false;
  *slash = 0;
  LPCTSTR folder = target, name = slash + 1;
  // The driver folders may be empty texts. Without the checks for that, a target such as
  // "\vqx1.hlp", whose folder part is empty, would match them.
  const bool inProductFolder = lstrcmpi(folder, systemFolder_) == 0 ||
                               (driverFolder2_[0] && lstrcmpi(folder, driverFolder2_) == 0) ||
                               (driverFolder3_[0] && lstrcmpi(folder, driverFolder3_) == 0);
  if (inProductFolder) {
    for (const LPCTSTR* file = fileNames; *file; ++file) {
      if (lstrcmpi(name, *file) == 0) return true;
    }
  }
  // Explorer links are judged by their working folder alone; the target's own folder does not
  // matter here.
  if (lstrcmpi(name, TEXT("explorer.exe")) != 0 || !ProductInfo.AppDir[0]) return false;
  return StartsWith(ProductInfo.AppDir, workFolder, FALSE) > 0 ||
         (ProductInfo.ProductFolder[0] && _tcsstr(workFolder, ProductInfo.ProductFolder));
}

bool CShortcutCleanerV1::IsOldShortcut(LPCTSTR link) { return IsLinkOfVersion(link, kVersion1Files); }
