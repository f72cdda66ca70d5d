// The process-wide product information record.
//
// Every module keeps one record: the Windows generation it runs on, the
// product strings that messages, registry paths and shortcuts use, the
// module and resource-library handles, the DBCS and language facts, the
// dispatcher's pipe name, the installed-file names of the platform and the
// settings every part of the library consults (silent mode, compatibility).
//
// InitProductInfo (ProductStartup.h) fills the record once, on the module's loading thread,
// before any other thread of the module exists; afterwards every thread
// reads it without locks. Code reads it through `ProductInfo`, a const view,
// so that a late writer does not compile; only start-up code and tests write
// through MutableProductInfo(). String fields hold TCHARs: 8-bit text in the
// ANSI build, UTF-16 in the Unicode build; sizes count characters.
#pragma once

#include "platform/base/types.h"

struct ProductInfoRecord {
  HINSTANCE ModuleInstance;    // the module that called InitProductInfo
  HINSTANCE ResourceInstance;  // the resource library, or the module itself; null when neither
  int Win9xLevel;              // 0 on NT; 1 Windows 95, 2 Windows 98, 3 Me and later
  int NtLevel;                 // 0 on 9x; 1 NT 4.0 and earlier, 2 Windows 2000, 3 XP, 4 later
  WORD OsMajor;
  WORD OsMinor;
  TCHAR AppTitle[128];
  TCHAR AppTitleFull[128];
  TCHAR DriverName[128];
  TCHAR PrinterName[128];
  TCHAR PortName[128];
  TCHAR CompanyName[128];
  TCHAR Copyright[128];
  TCHAR UrlHome[128];
  TCHAR UrlHomeShort[128];  // UrlHome without a leading "http://"
  TCHAR UrlSupport[128];
  TCHAR DispatcherTitle[40];
  TCHAR HelpFile[128];  // empty: no help
  TCHAR DefaultFontFace[32];
  int DefaultPaperSize;  // a DMPAPER number, never 0
  int ProductCode;
  TCHAR ProductFolder[80];
  int DbcsSystem;  // GetSystemMetrics(SM_DBCSENABLED)
  int DbcsUiFont;  // on a DBCS system: the default GUI font is a DBCS font
  TCHAR SystemLanguageName[80];
  WORD SystemLanguageId;
  TCHAR PipeName[256];
  // "vqxr132.dll" from before any code of the module runs; null once the
  // library could not be loaded.
  LPCTSTR ResourceLibraryName;
  // The installed-file names of the platform (InstalledFileNames below).
  LPCTSTR Environment;
  LPCTSTR DriverFile;
  LPCTSTR ConfigFile;
  LPCTSTR ReaderLibrary;
  LPCTSTR MonitorLibrary;
  LPCTSTR HandlerLibrary;
  LPCTSTR DispatcherProgram;
  DWORD Compatibility;  // HKLM value OR HKCU value; bits hide features of the viewer
  DWORD Silent;         // HKLM value OR HKCU value; non-zero: message boxes answer by themselves
  TCHAR AppDir[260];
};

// The prefix of the product's temporary files; without its tilde it is the
// product tag of the dispatcher's object names.
constexpr LPCTSTR kTempFilePrefix = TEXT("~VQX");

// The record, read-only.
extern const ProductInfoRecord& ProductInfo;

// The record for the code that fills it (InitProductInfo) and for tests.
ProductInfoRecord& MutableProductInfo();

// Returns the record to its state before InitProductInfo: all zero, except
// ResourceLibraryName. For tests and for a module's unload.
void ResetProductInfo();

// The file names that the product installs on one platform family.
struct InstalledFileNames {
  LPCTSTR Environment;
  LPCTSTR DriverFile;
  LPCTSTR ConfigFile;
  LPCTSTR ReaderLibrary;
  LPCTSTR MonitorLibrary;
  LPCTSTR HandlerLibrary;
  LPCTSTR DispatcherProgram;
};
extern const InstalledFileNames kWin9xFileNames;
extern const InstalledFileNames kNtFileNames;

// Copies the installed-file names of the record's platform (Win9xLevel > 0:
// Windows 9x, else NT) into the record.
void SelectInstalledFileNames(ProductInfoRecord& record);

// The file names of the whole installation, null-terminated lists: the files
// installed on Windows 9x only, on the NT family only, and on both.
extern const LPCTSTR kWin9xInstallFiles[];
extern const LPCTSTR kNtInstallFiles[];
extern const LPCTSTR kCommonInstallFiles[];
