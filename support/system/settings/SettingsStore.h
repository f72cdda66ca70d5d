// The product's settings in the registry: the key paths, the lookups of
// single values with their fall-back order, and how the product's key
// classes open their keys.
//
// The product key exists under HKEY_LOCAL_MACHINE (the machine's settings)
// and under HKEY_CURRENT_USER or a user's hive (the user's). Its
// "CustomSettings" subkey overrides single values; "Zezerorizazs" holds one
// key per printer of the product, named by the printer name with every
// backslash written as a comma, and below each a "DestPrinters" key with one
// key per destination printer.
//
// Nothing here reports to the user: a key that does not open gives the
// default of every lookup. Any thread may call these functions.
#pragma once

#include "platform/base/types.h"

class CRegistryKey;

extern const TCHAR kProductKeyPath[];     // "Software\Quillmark Software\Vellumpage"
extern const TCHAR kCustomSettingsKey[];  // "CustomSettings"
extern const TCHAR kPrintersKey[];        // "Zezerorizazs"
extern const TCHAR kDestPrintersKey[];    // "DestPrinters"

// The REG_DWORD `name` of HKEY_LOCAL_MACHINE's override key when a value of
// that name exists there (a value of another type gives the default, and the
// user's key is not consulted); else that of HKEY_CURRENT_USER's override
// key when it exists there; else the default.
[[nodiscard]] DWORD GetCustomSettingDword(LPCTSTR name, DWORD defaultValue);
// The REG_DWORD `name` of the product key under `root`, which must be
// HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE; anything else gives the default.
[[nodiscard]] DWORD GetProductSettingDword(HKEY root, LPCTSTR name, DWORD defaultValue);
[[nodiscard]] DWORD GetMachineSettingDword(LPCTSTR name, DWORD defaultValue);
// Copies a REG_SZ or REG_EXPAND_SZ value (not expanded) of the product key
// under `root` (HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE) into `buffer` of
// `size` characters and returns its length; 0 with the buffer empty for any
// other root, type, a missing value or one that does not fit.
[[nodiscard]] int GetProductSettingString(HKEY root, LPCTSTR name, LPTSTR buffer, int size);
[[nodiscard]] int GetMachineSettingString(LPCTSTR name, LPTSTR buffer, int size);

// The per-printer key path into `out` (MAX_PATH): the product key,
// "Zezerorizazs" and, for a non-empty printer name, the printer's key name
// (backslashes to commas, double-byte aware). Returns its length; 0 with
// `out` empty when the path would not fit, so that no cut path can name
// another printer's key.
int GetPrinterKeyPath(LPCTSTR printer, LPTSTR out);
// The per-printer key path, "DestPrinters" and, for a non-empty destination,
// the destination's key name. Returns the length, 0 and empty as above.
int GetDestPrinterKeyPath(LPCTSTR printer, LPCTSTR destination, LPTSTR out);

// How the product's key classes open their key: mode 0 opens `path` under
// `root` for reading, mode 1 creates it; any other mode, and an empty path,
// open nothing. Returns 1 when the key is open.
[[nodiscard]] int OpenSettingsKey(CRegistryKey& key, HKEY root, int mode, LPCTSTR path);
