// A printer's settings in the registry, and the DEVMODE merged from all its
// sources.
#include "support/gdi/printer/DevModeValues.h"

#include <algorithm>
#include <cstring>

#include "platform/base/codepage.h"
#include "platform/base/format.h"
#include "platform/base/tstring.h"
#include "platform/kernel/memory_probe.h"
#include "resources/vqxr132_ids.h"
#include "support/base/MallocPtr.h"
#include "support/base/text/BoundedText.h"
#include "support/gdi/printer/CPrinter.h"
#include "support/system/CBusyCursor.h"
#include "support/system/ErrorReporter.h"
#include "support/system/HeapMemory.h"
#include "support/system/OwnedHandles.h"
#include "support/system/SystemInfo.h"
#include "support/system/files/UncNames.h"
#include "support/system/paper/DevModeMerge.h"
#include "support/system/paper/DevModeRecords.h"
#include "support/system/settings/CLanManServersKey.h"
#include "support/system/settings/SettingsStore.h"

namespace {

// The limit counts the terminator, so 259 characters is the longest text written.
// ReadSettingString sizes its buffer with the same number and turns away a larger field.
constexpr int kMaxStringValue = 260;  // a longer private string is not written
constexpr WORD kDefaultJpegQuality = 75;

// RegQueryValueEx is given the byte size of dmFormName, so a longer stored name fails with
// ERROR_MORE_DATA and the form name and its bit keep what they had.
void ReadPaperName(HKEY key, XDM& xdm) {
  TCHAR name[CCHFORMNAME];
  DWORD type = 0, size = sizeof name;
  if (RegQueryValueEx(key, TEXT("PaperName"), nullptr, &type, reinterpret_cast<LPBYTE>(name), &size) != ERROR_SUCCESS ||
      type != REG_SZ) {
    return;
  }
  // Data that fills the field without a terminator does not fit it.
  size_t count = size / sizeof(TCHAR);
  // Registry strings can be stored without a terminator. CCHFORMNAME is 32: a name of 31
  // characters plus terminator passes, while 32 characters without one hold no zero to find and
  // are dropped.
  if (count == 0 || std::find(name, name + count, TCHAR(0)) == name + count) return;
  std::memcpy(xdm.dm.dmFormName, name, sizeof name);
  xdm.dm.dmFields |= DM_FORMNAME;
}

// Serves the signed fields, which ReadSettingWord cannot fill directly: a stored 0xFFFB is cast to
// -5. `found` starts at 0 and receives `bit`, which tells a value that was read from an absent
// one, so `bit` must be nonzero. An absent value leaves field and mask alone.
void ReadShort(HKEY key, LPCTSTR name, SHORT* field, DWORD* mask, DWORD bit) {
  WORD value = 0;
  DWORD found = 0;
  ReadSettingWord(key, name, &value, &found, bit);
  if (!found) return;
  *field = static_cast<SHORT>(value);
  *mask |= bit;
}

// Lays the values of one key over an XDM that must already be initialised, since a field without a
// registry value keeps its contents. DM_ bits go to dmFields and XDMF_ bits to XdmPrivateMask, so
// each call has to pair a bit with its own mask.
void ReadValues(HKEY key, XDM& xdm) {
  DEVMODE& dm = xdm.dm;
  XdmPrivate& priv = xdm.priv;
  ReadShort(key, TEXT("PaperSize"), &dm.dmPaperSize, &dm.dmFields, DM_PAPERSIZE);
  ReadPaperName(key, xdm);
  ReadShort(key, TEXT("PaperWidth"), &dm.dmPaperWidth, &dm.dmFields, DM_PAPERWIDTH);
  ReadShort(key, TEXT("PaperHeight"), &dm.dmPaperLength, &dm.dmFields, DM_PAPERLENGTH);
  ReadShort(key, TEXT("Orientation"), &dm.dmOrientation, &dm.dmFields, DM_ORIENTATION);
  ReadSettingDword(key, TEXT("BitDepth"), &dm.dmBitsPerPel, &dm.dmFields, DM_BITSPERPEL);
  // One value feeds three fields and two masks, so a local flag catches the result first. A stored
  // 600 sets Resolution, dmYResolution and dmPrintQuality to 600 and marks all three as present.
  DWORD found = 0;
  ReadSettingWord(key, TEXT("Resolution"), &priv.Resolution, &found, XDMF_RESOLUTION);
  if (found) {
    dm.dmYResolution = dm.dmPrintQuality = static_cast<SHORT>(priv.Resolution);
    dm.dmFields |= DM_YRESOLUTION | DM_PRINTQUALITY;
    priv.XdmPrivateMask |= XDMF_RESOLUTION;
  }
  ReadShort(key, TEXT("MarginLeft"), &priv.MarginLeft, &priv.XdmPrivateMask, XDMF_MARGINLEFT);
  ReadShort(key, TEXT("MarginTop"), &priv.MarginTop, &priv.XdmPrivateMask, XDMF_MARGINTOP);
  ReadShort(key, TEXT("MarginRight"), &priv.MarginRight, &priv.XdmPrivateMask, XDMF_MARGINRIGHT);
  ReadShort(key, TEXT("MarginBottom"), &priv.MarginBottom, &priv.XdmPrivateMask, XDMF_MARGINBOTTOM);
  ReadSettingWord(key, TEXT("ShowDlg"), &priv.ShowDlg, &priv.XdmPrivateMask, XDMF_SHOWDLG);
  ReadSettingWord(key, TEXT("Compression"), &priv.Compression, &priv.XdmPrivateMask, XDMF_COMPRESSION);
  ReadSettingString(key, TEXT("DefaultFont"), priv.DefaultFont, sizeof priv.DefaultFont, &priv.XdmPrivateMask,
                    XDMF_DEFAULTFONT);
  ReadSettingWord(key, TEXT("PathEscapes"), &priv.PathEscapes, &priv.XdmPrivateMask, XDMF_PATHESCAPES);
  ReadSettingWord(key, TEXT("AutoEm"), &priv.AutoEm, &priv.XdmPrivateMask, XDMF_AUTOEM);
  ReadSettingWord(key, TEXT("ResDownSamp"), &priv.ResDownSamp, &priv.XdmPrivateMask, XDMF_RESDOWNSAMP);
  ReadSettingWord(key, TEXT("JpegQuality"), &priv.JpegQuality, &priv.XdmPrivateMask, XDMF_JPEGQUALITY);
  ReadSettingWord(key, TEXT("Units"), &priv.Units, &priv.XdmPrivateMask, XDMF_UNITS);
  // PrinterEm has no bit, so the call gets a throwaway mask and a bit of 0. Its presence is judged
  // by the text being non-empty, which is what WriteValues tests.
  DWORD none = 0;
  ReadSettingString(key, TEXT("PrinterEm"), priv.PrinterEm, sizeof priv.PrinterEm, &none, 0);
  ReadSettingWord(key, TEXT("PdfAction"), &priv.PdfAction, &priv.XdmPrivateMask, XDMF_PDFACTION);
  ReadSettingString(key, TEXT("Exec"), priv.Exec, sizeof priv.Exec, &priv.XdmPrivateMask, XDMF_EXEC);
  // Runs whether or not a value was found and leaves the mask as it is: a zero that was already in
  // the XDM also becomes 75, without being marked as stored.
  if (priv.JpegQuality == 0) priv.JpegQuality = kDefaultJpegQuality;
}

// Going through LONG copies the sign into the upper half, so -5 becomes 0xFFFFFFFB. ReadShort
// keeps the low half, 0xFFFB, and gets -5 back.
DWORD SignExtended(SHORT value) { return static_cast<DWORD>(static_cast<LONG>(value)); }

// Writing the settings to the registry is best effort, as the DEVMODE in
// memory stays right: a value that cannot be written keeps the one stored
// before.
void StoreDword(HKEY key, LPCTSTR name, DWORD value) { (void)WriteSettingDword(key, name, value); }
void StoreString(HKEY key, LPCTSTR name, LPCSTR text) { (void)WriteSettingString(key, name, text); }

// A value of the paper that the XDM's paper no longer has is deleted.
void WritePaperValue(HKEY key, LPCTSTR name, bool has, DWORD value) {
  if (has) {
    StoreDword(key, name, value);
  } else {
    (void)RegDeleteValue(key, name);
  }
}

// A clear bit normally leaves the stored value alone instead of removing it. The name, width and
// height of a paper are the exception.
void WriteValues(HKEY key, const XDM& xdm) {
  const DEVMODE& dm = xdm.dm;
  const XdmPrivate& priv = xdm.priv;
  const DWORD fields = dm.dmFields, mask = priv.XdmPrivateMask;
  // Size, name, width and height describe one paper and change together. When a custom paper is
  // followed by size 9 (DMPAPER_A4) without the width and length bits, the old numbers are
  // deleted; left behind, they would be read back and combined with the new size. Without
  // DM_PAPERSIZE none of the four is touched.
  if (fields & DM_PAPERSIZE) {
    // The cast to WORD prevents sign extension, so the stored number stays within 0 to 65535.
    StoreDword(key, TEXT("PaperSize"), static_cast<WORD>(dm.dmPaperSize));
    if (fields & DM_FORMNAME) {
      // dmFormName may use all its CCHFORMNAME characters without a terminator. The zeroed array
      // is one character longer and so supplies the terminator that _tcslen depends on.
      TCHAR name[CCHFORMNAME + 1] = {};
      std::memcpy(name, dm.dmFormName, sizeof dm.dmFormName);
      (void)RegSetValueEx(key, TEXT("PaperName"), 0, REG_SZ, reinterpret_cast<const BYTE*>(name),
                          static_cast<DWORD>((_tcslen(name) + 1) * sizeof(TCHAR)));
    } else {
      (void)RegDeleteValue(key, TEXT("PaperName"));
    }
    WritePaperValue(key, TEXT("PaperWidth"), fields & DM_PAPERWIDTH, static_cast<WORD>(dm.dmPaperWidth));
    WritePaperValue(key, TEXT("PaperHeight"), fields & DM_PAPERLENGTH, static_cast<WORD>(dm.dmPaperLength));
  }
  if (fields & DM_ORIENTATION) StoreDword(key, TEXT("Orientation"), static_cast<WORD>(dm.dmOrientation));
  if (fields & DM_BITSPERPEL) StoreDword(key, TEXT("BitDepth"), dm.dmBitsPerPel);
  // dmYResolution and dmPrintQuality are not consulted: a resolution set in them without
  // XDMF_RESOLUTION is not stored.
  if (mask & XDMF_RESOLUTION) StoreDword(key, TEXT("Resolution"), priv.Resolution);
  if (mask & XDMF_MARGINLEFT) StoreDword(key, TEXT("MarginLeft"), SignExtended(priv.MarginLeft));
  if (mask & XDMF_MARGINTOP) StoreDword(key, TEXT("MarginTop"), SignExtended(priv.MarginTop));
  if (mask & XDMF_MARGINRIGHT) StoreDword(key, TEXT("MarginRight"), SignExtended(priv.MarginRight));
  if (mask & XDMF_MARGINBOTTOM) StoreDword(key, TEXT("MarginBottom"), SignExtended(priv.MarginBottom));
  if (mask & XDMF_SHOWDLG) StoreDword(key, TEXT("ShowDlg"), priv.ShowDlg);
  if (mask & XDMF_COMPRESSION) StoreDword(key, TEXT("Compression"), priv.Compression);
  if (mask & XDMF_DEFAULTFONT) StoreString(key, TEXT("DefaultFont"), priv.DefaultFont);
  if (mask & XDMF_PATHESCAPES) StoreDword(key, TEXT("PathEscapes"), priv.PathEscapes);
  if (mask & XDMF_AUTOEM) StoreDword(key, TEXT("AutoEm"), priv.AutoEm);
  if (mask & XDMF_RESDOWNSAMP) StoreDword(key, TEXT("ResDownSamp"), priv.ResDownSamp);
  if (mask & XDMF_JPEGQUALITY) StoreDword(key, TEXT("JpegQuality"), priv.JpegQuality);
  if (mask & XDMF_UNITS) StoreDword(key, TEXT("Units"), priv.Units);
  // An empty text is not written, so clearing PrinterEm in memory leaves the stored text in place.
  if (priv.PrinterEm[0]) StoreString(key, TEXT("PrinterEm"), priv.PrinterEm);
  if (mask & XDMF_PDFACTION) StoreDword(key, TEXT("PdfAction"), priv.PdfAction);
  if (mask & XDMF_EXEC) StoreString(key, TEXT("Exec"), priv.Exec);
}

// A result of 0 means the system is not Windows NT, on which WriteDevModeToRegistry and
// StoreDevMode return without doing anything.
int WindowsNtLevel() {
  int win9x = 0, nt = 0;
  GetOsVersion(&win9x, &nt, nullptr, nullptr);
  return nt;
}

// Opening instead of creating keeps the key from being added where the system has none. The record
// is written as one block with the driver's private data behind the public part: dmSize 220 and
// dmDriverExtra 100 make 320 bytes, all of which must be present at `devMode`.
void SetBinaryIfKeyExists(HKEY root, LPCTSTR path, LPCTSTR name, const DEVMODEW* devMode) {
  OwnedKey key;
  if (RegOpenKeyEx(root, path, 0, KEY_WRITE, key.put()) != ERROR_SUCCESS) return;
  (void)RegSetValueEx(key.get(), name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(devMode),
                      static_cast<DWORD>(devMode->dmSize + devMode->dmDriverExtra));
}

using GetStored = BOOL (*)(HANDLE, DEVMODE**, bool);

// The block is handed to MallocPtr before the result is tested, so one that came with a failed
// call is released too. Without a DEVMODE the XDM stays as it was.
void MergeStored(HANDLE printer, GetStored get, XDM& xdm) {
  DEVMODE* devMode = nullptr;
  const bool got = get(printer, &devMode, true);
  const MallocPtr<DEVMODE> owned(devMode);
  if (got && devMode) MergeDevMode(devMode, xdm);
}

}  // namespace

bool IsEmptyString(LPCTSTR text) { return !text || !*text; }

// Goes through a full DWORD read and keeps the low 16 bits: 0x00010064 gives 0x0064. `bit` must be
// nonzero here, because with 0 `found` would stay 0 and the value would be dropped.
void ReadSettingWord(HKEY key, LPCTSTR name, WORD* field, DWORD* mask, DWORD bit) {
  DWORD value = 0;
  DWORD found = 0;
  ReadSettingDword(key, name, &value, &found, bit);
  if (!found) return;
  *field = static_cast<WORD>(value);
  *mask |= bit;
}

// Field and mask change after a successful read and not before, so a default placed in the field
// by the caller survives a missing value.
void ReadSettingDword(HKEY key, LPCTSTR name, DWORD* field, DWORD* mask, DWORD bit) {
  BYTE data[4] = {};
  DWORD size = sizeof data;
  if (RegQueryValueEx(key, name, nullptr, nullptr, data, &size) != ERROR_SUCCESS) return;
  DWORD value = 0;
  // The buffer size has already limited `size` to 4, as longer data fails with ERROR_MORE_DATA.
  // Shorter data lands in a zeroed DWORD, so a single stored byte 0x4B reads as 75 on x86.
  std::memcpy(&value, data, size);
  *field = value;
  *mask |= bit;
}

// `size` counts the bytes of the 8-bit field, and the registry is asked for that many TCHARs. For
// a 32-byte field the UTF-16 build takes up to 64 bytes, which is 31 characters and the
// terminator. Larger data or another type leaves field and mask unchanged.
void ReadSettingString(HKEY key, LPCTSTR name, LPSTR field, int size, DWORD* mask, DWORD bit) {
  TCHAR text[kMaxStringValue] = {};
  DWORD type = 0, bytes = static_cast<DWORD>(size) * sizeof(TCHAR);
  if (size > kMaxStringValue ||
      RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(text), &bytes) != ERROR_SUCCESS ||
      type != REG_SZ) {
    return;
  }
  // A text that fills the field without its terminator does not fit it.
  size_t count = bytes / sizeof(TCHAR);
  if (count == 0 || std::find(text, text + count, TCHAR(0)) == text + count) return;
#ifdef UNICODE
  ConvertWideToAnsi(field, size, text, CP_ACP);
#else
  CopyStringBounded(field, size, text);
#endif
  *mask |= bit;
}

BOOL WriteSettingDword(HKEY key, LPCTSTR name, DWORD value) {
  return RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) == ERROR_SUCCESS;
}

BOOL WriteSettingString(HKEY key, LPCTSTR name, LPCSTR text) {
  // strnlen stops at the limit, so a text with no terminator in its first 260 bytes is refused
  // without reading further.
  size_t length = strnlen(text, kMaxStringValue);
  if (length >= kMaxStringValue) return FALSE;
  TCHAR value[kMaxStringValue];
#ifdef UNICODE
  ConvertAnsiToWide(value, kMaxStringValue, text, CP_ACP);
#else
  CopyStringBounded(value, kMaxStringValue, text);
#endif
  return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                       static_cast<DWORD>((_tcslen(value) + 1) * sizeof(TCHAR))) == ERROR_SUCCESS;
}

void ReadDevModeValues(HKEY root, LPCTSTR printer, int flags, XDM& xdm) {
  // The defaults come first, so the XDM is filled even on the early returns below. With
  // kDevModeValuesOnlyFound the fields keep their default contents but lose their bits, and an
  // early return then means that nothing was found.
  InitDefaultDevMode(printer, xdm);
  if (flags & kDevModeValuesOnlyFound) {
    xdm.dm.dmFields = 0;
    xdm.priv.XdmPrivateMask = 0;
  }
  if (IsEmptyString(printer)) return;
  TCHAR path[MAX_PATH + 32];
  if (GetPrinterKeyPath(printer, path) == 0) return;
  // The suffix takes 18 characters, which the 32 beyond MAX_PATH are there to hold.
  if (!(flags & kDevModeValuesFixed)) _tcscat(path, TEXT("\\PrinterDriverData"));
  // Reading needs nothing more than read access.
  OwnedKey key;
  if (RegOpenKeyEx(root, path, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return;
  ReadValues(key.get(), xdm);
}

void LoadDevModeValues(LPCTSTR hive, LPCTSTR printer, int flags, XDM& xdm) {
  HKEY root = HKEY_CURRENT_USER;
  // `root` borrows the handle that `opened` owns, so `opened` has to live until the last read
  // below.
  OwnedKey opened;
  if (!IsEmptyString(hive)) {
    if (RegOpenKeyEx(HKEY_USERS, hive, 0, KEY_READ, opened.put()) == ERROR_SUCCESS) {
      root = opened.get();
    } else {
      // After the box the load goes on with HKEY_CURRENT_USER; the caller gets no other sign that
      // the hive was not used.
      ShowInfoById(kStrProblemOccurred, {TEXT("HKCU is not valid, but cannot find a subkey in HKEY_USERS.")});
    }
  }
  if (flags & kDevModeValuesFixed) {
    ReadDevModeValues(root, printer, flags | kDevModeValuesOnlyFound, xdm);
  } else {
    ReadDevModeValues(root, printer, flags, xdm);
    // The fixed set is read into its own XDM without the default bits. With those bits set, the
    // merge would put plain defaults over the user's values.
    XDM fixed;
    ReadDevModeValues(root, printer, kDevModeValuesOnlyFound | kDevModeValuesFixed, fixed);
    MergeDevMode(&fixed.dm, xdm);
  }
}

void WriteDevModeValues(HKEY root, LPCTSTR printer, const XDM& xdm) {
  if (IsEmptyString(printer)) return;
  CBusyCursor busy;
  TCHAR path[MAX_PATH + 32];
  if (GetPrinterKeyPath(printer, path) == 0) return;
  _tcscat(path, TEXT("\\PrinterDriverData"));
  OwnedKey key;
  // Unlike SetBinaryIfKeyExists this creates the key, so the first save for a printer has
  // somewhere to go.
  if (RegCreateKeyEx(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, key.put(), nullptr) !=
      ERROR_SUCCESS) {
    return;
  }
  WriteValues(key.get(), xdm);
}

void SaveDevModeValues(LPCTSTR printer, const XDM& xdm) { WriteDevModeValues(HKEY_CURRENT_USER, printer, xdm); }

// Each merge lays its source over what `xdm` already holds, so the order of the calls is the order
// of priority and must not be changed.
void BuildMergedDevMode(HANDLE printerHandle, LPCTSTR hive, LPCTSTR printer, const DEVMODE* application, XDM& xdm) {
  InitDefaultDevMode(printer, xdm);
  int win9x = 0, nt = 0;
  GetOsVersion(&win9x, &nt, nullptr, nullptr);
  // On Windows 9x `nt` is 0 and neither branch runs, which leaves the defaults as the base.
  if (nt == 1) {
    MergeStored(printerHandle, &CPrinter::GetDfltDevMode, xdm);
  } else if (nt >= 2) {
    MergeStored(printerHandle, &CPrinter::GetGlobalDevMode, xdm);
    MergeStored(printerHandle, &CPrinter::GetUserDevMode, xdm);
  }
  XDM values;
  LoadDevModeValues(hive, printer, kDevModeValuesOnlyFound, values);
  MergeDevMode(&values.dm, xdm);
  if (application) MergeDevMode(application, xdm);
  // `values` can be reused because ReadDevModeValues starts again from the defaults and clears the
  // bits. The fixed values were in the first load already; this second merge restores those that
  // the application's DEVMODE replaced.
  LoadDevModeValues(hive, printer, kDevModeValuesOnlyFound | kDevModeValuesFixed, values);
  MergeDevMode(&values.dm, xdm);
}

void WriteDevModeToRegistry(LPCTSTR printer, const DEVMODEW* devMode, bool asDefault, bool perUser) {
  if (WindowsNtLevel() == 0 || IsEmptyString(printer) || !devMode) return;
  if (perUser) {
    // In these two keys the printer name is a value name, where backslashes are allowed, so a
    // "\\server\printer" name is used as it stands.
    SetBinaryIfKeyExists(HKEY_CURRENT_USER, TEXT("Printers\\DevModePerUser"), printer, devMode);
    SetBinaryIfKeyExists(HKEY_CURRENT_USER, TEXT("Printers\\DevModes2"), printer, devMode);
  }
  if (!asDefault) return;
  if (!IsUncPath(printer)) {
    // The printer name is one key name: it cannot lead elsewhere.
    if (_tcschr(printer, '\\')) return;
    TCHAR path[MAX_PATH + 80];
    // The longer of the two prefixes has 60 characters. With a name of up to 259 and the
    // terminator that makes 320, within the 340 of `path`.
    if (_tcslen(printer) >= MAX_PATH) return;
    wsprintf(path, TEXT("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Print\\Printers\\%s"), printer);
    SetBinaryIfKeyExists(HKEY_LOCAL_MACHINE, path, TEXT("Default DevMode"), devMode);
    wsprintf(path, TEXT("SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\%s"), printer);
    SetBinaryIfKeyExists(HKEY_LOCAL_MACHINE, path, TEXT("Default DevMode"), devMode);
    return;
  }
  TCHAR server[MAX_PATH];
  LPCTSTR name = nullptr;
  // The name becomes one key name in the path below, so a remaining backslash, which would lead to
  // a deeper key, is refused.
  if (!SplitUncName(printer, server, MAX_PATH, &name) || !*server || _tcschr(name, '\\')) return;
  CLanManServersKey servers(0);
  if (!servers.GetHandle()) return;
  TCHAR path[2 * MAX_PATH + 16];
  wsprintf(path, TEXT("%s\\Printers\\%s"), server, name);
  SetBinaryIfKeyExists(servers.GetHandle(), path, TEXT("Default DevMode"), devMode);
}

void StoreDevMode(LPCTSTR printer, const DEVMODEA* devMode, bool asDefault, bool perUser) {
  if (WindowsNtLevel() == 0) return;
  // The caller's record: converted only as far as its memory is readable.
  if (!devMode || IsBadReadPtr(devMode, sizeof(DEVMODEA))) return;
  // dmDriverExtra lies inside the record, so the fixed part is probed before it is read, and the
  // whole length is probed again once it is known.
  const size_t size = sizeof(DEVMODEA) + devMode->dmDriverExtra;
  if (IsBadReadPtr(devMode, size)) return;
  const MallocPtr<DEVMODEW> wide(DevModeAToW(devMode, size));
  if (!wide) return;
  WriteDevModeToRegistry(printer, wide.get(), asDefault, perUser);
}
