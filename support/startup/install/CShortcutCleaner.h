// CShortcutCleaner: removes the shortcuts that an older installation of the
// product left in a shortcut folder, and the folders that became empty by
// it; CShortcutCleanerV1 recognises those of product version 1.
//
// The walk deletes each ".lnk" file (name longer than four characters) that
// IsOldShortcut accepts, in the folder and every folder below it (at most
// kMaxCleanDepth levels deep). A folder is removed only when it became empty
// by this walk (it held a deleted shortcut or a removed folder), and never
// the folder the walk started at nor a shell folder of the machine or of
// the current user: a user's empty Startup folder, or another program's
// empty group, stays.
//
// The caller has initialised COM. Nothing is reported to the user: a
// cleaner whose folders or shell objects could not be had (IsReady false)
// does nothing, and a link that cannot be loaded or resolved is not old
// and stays. One thread at a time per object.
#pragma once

#include "platform/base/types.h"
#include "platform/shell/shell_link.h"

constexpr int kMaxCleanDepth = 32;

class CShortcutCleaner {
 public:
  CShortcutCleaner();
  virtual ~CShortcutCleaner();
  CShortcutCleaner(const CShortcutCleaner&) = delete;
  CShortcutCleaner& operator=(const CShortcutCleaner&) = delete;

  // The system folder, both NT driver folders (empty texts on Windows 9x)
  // and the shell link object exist.
  [[nodiscard]] bool IsReady() const;

  // Cleans the root's "Programs" shell folder; then, with a version above
  // 0, removes the root's Run values naming "vqxdis<version>.exe" or
  // "vqxdis<version>a.exe".
  void CleanProgramsFolder(HKEY root);
  // Cleans the machine's "Common Programs" shell folder.
  void CleanCommonPrograms();
  void CleanFolder(LPCTSTR folder);

  // The link's target path and, when `workFolder` is not null, its working
  // folder (MAX_PATH characters each, emptied first). 1 when the link could
  // be loaded and has a target path.
  [[nodiscard]] int ResolveLink(LPCTSTR link, LPTSTR target, LPTSTR workFolder);

  // Whether the link belongs to an older version and is to be deleted; the
  // base keeps every link.
  [[nodiscard]] virtual bool IsOldShortcut(LPCTSTR link);
  // The version-2 test (same rules as version 1's, with version 2's file
  // names).
  [[nodiscard]] bool IsVersion2Link(LPCTSTR link);

 protected:
  // The version-1 or version-2 test with that version's file names (a list
  // ended by null).
  [[nodiscard]] bool IsLinkOfVersion(LPCTSTR link, const LPCTSTR* fileNames);

  int version_ = 0;

 private:
  // True when the folder was removed.
  [[nodiscard]] bool CleanFolderAt(LPCTSTR folder, int depth);

  TCHAR systemFolder_[MAX_PATH] = {};
  TCHAR driverFolder2_[MAX_PATH] = {};
  TCHAR driverFolder3_[MAX_PATH] = {};
  bool foldersKnown_ = false;
  IShellLink* link_ = nullptr;
  IPersistFile* file_ = nullptr;
};

class CShortcutCleanerV1 : public CShortcutCleaner {
 public:
  CShortcutCleanerV1() { version_ = 1; }
  // A link to one of version 1's files in the system folder or an NT driver
  // folder; or a link to "explorer.exe" whose working folder begins with
  // ProductInfo.AppDir (when AppDir is not empty) or contains
  // ProductInfo.ProductFolder (case-sensitive; only when both AppDir and
  // ProductFolder are not empty, since an empty name is in every folder).
  [[nodiscard]] bool IsOldShortcut(LPCTSTR link) override;
};
