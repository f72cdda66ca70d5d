// The waits, program runs and file copies that make a progress window
// (CProgressWnd, with the product's module and resource instances) of
// their own; the work itself is done by the forms of Processes.h and
// FileOperations.h, which reach a window only through IProgressWindow.
//
// The text is shown as it is (never a format), the Cancel button (the
// button text, or the library's) ends the wait with 0. When the window
// cannot be made they wait without it, dispatching all of the thread's
// pending messages (a WM_QUIT still ends the wait). They run on the
// calling thread and dispatch its messages.
#pragma once

#include "platform/base/types.h"

// WaitWithProgress (Processes.h) with a window of class `windowClass`,
// made hidden and shown only when the wait has to wait.
[[nodiscard]] int WaitWithProgress(const HANDLE* handles, int count, BOOL waitAll, DWORD timeout, LPCTSTR windowClass,
                                   LPCTSTR caption, LPCTSTR text, LPCTSTR buttonText);

// Starts as RunProcess does (failures always reported), then waits for the
// program with WaitWithProgress: its result.
[[nodiscard]] bool RunProcessWithProgress(LPCTSTR commandLine, int showCommand, int attempts, DWORD timeout,
                                          LPCTSTR windowClass, LPCTSTR caption, LPCTSTR text, LPCTSTR buttonText);

// Copies source over destination, with message kStrFileCopyFailed (source,
// destination) on failure. Without a window class it is one CopyFile. With
// one, the copy goes through File::CopyFromHandle into a temporary file beside
// the destination, which then replaces it, so that a copy cancelled or failed
// midway leaves the destination as it was. The progress window (of class
// `windowClass`, captioned with the product's full title) shows string
// `textId` with ^1 = the destination's file name, and its Cancel button
// stops the copy (false, without a message).
[[nodiscard]] bool CopyFileWithProgress(LPCTSTR source, LPCTSTR destination, LPCTSTR windowClass, UINT textId);
