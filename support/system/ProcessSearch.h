// A search for a running process by the base name of its program file.
#pragma once

#include "platform/base/types.h"

// True when a running process's program file, without folder and
// extension, matches `pattern` ("?" and "*", without regard to case); the
// first match's full path goes into `out` (`size` units, cut to fit). The
// process list comes from the tool-help functions of kernel32 on Windows 9x
// and from "psapi.dll" on NT, looked up at run time: false when an entry is
// missing. Processes that cannot be opened are skipped.
[[nodiscard]] bool FindProcessByModuleName(LPCTSTR pattern, LPTSTR out, int size);
