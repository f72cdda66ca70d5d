// The default-printer entry, the device path and the user's environment
// values.
#include "support/system/SystemLocations.h"

#include <cstring>
#include <memory>
#include <new>

#include "platform/base/codepage.h"
#include "platform/base/format.h"
#include "platform/base/tstring.h"
#include "platform/kernel/environment.h"
#include "platform/registry/profile.h"
#include "platform/registry/registry.h"
#include "platform/spooler/winspool.h"
#include "support/base/ProductInfo.h"
#include "support/base/text/PathText.h"
#include "support/system/ErrorReporter.h"
#include "support/system/settings/CRegistryKey.h"
#include "support/system/spooler/CDriverList.h"

// The result is measured after any cut, so it is the length of what `out` finally holds.
int GetDefaultPrinterEntry(LPTSTR out, bool nameOnly) {
  // The empty default is what a missing entry yields, so the length then comes out 0. A longer
  // entry is cut to MAX_PATH - 1 characters.
  GetProfileString(TEXT("Windows"), TEXT("Device"), TEXT(""), out, MAX_PATH);
  if (nameOnly) {
    // "Laser,winspool,LPT1:" becomes "Laser" and gives 5; an entry without a comma stays whole.
    LPTSTR comma = _tcschr(out, TEXT(','));
    if (comma) *comma = 0;
  }
  return static_cast<int>(_tcslen(out));
}

int GetDevicePath(LPTSTR out) {
  // Emptied first, so that every early return below leaves an empty text.
  out[0] = 0;
  CRegistryKey key;
  if (!key.Open(HKEY_LOCAL_MACHINE, TEXT("Software\\Microsoft\\Windows\\CurrentVersion"))) return 0;
  const BYTE* data = nullptr;
  DWORD type = REG_NONE, size = 0;
  // The data stays in the key's buffer, so `key` must outlive the last use of `text`.
  if (!key.QueryValue(TEXT("DevicePath"), &data, &type, &size) || (type != REG_SZ && type != REG_EXPAND_SZ)) return 0;
  // The key's buffers end every text in NULs.
  LPCTSTR text = reinterpret_cast<LPCTSTR>(data);
  // Declared outside the branch because `text` may point into it until the copy at the end.
  std::unique_ptr<TCHAR[]> expanded;
  if (type == REG_EXPAND_SZ) {
    // As long as the expansion asks: a variable may be far longer than its
    // name.
    const DWORD needed = ExpandEnvironmentStrings(text, nullptr, 0);
    if (needed == 0) return 0;
    expanded.reset(new (std::nothrow) TCHAR[needed]);
    if (!expanded) {
      ShowInternalError(TEXT("could not allocate a buffer for DevicePath"));
      return 0;
    }
    // The count includes the terminator. Any other count than before means a failure or an
    // environment changed between the two calls, so the text cannot be relied on.
    if (ExpandEnvironmentStrings(text, expanded.get(), needed) != needed) return 0;
    text = expanded.get();
  }
  // The cut comes after the expansion, so a ';' from a variable's value ends the folder too. With
  // SystemRoot as C:\WINDOWS, "%SystemRoot%\inf;D:\drv" gives "C:\WINDOWS\inf", length 14.
  const TCHAR* end = _tcschr(text, TEXT(';'));
  const size_t length = end ? static_cast<size_t>(end - text) : _tcslen(text);
  if (length >= MAX_PATH) return 0;
  std::memcpy(out, text, length * sizeof(TCHAR));
  out[length] = 0;
  return static_cast<int>(length);
}

int GetUserEnvironmentValue(LPCTSTR name, LPTSTR out) {
  out[0] = 0;
  CRegistryKey key;
  if (!key.Open(HKEY_CURRENT_USER, TEXT("Environment"))) return 0;
  return key.GetStringInto(name, out, kEnvironmentValueSize, false);
}

int DriverVersionFolderOf(LPCTSTR driverDirectory, LPCTSTR programFolder, LPTSTR out) {
  out[0] = 0;
  const size_t directoryLength = _tcslen(driverDirectory);
  // An empty directory is refused because a comparison of zero characters would match every
  // program folder.
  if (directoryLength == 0 || _tcsnicmp(programFolder, driverDirectory, directoryLength) != 0) return 0;
  // The last folder: after the last backslash but a closing one.
  size_t end = _tcslen(programFolder);
  if (end > 0 && programFolder[end - 1] == TEXT('\\')) --end;
  // For "...\W32X86\3\" the closing backslash is already left out, and `start` stops just behind
  // the one before "3".
  size_t start = end;
  while (start > 0 && programFolder[start - 1] != TEXT('\\')) --start;
  int number = 0;
  // Stops at the first character that is no digit, so "3x" gives 3. The bound keeps the number to
  // 999999 at most: it cannot overflow, and its text fits the 8 units.
  for (size_t i = start; i < end && programFolder[i] >= TEXT('0') && programFolder[i] <= TEXT('9') && number < 100000;
       ++i)
    number = number * 10 + (programFolder[i] - TEXT('0'));
  if (number == 0) return 0;
  return wsprintf(out, TEXT("%d"), number);
}

namespace {

// An array wrapped in a struct can be returned by value and kept in a static.
struct FolderText {
  TCHAR text[8];
};

FolderText FindDriverVersionFolder() {
  FolderText found{};
  TCHAR directory[MAX_PATH] = {};
  TCHAR program[MAX_PATH] = {};
  DWORD needed = 0;
  // The spooler takes the buffer size in bytes, not characters. When any of the three steps fails,
  // control falls to the installed version's text.
  if (GetPrinterDriverDirectory(nullptr, const_cast<LPTSTR>(ProductInfo.Environment), 1,
                                reinterpret_cast<LPBYTE>(directory), sizeof directory, &needed) &&
      GetExeFolder(program) > 0 && DriverVersionFolderOf(directory, program, found.text) > 0)
    return found;
  lstrcpyn(found.text, GetInstalledDriverVersionText(), 8);
  return found;
}

}  // namespace

LPCTSTR GetDriverVersionFolderText() {
  // The language runs this initializer once, with other threads waiting for it, and the returned
  // text stays valid until the process ends.
  static const FolderText folder = FindDriverVersionFolder();
  return folder.text;
}

void GetDriverVersionTexts(LPTSTR installed, LPTSTR folder) {
  if (installed) lstrcpyn(installed, GetInstalledDriverVersionText(), 8);
  if (folder) lstrcpyn(folder, GetDriverVersionFolderText(), 8);
}
