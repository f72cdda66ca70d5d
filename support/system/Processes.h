// Starting programs and waiting for them, and waiting for objects with a
// progress window, while the calling thread's messages are dispatched.
//
// Command lines: the program is the first argument exactly as written (no
// application name is passed): a path with spaces must be quoted, and a
// name, path or other outside text goes into a command line only quoted,
// never spliced in bare. Programs are started directly, never through a
// shell.
//
// The wait taking an IProgressWindow waits with the window it is given;
// the forms that make a progress window of their own are in
// ProgressWaits.h.
//
// Start failures are reported through the error reporter ("CreateProcess",
// or "could not allocate buffer for CreateProcess") unless the caller asks
// for quiet. The waits run on the calling thread and dispatch its messages.
#pragma once

#include "platform/base/types.h"
#include "platform/kernel/processes.h"

class IProgressWindow;

// The pause between two attempts to start a program, in milliseconds.
constexpr DWORD kRunProcessRetryDelay = 3000;
// How often a shown progress window's bar moves during a timed wait.
constexpr DWORD kProgressStep = 1000;

// Starts `commandLine` (its first window shown with `showCommand`, an SW_
// value), trying `attempts` times (at least once) kRunProcessRetryDelay
// apart; with `wait`, waits until the program ends, dispatching the
// thread's messages, or until a WM_QUIT comes (which stays posted). True
// when it started.
[[nodiscard]] bool RunProcess(LPCTSTR commandLine, int showCommand, int attempts, bool wait, bool quiet);
// Starts the program as RunProcess does, without waiting: true with both
// handles in *started, which the caller closes.
[[nodiscard]] bool StartProgram(LPCTSTR commandLine, int showCommand, int attempts, bool quiet,
                                PROCESS_INFORMATION* started);

// Waits until one of `count` handles (all of them with `waitAll`) is
// signalled, or `timeout` milliseconds (INFINITE: no limit) pass: 1 when
// the wait was satisfied (at once, for a count of 0 or less, or when it is
// satisfied already, without showing the window), 0 on time-out, cancel, a
// WM_QUIT (which stays posted) or failure. An abandoned mutex counts as
// signalled, and is then owned. Waiting for all takes each object as it
// comes (a mutex is then owned while the others are awaited); a wait that
// ends with 0 releases the mutexes it took. At most MAXIMUM_WAIT_OBJECTS - 1
// handles (more: 0, ERROR_INVALID_PARAMETER).
//
// With a window: shown for the wait and hidden after it, its messages
// dispatched (and not the thread's others), its bar set to the elapsed
// part of a finite time-out at least every kProgressStep milliseconds.
[[nodiscard]] int WaitWithProgress(const HANDLE* handles, int count, BOOL waitAll, DWORD timeout,
                                   IProgressWindow* window);
