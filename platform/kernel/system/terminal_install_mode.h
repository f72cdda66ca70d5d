// The install mode of a Terminal Server: kernel32's CtxGetIniMapping and
// CtxSetIniMapping (NT 4.0, Terminal Server edition) and
// TermsrvAppInstallMode and SetTermsrvAppInstallMode (Windows 2000 on).
//
// Which of them a Windows version has is decided by the kernel32 system
// module (system_modules.h), through which programs look them up. The mode
// is kept by the process, starts in execute mode and starts again when the
// machine root or profile changes. Thread-safe.
#pragma once

#include "platform/base/types.h"

// TRUE while the server maps INI files per user, that is in execute mode.
BOOL CtxGetIniMapping();
// Turns the per-user mapping on (execute mode) or off (install mode).
BOOL CtxSetIniMapping(BOOL on);
// TRUE in install mode.
BOOL TermsrvAppInstallMode();
// Install mode on or off; TRUE.
BOOL SetTermsrvAppInstallMode(BOOL on);
