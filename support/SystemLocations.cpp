// The default-printer entry, the device path and the user's environment
// values.
#include "support/SystemLocations.h"

#include <cstring>
#include <memory>
#include <new>

#include "platform/base/tstring.h"
#include "platform/kernel/environment.h"
#include "platform/registry/profile.h"
#include "platform/registry/registry.h"
#include "support/ErrorReporter.h"
#include "support/settings/CRegistryKey.h"

// The entry has the form "name,driver,port": with `nameOnly`, "Office,winspool,LPT1:" is cut to
// "Office" and gives 6. `out` must hold MAX_PATH characters.
int GetDefaultPrinterEntry(LPTSTR out, bool nameOnly) {
  GetProfileString(TEXT("Windows"), TEXT("Device"), TEXT(""), out, MAX_PATH);
  if (nameOnly) {
    LPTSTR comma = _tcschr(out, TEXT(','));
    if (comma) *comma = 0;
  }
  return static_cast<int>(_tcslen(out));
}

// Yields the first folder of the semicolon-separated list; every failure returns 0 and leaves
// `out` empty.
int GetDevicePath(LPTSTR out) {
  out[0] = 0;
  CRegistryKey key;
  if (!key.Open(HKEY_LOCAL_MACHINE, TEXT("Software\\Microsoft\\Windows\\CurrentVersion"))) return 0;
  const BYTE* data = nullptr;
  DWORD type = REG_NONE, size = 0;
  if (!key.QueryValue(TEXT("DevicePath"), &data, &type, &size) || (type != REG_SZ && type != REG_EXPAND_SZ)) return 0;
  // The key's buffers end every text in NULs.
  LPCTSTR text = reinterpret_cast<LPCTSTR>(data);
  // Declared outside the branch because `text` points into it until the copy below.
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
    // Both counts include the NUL; a different one means that the call failed or the environment
    // changed in between, so the text is not used.
    if (ExpandEnvironmentStrings(text, expanded.get(), needed) != needed) return 0;
    text = expanded.get();
  }
  const TCHAR* end = _tcschr(text, TEXT(';'));
  const size_t length = end ? static_cast<size_t>(end - text) : _tcslen(text);
  // A folder that leaves no room for the NUL is refused, not cut to a different path.
  if (length >= MAX_PATH) return 0;
  std::memcpy(out, text, length * sizeof(TCHAR));
  out[length] = 0;
  return static_cast<int>(length);
}

// Reads the value stored in the user's registry key, which can differ from this process's own
// environment.
int GetUserEnvironmentValue(LPCTSTR name, LPTSTR out) {
  out[0] = 0;
  CRegistryKey key;
  if (!key.Open(HKEY_CURRENT_USER, TEXT("Environment"))) return 0;
  return key.GetStringInto(name, out, kEnvironmentValueSize, false);
}
