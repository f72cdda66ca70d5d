// ShellExecute: opening a file or an address with the program the machine
// registers for it.
//
// This machine has no desktop programs to open documents with, so an
// accepted request is recorded (verb, file, parameters, folder, show
// command) and answered as done; tests read the log back. What is accepted
// is what Windows would open: with the verb "open" (or no verb), an
// existing file or folder of the machine, or an "http:", "https:" or
// "mailto:" address. Nothing is ever run through a command interpreter.
//
// The result is an HINSTANCE whose value is above 32 on success; otherwise
// it is the error: ERROR_FILE_NOT_FOUND (2) for a file that does not exist
// (or a null or empty one), SE_ERR_NOASSOC (31) for any other verb or
// address. Any thread.
#pragma once

#include <string>
#include <vector>

#include "platform/base/types.h"

#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_NOASSOC 31

HINSTANCE ShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR folder, INT show);
HINSTANCE ShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR folder, INT show);
inline HINSTANCE ShellExecute(HWND o, LPCSTR v, LPCSTR f, LPCSTR p, LPCSTR d, INT s) {
  return ShellExecuteA(o, v, f, p, d, s);
}
inline HINSTANCE ShellExecute(HWND o, LPCWSTR v, LPCWSTR f, LPCWSTR p, LPCWSTR d, INT s) {
  return ShellExecuteW(o, v, f, p, d, s);
}

namespace platform {

struct ShellExecuteRecord {
  HWND owner;
  std::string verb;  // UTF-8, empty for none
  std::string file;
  std::string parameters;
  std::string folder;
  INT show;
};

// The accepted requests since the log was last cleared (also by a change of
// machine), oldest first.
std::vector<ShellExecuteRecord> ShellExecuteLog();
void ClearShellExecuteLog();

}  // namespace platform
