// Finding and changing INI files for the profile functions and for the
// records of file operations at restart (wininit.ini).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/base/types.h"
#include "platform/registry/internal/ini_file.h"

namespace platform::registry {

// The Windows path of an INI file named as the profile functions take it: a
// name without a folder is in the Windows folder, an empty name is win.ini.
std::u16string IniWindowsPath(std::u16string_view fileName);
// Its host path; returns a Win32 error code.
[[nodiscard]] LONG IniHostPath(std::u16string_view fileName, std::string* hostPath);

// Loads the file, lets `edit` change it and, when it reports a change, saves
// it; all under the machine's lock for INI writers, so that edits of several
// processes follow each other. Returns TRUE, or FALSE with the last error
// set.
[[nodiscard]] BOOL EditIniFile(std::u16string_view fileName, const std::function<bool(IniFile& file)>& edit);

}  // namespace platform::registry
