// Processes: CreateProcess, OpenProcess, TerminateProcess, GetExitCodeProcess
// and process ids. Process handles are waited for with the functions of
// waits.h; the end of a process signals them.
//
// CreateProcess starts a program with posix_spawn, never through a shell:
// the command line is taken apart by the rules of command_line.h and handed
// to the program as its arguments, the first being the program as the
// command line names it. The program is the application name when one is
// given, else the first argument of the command line, taken as it stands: an
// unquoted path with spaces is not tried piece by piece, so a program path
// with spaces must be quoted. A name without an extension gets ".exe". The
// Windows path maps to the host through the machine root (paths.h), and a
// program "x.exe" is the host file "x" (the build's programs have no
// extension) or else "x.exe". A name without a folder is looked for in the
// folder of this program, the current directory, the system folder and the
// Windows folder, in that order. Missing program: ERROR_FILE_NOT_FOUND or
// ERROR_PATH_NOT_FOUND; a file that is not executable: ERROR_BAD_EXE_FORMAT;
// a folder: ERROR_ACCESS_DENIED.
//
// What else CreateProcess takes: the current directory (a Windows path) of
// the new process; an environment block (ANSI, or UTF-16 with
// CREATE_UNICODE_ENVIRONMENT), else this process's environment, which names
// this machine root. Security attributes, handle inheritance, the console
// and priority-class flags and STARTUPINFO (its show command included: no
// window is shown here) are accepted and have no effect; CREATE_SUSPENDED
// gives ERROR_NOT_SUPPORTED, other flags ERROR_INVALID_PARAMETER. The new
// process's standard input and output are this process's. The handle to its
// "first thread" is signalled when the process ends; its id is the process's.
//
// Exit codes: a process that exits gives its exit status (0 to 255 on
// Linux). A process ended by TerminateProcess gives the code passed to it
// when this process ended it; one killed by a signal otherwise gives
// 0xC0000005 for SIGSEGV and SIGBUS, 0xC000001D for SIGILL, 0xC0000094 for
// SIGFPE, 3 for SIGABRT (as abort gives on Windows), 1 for any other. A
// process this one did not start tells its exit code only while it runs
// (STILL_ACTIVE): afterwards GetExitCodeProcess fails with
// ERROR_NOT_SUPPORTED, since Linux tells it to the parent alone.
//
// Access rights are accepted and not checked, except that OpenProcess of a
// process of another user fails with ERROR_ACCESS_DENIED unless this process
// runs as root. All functions may be called from any thread.
#pragma once

#include "platform/base/types.h"
#include "platform/kernel/handles.h"

#define DEBUG_PROCESS 0x00000001
#define DEBUG_ONLY_THIS_PROCESS 0x00000002
#define DETACHED_PROCESS 0x00000008
#define CREATE_NEW_CONSOLE 0x00000010
#define NORMAL_PRIORITY_CLASS 0x00000020
#define IDLE_PRIORITY_CLASS 0x00000040
#define HIGH_PRIORITY_CLASS 0x00000080
#define REALTIME_PRIORITY_CLASS 0x00000100
#define CREATE_NEW_PROCESS_GROUP 0x00000200
#define CREATE_UNICODE_ENVIRONMENT 0x00000400
#define CREATE_DEFAULT_ERROR_MODE 0x04000000
#define CREATE_NO_WINDOW 0x08000000
#define BELOW_NORMAL_PRIORITY_CLASS 0x00004000
#define ABOVE_NORMAL_PRIORITY_CLASS 0x00008000

#define STARTF_USESHOWWINDOW 0x00000001
#define STARTF_USESIZE 0x00000002
#define STARTF_USEPOSITION 0x00000004
#define STARTF_USESTDHANDLES 0x00000100

#define PROCESS_TERMINATE 0x0001
#define PROCESS_VM_READ 0x0010
#define PROCESS_QUERY_INFORMATION 0x0400
#define PROCESS_QUERY_LIMITED_INFORMATION 0x1000
#define PROCESS_ALL_ACCESS 0x001F0FFF

// The natural layout with this platform's pointers (104 bytes with 64-bit
// pointers, 68 with 32-bit ones); `cb` holds sizeof.
struct STARTUPINFOA {
  DWORD cb;
  LPSTR lpReserved;
  LPSTR lpDesktop;
  LPSTR lpTitle;
  DWORD dwX, dwY, dwXSize, dwYSize, dwXCountChars, dwYCountChars, dwFillAttribute, dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  LPBYTE lpReserved2;
  HANDLE hStdInput, hStdOutput, hStdError;
};
struct STARTUPINFOW {
  DWORD cb;
  LPWSTR lpReserved;
  LPWSTR lpDesktop;
  LPWSTR lpTitle;
  DWORD dwX, dwY, dwXSize, dwYSize, dwXCountChars, dwYCountChars, dwFillAttribute, dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  LPBYTE lpReserved2;
  HANDLE hStdInput, hStdOutput, hStdError;
};
typedef STARTUPINFOA* LPSTARTUPINFOA;
typedef STARTUPINFOW* LPSTARTUPINFOW;
#ifdef UNICODE
typedef STARTUPINFOW STARTUPINFO;
#else
typedef STARTUPINFOA STARTUPINFO;
#endif

static_assert(sizeof(void*) != 8 || (sizeof(STARTUPINFOA) == 104 && sizeof(STARTUPINFOW) == 104), "natural layout");

struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
};
typedef PROCESS_INFORMATION* LPPROCESS_INFORMATION;

// `commandLine` may be changed as on Windows (it is not here); with no
// application name it must not be null. Fills `information` with two handles
// the caller closes.
BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                    LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    LPVOID environment, LPCSTR currentDirectory, LPSTARTUPINFOA startupInfo,
                    LPPROCESS_INFORMATION information);
BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                    LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    LPVOID environment, LPCWSTR currentDirectory, LPSTARTUPINFOW startupInfo,
                    LPPROCESS_INFORMATION information);
inline BOOL CreateProcess(LPCSTR a, LPSTR c, LPSECURITY_ATTRIBUTES pa, LPSECURITY_ATTRIBUTES ta, BOOL i, DWORD f,
                          LPVOID e, LPCSTR d, LPSTARTUPINFOA s, LPPROCESS_INFORMATION p) {
  return CreateProcessA(a, c, pa, ta, i, f, e, d, s, p);
}
inline BOOL CreateProcess(LPCWSTR a, LPWSTR c, LPSECURITY_ATTRIBUTES pa, LPSECURITY_ATTRIBUTES ta, BOOL i, DWORD f,
                          LPVOID e, LPCWSTR d, LPSTARTUPINFOW s, LPPROCESS_INFORMATION p) {
  return CreateProcessW(a, c, pa, ta, i, f, e, d, s, p);
}

// A handle to the process `processId`; ERROR_INVALID_PARAMETER when there is
// none.
HANDLE OpenProcess(DWORD access, BOOL inherit, DWORD processId);
// Kills the process (SIGKILL); it ends with `exitCode` as its exit code.
// Terminating GetCurrentProcess() ends this process.
BOOL TerminateProcess(HANDLE process, UINT exitCode);
// STILL_ACTIVE while the process runs.
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
// 0 on failure.
DWORD GetProcessId(HANDLE process);
