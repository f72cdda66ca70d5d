// Starting programs and waiting for them, and waiting for objects with a
// progress window, while the calling thread's messages are dispatched.
//
// Command lines: the program is the first argument exactly as written (no
// application name is passed): a path with spaces must be quoted, and a
// name, path or other outside text goes into a command line only quoted,
// never spliced in bare. Programs are started directly, never through a
// shell.
//
// The forms that take a window class, caption, text and button text make a
// progress window (CProgressWnd, with the product's module and resource
// instances) for the wait: the text is shown as it is (never a format), the
// Cancel button (the button text, or the library's) ends the wait with 0.
// When the window cannot be made they wait without it, dispatching all of
// the thread's pending messages (a WM_QUIT still ends the wait); the form
// taking an IProgressWindow waits with the window it is given.
//
// Start failures are reported through the error reporter ("CreateProcess",
// or "could not allocate buffer for CreateProcess") unless the caller asks
// for quiet. The waits run on the calling thread and dispatch its messages.
#pragma once

#include "platform/base/types.h"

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
// Starts as RunProcess does (failures always reported), then waits for the
// program with WaitWithProgress: its result.
[[nodiscard]] bool RunProcessWithProgress(LPCTSTR commandLine, int showCommand, int attempts, DWORD timeout,
                                          LPCTSTR windowClass, LPCTSTR caption, LPCTSTR text, LPCTSTR buttonText);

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
[[nodiscard]] int WaitWithProgress(const HANDLE* handles, int count, BOOL waitAll, DWORD timeout, LPCTSTR windowClass,
                                   LPCTSTR caption, LPCTSTR text, LPCTSTR buttonText);
