// Help: WinHelp, and the constants of the HTML help engine's entry point.
//
// This machine has no help viewer: a WinHelp request is recorded (owner,
// file, command, data) and accepted, so that tests read back which file was
// opened how. The HTML help engine is not part of the platform; a program
// binds it at run time from "hhctrl.ocx" (entry point ordinal 14,
// HtmlHelpA), which a machine has only when a test installs one. Any thread.
#pragma once

#include <string>
#include <vector>

#include "platform/base/types.h"

#define HELP_CONTEXT 0x0001
#define HELP_QUIT 0x0002
#define HELP_CONTENTS 0x0003
#define HELP_FINDER 0x000B

#define HH_DISPLAY_TOPIC 0x0000
#define HH_DISPLAY_TOC 0x0001
#define HH_CLOSE_ALL 0x0012
// The HTML help engine's entry point, bound by ordinal.
constexpr WORD kHtmlHelpAOrdinal = 14;
typedef HWND (*HtmlHelpAFunction)(HWND caller, LPCSTR file, UINT command, DWORD_PTR data);

// TRUE; FALSE with ERROR_INVALID_PARAMETER for a null file with a command
// other than HELP_QUIT.
BOOL WinHelpA(HWND owner, LPCSTR file, UINT command, ULONG_PTR data);
BOOL WinHelpW(HWND owner, LPCWSTR file, UINT command, ULONG_PTR data);
inline BOOL WinHelp(HWND o, LPCSTR f, UINT c, ULONG_PTR d) { return WinHelpA(o, f, c, d); }
inline BOOL WinHelp(HWND o, LPCWSTR f, UINT c, ULONG_PTR d) { return WinHelpW(o, f, c, d); }

namespace platform {

struct HelpRequestRecord {
  HWND owner;
  std::string file;  // UTF-8; empty for none
  UINT command;
  ULONG_PTR data;
};

// The WinHelp requests since the log was last cleared (also by a change of
// machine), oldest first.
std::vector<HelpRequestRecord> HelpRequestLog();
void ClearHelpRequestLog();

}  // namespace platform
