// Reading the version resource of a file or module: its product name,
// product version text, company name and version numbers.
//
// Nothing is reported: a file without a version resource (or without its
// translation table) leaves every out empty or 0. Any thread.
#pragma once

#include "platform/base/types.h"

// The size of each text out, terminator included; longer texts are cut.
constexpr int kVersionTextSize = MAX_PATH;

// The fields of the version resource of `path`; every out may be null and
// is cleared first. The texts ("ProductName", "ProductVersion",
// "CompanyName") come from the string table of the resource's first
// translation, each only when present and not empty. The numbers come from
// the fixed part: major and minor are the high and low words of the product
// version, `fileVersion` the high 32 bits of the file version, `combined`
// major * 256 + the low byte of minor (16 bits). Without a translation
// table nothing is read, numbers neither.
void GetFileVersionFields(LPCTSTR path, LPTSTR productName, LPTSTR productVersion, WORD* major, WORD* minor,
                          LPTSTR companyName, DWORD* fileVersion, WORD* combined);
// GetFileVersionFields of the file of a loaded module (null: the program).
void GetModuleVersionInfo(HMODULE module, LPTSTR productName, LPTSTR productVersion, WORD* major, WORD* minor);

// The product version of the installed dispatcher program
// (ProductInfo.DispatcherProgram in the printer-driver folder): major << 16
// | minor; 0 when it has none.
DWORD GetDispatcherVersion();
