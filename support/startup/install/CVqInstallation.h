// CVqInstallation: what the product leaves in the system outside its own
// files - the dispatcher's App Paths and Run entries, the Uninstall entry,
// the user's folders, the settings imported from "vqx1.ini", the shared-file
// reference counts and the SendTo shortcuts of printers - created, found,
// renamed and removed.
//
// Registry entries: each operation that writes or removes entries does so
// in one registry transaction (CRegistryTransaction), so that a failure
// midway leaves the old entries whole and nobody ever sees half of them.
// Keys that cannot be created or opened make an operation return 0 (or
// count nothing); nothing is reported except where a function says so.
// Texts searched for are compared without case. One thread at a time (the
// registry and the files are shared with other processes, which the
// transactions keep apart).
#pragma once

#include "platform/base/types.h"
#include "platform/mfc/cstring.h"

class CPrivateIni;
class CRegistryKey;

// The Version the machine-wide set-up writes.
constexpr DWORD kInstalledVersion = 320;
// The class of the dispatcher's windows.
extern const TCHAR kDispatcherWindowClass[];  // "VQX1_DispWndClass"
// An INI file larger than this is imported without a hash.
constexpr DWORD kMaxIniHashSize = 16u << 20;
constexpr int kMaxIniEntries = 4096;
constexpr int kMaxIniListItems = 1024;
// The longest key and the longest data of an entry the import takes, in
// characters, terminator included.
constexpr int kMaxIniEntrySize = 1024;

class CVqInstallation {
 public:
  // --- App Paths, Run and Uninstall entries --------------------------------
  // HKLM "...\App Paths\" + DispatcherProgram, and for a program ending in
  // "a.exe" also the key without that "a": the default value is the
  // program's path in the printer-driver folder (unquoted), "Path" the
  // folder. 1 when every key was written (all in one transaction).
  static int AddAppPaths();
  // One App Paths key (a path under HKLM), in a transaction of its own.
  static int AddAppPathKey(LPCTSTR keyPath);
  // root's Run value "<DispatcherTitle> v1" = the dispatcher's command line
  // (with "/runonce" when asked). On failure with `report`, message
  // kStrRunEntryFailed (AppTitle, DispatcherTitle).
  static int AddRunEntry(HKEY root, bool runOnce, bool report);
  // HKLM "...\Uninstall\" + AppTitleFull with DisplayName and
  // UninstallString ("vqxinst1.exe" of the driver folder + " /uninstall").
  static int AddUninstallEntry();
  // The root's jobs and auto-save folders created and written as JobsDir
  // and AutoSaveDir into the root's product key; 0 when a folder cannot be
  // created; nothing for a null root.
  static int SetUserFolders(HKEY root);
  static int SetCurrentUserFolders();
  // HKLM product key Version = kInstalledVersion, the Uninstall entry, the
  // import of "vqx1.ini" of the driver folder into HKLM, and with `start`
  // StartDispatcher(arguments, out). `out` (may be null) is emptied first.
  static int InstallMachine(bool start, LPCTSTR arguments, LPTSTR out);

  // --- Settings import -----------------------------------------------------
  // Imports the sections "Registry" and, by the Windows family,
  // "Registry-9x" or "Registry-NT" of the INI file into `root` (HKLM or
  // HKCU; entries naming the other root are skipped), for `printer` (may be
  // empty), and stores the MD5 digest of the file under IniHash. The old
  // hash values of the file are removed also when it is missing; a file
  // that cannot be mapped is imported without a new hash. All of it in one
  // transaction. Data rules: "text" (both quotes present) is a string
  // without them; a list with commas is a binary of 4-byte little-endian
  // integers (each piece read as a decimal number); other data a DWORD
  // read with automatic base (0x hexadecimal, 0 octal). Empty data, and a
  // quote without its closing one, skip the entry. At most kMaxIniEntries
  // entries of a section and kMaxIniListItems integers of a list are taken.
  // A key or value the registry refuses abandons the whole import. 1 when
  // the file was imported; 0 when it is missing or the import was
  // abandoned.
  static int ImportIniFile(LPCTSTR path, HKEY root, LPCTSTR printer);
  // ImportIniFile of a file given from outside (a settings export file
  // from another user or machine), after a check of its whole registry
  // sections ("Registry" and the family's): every entry must be a value of
  // the product's key tree (HKLM or HKCU, plain key names: no empty, "."
  // or ".." part, no control character) with data in a form the import
  // reads whole: "text" or ""text"", a number (decimal, negative, 0x
  // hexadecimal or 0 octal) that fits 32 bits, or a list of such decimal
  // numbers; no key or data of kMaxIniEntrySize characters or more, and
  // at least one entry. A file that fails the check changes nothing (not
  // even its hash) and 0 is returned with the reason in *why (may be null):
  // the section, the line's number in it and what is wrong. 1 after the
  // import.
  static int ImportCheckedIniFile(LPCTSTR path, HKEY root, LPCTSTR printer, CString* why);
  // One section of an open INI file into `root`, in a transaction of its
  // own.
  static void ImportIniSection(CPrivateIni& ini, LPCTSTR section, HKEY root, LPCTSTR printer);

  // --- Finding and removing ------------------------------------------------
  // The first string value of `key` whose data contains `text`: its name
  // and its lower-cased data into the outputs (bounded, may be null). 1
  // when found.
  static int FindExeInRegKey(CRegistryKey& key, LPCTSTR text, LPTSTR name, int nameSize, LPTSTR data, int dataSize);
  static int FindRunEntry(HKEY root, LPCTSTR text, LPTSTR name, int nameSize, LPTSTR data, int dataSize);
  // The number of root's Run values whose data contains `program`, deleted.
  static int RemoveRunEntries(HKEY root, LPCTSTR program);
  // The number of App Paths subkeys whose default value contains `text`
  // (or Uninstall subkeys whose UninstallString does), deleted with their
  // trees. An empty text removes nothing.
  static int RemoveAppPaths(LPCTSTR text);
  static int RemoveUninstall(LPCTSTR text);
  // For each Uninstall subkey whose UninstallString contains `text`: its
  // DisplayName gets " <suffix>" (when not empty and not yet containing the
  // suffix) and the key is renamed "<name> <suffix>" (when its name does not
  // contain it). The number of names written plus keys renamed.
  static int RenameUninstall(LPCTSTR text, LPCTSTR suffix);

  // --- Shortcuts -----------------------------------------------------------
  // Deletes the links of the root's SendTo folder that point to a printer
  // of the Printers folder, where the printer is one of the product's
  // (driver DriverName) and `printer` is null or names it; or where the
  // printer is no longer installed and either `printer` names it or, with a
  // null `printer`, the product kept settings for a printer of that name
  // (its per-printer key under the root or HKLM). Links to other vendors'
  // printers, installed or not, stay. The number deleted.
  static int RemoveSendToLinks(HKEY root, LPCTSTR printer);
  // The root's "Programs" shell folder into `out` (MAX_PATH); its length.
  static int GetProgramGroupOf(HKEY root, LPTSTR out);
  static int GetProgramGroup(LPTSTR out);

  // --- Shared files ---------------------------------------------------------
  // Counts the product's shared libraries (the dependent files of the
  // drivers named DriverName that pass IsSharedLibraryName, and on NT the
  // resource library of the system folder) once each in the product's
  // SharedDlls key and the system's SharedDLLs counts.
  static int AddSharedDlls();
  static int AddSharedDllsForEnvironment(LPCTSTR environment, LPCTSTR folder);
  static int AddSharedDll(LPCTSTR keyPath, LPCTSTR path);
  // Only for an existing file that productKey has not counted yet.
  static int AddSharedDllRef(CRegistryKey& productKey, CRegistryKey& systemKey, LPCTSTR path);
  // Drops every count the product holds (HKLM keyPath\SharedDlls) and
  // deletes the files whose system count reached 0 - not those whose count
  // was missing already, which another installer may have lost while
  // others still use the file. A file that cannot be deleted: mode 1
  // schedules its deletion at restart (kStrFileDeleteFailed when that
  // fails too), mode 2 stays silent, any other mode shows
  // kStrFileDeleteFailed. The counts change in one transaction; files are
  // touched only after it committed. The number deleted or scheduled.
  static int RemoveSharedDlls(LPCTSTR keyPath, int mode);
  // Whether the file name matches "l????12n.dll" (WildcardMatch).
  [[nodiscard]] static bool IsSharedLibraryName(LPCTSTR path);
};

// Posts WM_QUIT to every top-level window of class kDispatcherWindowClass;
// with a timeout (ms), pumps the calling thread's messages until that
// window is gone, the time has passed or a WM_QUIT ends the pumping.
void CloseDispatcherWindows(DWORD timeout);

// Shows the information box describing the context the entries are written
// in (the user's hive, TEMP, the program group); its result.
int ShowUserContext(LPCTSTR heading);
