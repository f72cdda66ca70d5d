// The settings export file "vqx1.ini": the product's settings written in
// the private-profile syntax to the user's jobs folder, for an
// administrator to hand to other users and machines, whose installation
// upkeep imports it (CVqInstallation::ImportIniFile).
//
// Written: a comment header with the product and the date; an empty
// section "Settings"; in "Zezerorizazs" the product's printers (with their
// port when it is not the product's own); and in "Registry-NT" (on
// Windows 9x "Registry-9x") every string and DWORD value of the machine's
// product key and of the user's product key with its subkeys, each as
// ROOT\key path\value name = ""text"" or a signed decimal number.
//
// Not written: the values and subkeys that belong to one user or machine
// (folders, window place, job numbers, temporary files, the per-file import
// hashes...) and the Security page's passwords, which are secrets. A value
// or name with a line break or another control character, or a name with
// '=', is left out too: written as it stands it would add lines of its own
// to a file that is imported into other users' registries.
//
// User-interface thread (it reads the printer list and the registry).
#pragma once

#include "platform/base/types.h"

// The file's name in the jobs folder.
constexpr char kSettingsExportFile[] = "vqx1.ini";
// The Compatibility bit that switches the export off.
constexpr DWORD kNoSettingsExport = 0x10000000;

// Deletes the old file, then writes the new one (unless the export is
// switched off). 1 when every entry was written or the export is off; 0
// without a jobs folder, or when an entry could not be written (the others
// still are).
[[nodiscard]] int ExportSettingsToIni();
