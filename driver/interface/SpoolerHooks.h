// The spooler-side library's hooks (module vqxuser1), called by the spooler
// for every job of a printer whose printer data "SPLUserModePrinterDriver"
// names the library: StartDoc, WritePrinter (any number, any sizes),
// StartPage/EndPage, EndDoc or Abort, then Close. Their types are the
// spooler's (platform/spooler/winsplp.h).
#pragma once

#include "platform/base/types.h"

extern "C" {
HANDLE DrvSplStartDoc(HANDLE printer, DWORD jobId);
BOOL DrvSplWritePrinter(HANDLE driver, LPVOID buffer, DWORD count, LPDWORD written);
BOOL DrvSplStartPage(HANDLE driver);
BOOL DrvSplEndPage(HANDLE driver);
BOOL DrvSplEndDoc(HANDLE driver);
BOOL DrvSplAbort(HANDLE driver);
BOOL DrvSplClose(HANDLE driver);
}
