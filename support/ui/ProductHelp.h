// The product's help file (ProductInfo.HelpFile, in the printer-driver
// folder), shown the way its kind asks: ".chm" through the HTML help engine
// (CHtmlHelp), ".hlp" through WinHelp (with its contents file when there
// is one), anything else, or a ".chm" the engine cannot show, through the
// shell's "open". The user-interface thread only.
#pragma once

#include "platform/base/types.h"

// Opens the help owned by `owner` (may be null). Nothing without a help
// file name or a driver folder; message kStrFileMissing with the help
// file's name when the file is not there.
void ShowHelp(HWND owner);

// Closes every HTML help window and unbinds the engine; for the module's
// exit path (and tests). ShowHelp binds it again when asked.
void CloseProductHelp();
