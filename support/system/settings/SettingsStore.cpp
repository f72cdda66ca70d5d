// The product's settings: key paths and single-value lookups.
#include "support/system/settings/SettingsStore.h"

#include "platform/base/format.h"
#include "platform/base/tstring.h"
#include "platform/registry/registry.h"
#include "support/base/text/TextUtilities.h"
#include "support/system/settings/CRegistryKey.h"

const TCHAR kProductKeyPath[] = TEXT("Software\\Quillmark Software\\Vellumpage");
const TCHAR kCustomSettingsKey[] = TEXT("CustomSettings");
const TCHAR kPrintersKey[] = TEXT("Zezerorizazs");
const TCHAR kDestPrintersKey[] = TEXT("DestPrinters");

namespace {

// Other handles are refused, and the lookups then give their default or an empty string.
bool IsProductRoot(HKEY root) { return root == HKEY_CURRENT_USER || root == HKEY_LOCAL_MACHINE; }

// Appends "\" and the key name of a printer to the path in `out`; false,
// `out` empty, when it does not fit.
bool AppendPrinterName(LPTSTR out, LPCTSTR printer) {
  TCHAR name[MAX_PATH];
  // `out` must already hold a terminated path, and the new part is written over its NUL.
  const int used = static_cast<int>(_tcslen(out));
  // A name cut to fit could be another printer's.
  if (static_cast<int>(_tcslen(printer)) >= MAX_PATH || BackslashesToCommas(name, MAX_PATH, printer) == 0 ||
      wnsprintf(out + used, MAX_PATH - used, TEXT("\\%s"), name) < 0) {
    out[0] = 0;
    return false;
  }
  return true;
}

}  // namespace

DWORD GetCustomSettingDword(LPCTSTR name, DWORD defaultValue) {
  // The machine's value wins over the user's. HasValue accepts any type, so a machine value that
  // is not a REG_DWORD ends the search with defaultValue and the user's key is not consulted.
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    CRegistryKey key;
    if (key.Open(root, TEXT("%s\\%s"), kProductKeyPath, kCustomSettingsKey) && key.HasValue(name))
      return key.GetDword(name, defaultValue);
  }
  return defaultValue;
}

DWORD GetProductSettingDword(HKEY root, LPCTSTR name, DWORD defaultValue) {
  CRegistryKey key;
  // An absent key, an absent value and a value of another type all give defaultValue, so the
  // caller cannot tell them apart.
  if (!IsProductRoot(root) || !key.Open(root, TEXT("%s"), kProductKeyPath)) return defaultValue;
  return key.GetDword(name, defaultValue);
}

DWORD GetMachineSettingDword(LPCTSTR name, DWORD defaultValue) {
  return GetProductSettingDword(HKEY_LOCAL_MACHINE, name, defaultValue);
}

int GetProductSettingString(HKEY root, LPCTSTR name, LPTSTR buffer, int size) {
  // The buffer is emptied before the root and key checks, so it holds a valid string on those
  // failures too.
  if (buffer && size > 0) buffer[0] = 0;
  CRegistryKey key;
  if (!IsProductRoot(root) || !key.Open(root, TEXT("%s"), kProductKeyPath)) return 0;
  // REG_EXPAND_SZ text is returned with its variables unexpanded.
  return key.GetStringInto(name, buffer, size, false);
}

int GetMachineSettingString(LPCTSTR name, LPTSTR buffer, int size) {
  return GetProductSettingString(HKEY_LOCAL_MACHINE, name, buffer, size);
}

// `out` must hold MAX_PATH characters. A null or empty printer gives the path of the key above all
// printers. The result is the path's length, or 0 with `out` empty.
int GetPrinterKeyPath(LPCTSTR printer, LPTSTR out) {
  if (wnsprintf(out, MAX_PATH, TEXT("%s\\%s"), kProductKeyPath, kPrintersKey) < 0) {
    out[0] = 0;
    return 0;
  }
  // A name such as \\srv\laser has backslashes that the registry would take for key separators, so
  // AppendPrinterName converts it first.
  if (printer && *printer && !AppendPrinterName(out, printer)) return 0;
  return static_cast<int>(_tcslen(out));
}

// The path grows in place: printers key, printer, DestPrinters, destination. An empty printer or
// destination leaves out its level, so an empty destination gives the DestPrinters key itself.
int GetDestPrinterKeyPath(LPCTSTR printer, LPCTSTR destination, LPTSTR out) {
  if (!GetPrinterKeyPath(printer, out)) return 0;
  const int used = static_cast<int>(_tcslen(out));
  // Only the room left after `used` characters is offered, and a negative result means the text
  // was cut.
  if (wnsprintf(out + used, MAX_PATH - used, TEXT("\\%s"), kDestPrintersKey) < 0) {
    out[0] = 0;
    return 0;
  }
  if (destination && *destination && !AppendPrinterName(out, destination)) return 0;
  return static_cast<int>(_tcslen(out));
}

// The path is passed as an argument to "%s", not as the format, so a percent sign in it is taken
// literally. Mode 0 needs an existing key, mode 1 makes a missing one.
int OpenSettingsKey(CRegistryKey& key, HKEY root, int mode, LPCTSTR path) {
  if (!path || !*path) return 0;
  if (mode == 0) return key.Open(root, TEXT("%s"), path);
  if (mode == 1) return key.Create(root, TEXT("%s"), path);
  return 0;
}
