// The product installed in a machine as the set-up installs it, for programs
// that run the whole product (the demo, the benchmarks): its modules in the
// printer-driver folder, where the driver finds the dispatcher program and
// the dispatcher the viewer library, and the settings of a printer that
// saves straight to PDF.
#pragma once

#include <string>

#include "platform/base/types.h"

namespace vqxtest {

// Copies the dispatcher program (under its installed name "vqxdis1"), the
// viewer, reader and resource libraries, the marker library and the
// platform library they load from `builtFolder` (a host folder, where the
// build puts them) into the printer-driver folder of the current machine
// (GetDriverPath), which is made. The dispatcher started from there loads
// every library from that one folder. False, with the reason on standard error, when a file cannot be
// copied. ProductInfo's file names must be chosen (SelectInstalledFileNames).
bool InstallProductModules(const std::string& builtFolder);

// The user's settings of `printer` that send every job straight to PDF (the
// output action "save") into `machinePdfPath` (a machine path). The action
// is the printer's own setting, which no document's settings override: a
// program that prints with the driver's defaults brings the action "view"
// with them.
bool ChooseDirectSave(LPCSTR printer, LPCSTR machinePdfPath);

// Polls (every 20 ms, at most `timeout` ms) until the file at `hostPath` is
// a whole PDF file: the viewer writes its end-of-file marker last.
bool WaitForWholePdf(const std::string& hostPath, DWORD timeout);

// Ends the session's dispatcher as a user does: runs the installed program
// with "/kill" and waits for that program's end (it waits for the
// dispatcher to let go of the session). False when it could not be run.
bool StopInstalledDispatcher();

// The host folder of the running program.
std::string ProgramFolder();

}  // namespace vqxtest
