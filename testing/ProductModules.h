// The product's modules installed into the machine's printer-driver folder,
// as the set-up installs them, for programs that run the whole product: the
// driver finds the dispatcher program there, and the dispatcher the viewer
// library.
#pragma once

#include <string>

namespace vqxtest {

// Copies the dispatcher program (under its installed name "vqxdis1"), the
// viewer, reader and resource libraries and the platform library they load
// from `builtFolder` (a host folder, where the build puts them) into the
// printer-driver folder of the current machine (GetDriverPath), which is
// made. The dispatcher started from there loads every library from that one
// folder. False, with the reason on standard error, when a file cannot be
// copied. ProductInfo's file names must be chosen (SelectInstalledFileNames).
bool InstallProductModules(const std::string& builtFolder);

// Ends the session's dispatcher as a user does: runs the installed program
// with "/kill" and waits for that program's end (it waits for the
// dispatcher to let go of the session). False when it could not be run.
bool StopInstalledDispatcher();

// The host folder of the running program.
std::string ProgramFolder();

}  // namespace vqxtest
