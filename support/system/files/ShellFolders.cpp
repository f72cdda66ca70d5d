// The shell's folder locations and other system locations.
#include "support/system/files/ShellFolders.h"

#include "platform/base/codepage.h"
#include "platform/kernel/environment.h"
#include "platform/registry/registry.h"
#include "support/system/OwnedHandles.h"

namespace {

constexpr LPCTSTR kShellFoldersKey = TEXT("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");
constexpr LPCTSTR kPrintersKey = TEXT("System\\CurrentControlSet\\Control\\Print\\Printers");
constexpr LPCTSTR kWindowsVersionKey = TEXT("Software\\Microsoft\\Windows\\CurrentVersion");
// Values of a key written by others are looked at up to this many.
constexpr DWORD kMaxValuesScanned = 4096;
constexpr DWORD kValueNameSize = 256;

bool IsString(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

// The string data of size `bytes` in `text` (MAX_PATH units), terminated;
// false when it does not fit with its terminator.
bool TerminateData(LPTSTR text, DWORD bytes) {
  // Registry string data may come without a terminator. "C:\A" stored as 4 units gets its zero in
  // text[4]; stored as 5 units it already ends in one and is left alone. Empty data becomes an
  // empty string, and MAX_PATH units without a zero leave no room for one.
  const DWORD units = bytes / sizeof(TCHAR);
  if (units > 0 && text[units - 1] == 0) return true;
  if (units >= MAX_PATH) return false;
  text[units] = 0;
  return true;
}

int ReadString(HKEY root, LPCTSTR keyName, LPCTSTR valueName, LPTSTR out, bool expand) {
  // Cleared first, so that each early return below leaves an empty text to go with its 0.
  out[0] = 0;
  OwnedKey key;
  if (RegOpenKeyEx(root, keyName, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return 0;
  TCHAR text[MAX_PATH];
  DWORD type = 0;
  DWORD bytes = sizeof text;
  // Data larger than the buffer makes this call fail, so a long value is refused, not cut.
  const LONG result = RegQueryValueEx(key.get(), valueName, nullptr, &type, reinterpret_cast<LPBYTE>(text), &bytes);
  if (result != ERROR_SUCCESS || !IsString(type) || !TerminateData(text, bytes)) return 0;
  if (!expand) {
    // Fits, as TerminateData has made sure that the zero lies within MAX_PATH units. References
    // such as %VARIABLE% stay as they are stored.
    lstrcpy(out, text);
  } else if (ExpandEnvironmentStrings(text, out, MAX_PATH) > MAX_PATH) {
    // The call returns the size it needs, terminator included, when the result does not fit;
    // whatever it left in the buffer is dropped.
    out[0] = 0;
    return 0;
  }
  return lstrlen(out);
}

}  // namespace

int GetShellFolder(HKEY root, LPCTSTR name, LPTSTR out) { return ReadString(root, kShellFoldersKey, name, out, false); }

int GetUserShellFolder(LPCTSTR name, LPTSTR out) { return GetShellFolder(HKEY_CURRENT_USER, name, out); }

int GetCommonProgramsFolder(LPTSTR out) { return GetShellFolder(HKEY_LOCAL_MACHINE, TEXT("Common Programs"), out); }

int GetCommonStartupFolder(LPTSTR out) { return GetShellFolder(HKEY_LOCAL_MACHINE, TEXT("Common Startup"), out); }

int GetDefaultSpoolDirectory(LPTSTR out) {
  return ReadString(HKEY_LOCAL_MACHINE, kPrintersKey, TEXT("DefaultSpoolDirectory"), out, false);
}

int GetWindowsVersionKeyValue(LPCTSTR name, LPTSTR out, bool expand) {
  return ReadString(HKEY_LOCAL_MACHINE, kWindowsVersionKey, name, out, expand);
}

bool IsShellFolder(LPCTSTR path) { return IsShellFolderOf(HKEY_LOCAL_MACHINE, path); }

bool IsShellFolderOf(HKEY root, LPCTSTR path) {
  OwnedKey key;
  if (RegOpenKeyEx(root, kShellFoldersKey, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return false;
  bool found = false;
  // The limit ends the loop even if the enumeration never reports its end, since failed reads go
  // on to the next index.
  for (DWORD index = 0; !found && index < kMaxValuesScanned; ++index) {
    TCHAR name[kValueNameSize];
    TCHAR text[MAX_PATH];
    // Both sizes are overwritten by RegEnumValue with the lengths it found, so they must be set to
    // the full buffer sizes again on each pass.
    DWORD nameLength = kValueNameSize;
    DWORD type = 0;
    DWORD bytes = sizeof text;
    const LONG result =
        RegEnumValue(key.get(), index, name, &nameLength, nullptr, &type, reinterpret_cast<LPBYTE>(text), &bytes);
    if (result == ERROR_NO_MORE_ITEMS) break;
    // A value too long for a path is no path of ours; look at the next.
    if (result != ERROR_SUCCESS || !IsString(type) || !TerminateData(text, bytes)) continue;
    // The stored text is compared as it stands, with no variables expanded and no path normalised.
    found = lstrcmpi(text, path) == 0;
  }
  return found;
}
