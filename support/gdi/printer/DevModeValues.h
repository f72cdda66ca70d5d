// The DEVMODE of the product's printer built up from all its sources, and
// the registry values in which the product keeps a printer's settings.
//
// Values. Under the per-printer key (GetPrinterKeyPath) of
// HKEY_CURRENT_USER or a user's hive: the per-user values in its
// "PrinterDriverData" subkey, and the fixed values, which win over
// everything, in the key itself. Each names one field: "PaperSize",
// "PaperName", "PaperWidth", "PaperHeight", "Orientation", "BitDepth",
// "Resolution" (dmYResolution, dmPrintQuality and the private Resolution),
// "MarginLeft", "MarginTop", "MarginRight", "MarginBottom", "ShowDlg",
// "Compression", "DefaultFont", "PathEscapes", "AutoEm", "ResDownSamp",
// "JpegQuality" (0 reads as 75), "Units", "PrinterEm" (no bit), "PdfAction",
// "Exec". Numbers are REG_DWORD (a value of at most 4 bytes of any type is
// read, and its low 16 bits kept except for "BitDepth"; margins are written
// sign-extended); strings are REG_SZ, UTF-16 in the UTF-16 build and
// converted to the ANSI code page for the private fields.
//
// The values are outside input: a number of more than 4 bytes, and a string
// that does not fit its field with its terminator, is not read (its bit
// stays clear). Reading needs read access only.
//
// Boxes: LoadDevModeValues shows one information box when a given user hive
// is not loaded. Modules that run without a desktop (inside the spooler)
// run the error reporter silent (ProductInfo.Silent), so that it never
// waits for an answer there.
//
// Re-entrant; no state.
#pragma once

#include "platform/base/types.h"
#include "platform/registry/registry.h"
#include "support/system/paper/Xdm.h"

// Flags of ReadDevModeValues and LoadDevModeValues.
constexpr int kDevModeValuesOnlyFound = 1;  // clear every bit after the defaults
constexpr int kDevModeValuesFixed = 2;      // the fixed values, not "PrinterDriverData"

// True for none or an empty text.
[[nodiscard]] bool IsEmptyString(LPCTSTR text);

// Defaults (InitDefaultDevMode), then the values of one set under `root`.
void ReadDevModeValues(HKEY root, LPCTSTR printer, int flags, XDM& xdm);
// The values of the current user, or of the user whose hive is loaded under
// HKEY_USERS as `hive` (an empty or null hive: the current user): without
// kDevModeValuesFixed, the per-user values with the fixed values merged on
// top; with it, the fixed values alone (only the values found set bits).
void LoadDevModeValues(LPCTSTR hive, LPCTSTR printer, int flags, XDM& xdm);
// Writes the per-user values of the XDM's set fields under `root` (the three
// paper values of a set paper without their bits are deleted).
void WriteDevModeValues(HKEY root, LPCTSTR printer, const XDM& xdm);
void SaveDevModeValues(LPCTSTR printer, const XDM& xdm);

// The DEVMODE of the product's printer, from its sources in order: the
// defaults, the spooler's stored DEVMODEs (none on Windows 9x; the default
// one on NT 4.0; the global, then the user's one from Windows 2000 on),
// the per-user values with the fixed ones, the application's DEVMODE (may
// be null), and the fixed values once more.
void BuildMergedDevMode(HANDLE printerHandle, LPCTSTR hive, LPCTSTR printer, const DEVMODE* application, XDM& xdm);

// Windows NT's own places of a printer's DEVMODE: per user (HKCU
// "Printers\DevModePerUser" and "Printers\DevModes2", value = the printer
// name) and as the printer's default ("Default DevMode" of the printer's
// two HKLM keys, or of its key under the LanMan servers key for
// "\\server\printer"). A key that does not exist is skipped. Nothing on
// Windows 9x.
void WriteDevModeToRegistry(LPCTSTR printer, const DEVMODEW* devMode, bool asDefault, bool perUser);
// Converts an 8-bit DEVMODE to UTF-16 and writes it there.
void StoreDevMode(LPCTSTR printer, const DEVMODEA* devMode, bool asDefault, bool perUser);

// One value into one field, setting `bit` of *mask when it was read.
void ReadSettingWord(HKEY key, LPCTSTR name, WORD* field, DWORD* mask, DWORD bit);
void ReadSettingDword(HKEY key, LPCTSTR name, DWORD* field, DWORD* mask, DWORD bit);
// An 8-bit field of `size` bytes (in the UTF-16 build the value is UTF-16
// and converted to the ANSI code page).
void ReadSettingString(HKEY key, LPCTSTR name, LPSTR field, int size, DWORD* mask, DWORD bit);
[[nodiscard]] BOOL WriteSettingDword(HKEY key, LPCTSTR name, DWORD value);
// `text` is 8-bit text of the ANSI code page; written as REG_SZ of the
// build with its terminator.
[[nodiscard]] BOOL WriteSettingString(HKEY key, LPCTSTR name, LPCSTR text);
