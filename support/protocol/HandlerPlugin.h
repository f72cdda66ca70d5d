// The handler plug-in interface: how the dispatcher (and the driver
// interface) talk to a handler library such as the viewer library.
//
// A handler library is loaded by name at run time and called through the
// entry points declared below, exported by name with C linkage. Callers
// bind them as decltype(&CreateHandlerA) and so on, and a library defines
// them against these same declarations, so that neither side can disagree
// with the other on a signature. A library need not export every one: the
// caller applies its own defaults for a missing entry point.
//
// Handles. A creation call returns an opaque handle (HHANDLER), or null; the
// library owns the object behind it until DeleteHandler. Every other call
// receives it.
//
// Job record. Each job call receives a VqJob (804 bytes, fixed layout,
// 8-bit strings in the ANSI code page, each NUL-terminated within its
// field) that the caller builds afresh for the call and frees after it. The
// handler may change ShowDlg and HandlerData; the caller keeps both for the
// job's next call. Results travel through the two int pointers, which the
// caller presets before the call (see the dispatcher's job queue for its
// presets): `result` is HANDLER_BUSY, HANDLER_DONE or (end calls only)
// HANDLER_NEWHANDLER; `deleteHandler` non-zero asks the caller to delete the
// handler right after the call.
//
// Callback. Creation and OnDispatcherStartup receive the caller's
// HandlerCallbackProc, through which a library asks the caller for
// services by code (kHandlerCallback...). Its parameter and result are
// pointer-sized, since a handle travels in them.
//
// Threads: every entry point runs on the caller's user-interface thread; a
// call may pump messages (a modal window), through which the caller may
// re-enter the library with further calls.
#pragma once

#include <cstddef>

#include "platform/base/types.h"
#include "platform/kernel/threads.h"

// The handler object of a handler library; callers never look inside.
VQX_DECLARE_HANDLE(HHANDLER);

// Handler modes, given at creation.
constexpr int HANDLER_MODE_VIEWER = 0;      // the dispatcher's handler of print jobs
constexpr int HANDLER_MODE_PROPERTIES = 1;  // HandlerPropertiesA
constexpr int HANDLER_MODE_DEVICE = 2;      // the printer's device property sheet
constexpr int HANDLER_MODE_DOCUMENT = 3;    // the printer's document property sheet

// Output actions: VqJob::ShowDlg AND SHOWDLG_ACTION_MASK (0 acts as 1; 5 to
// 7 have no action of their own).
constexpr DWORD SHOWDLG_ACTION_MASK = 7;
constexpr DWORD SHOWDLG_VIEW = 1;  // show the job in the handler window
constexpr DWORD SHOWDLG_OPEN = 2;  // convert and open the PDF
constexpr DWORD SHOWDLG_MAIL = 3;  // convert and mail the PDF
constexpr DWORD SHOWDLG_SAVE = 4;  // convert only

// Results of the job calls.
constexpr int HANDLER_BUSY = 0;        // cannot take the job now; the caller retries later
constexpr int HANDLER_DONE = 1;        // done
constexpr int HANDLER_NEWHANDLER = 2;  // end calls only: give the job to a new handler

// Callback codes.
// Returns the address of the caller's CreateJobCleanupProc.
constexpr DWORD kHandlerCallbackCleanupFactory = 202;
// Asks the caller to delete the handler whose handle is the parameter
// (later, from its message loop); returns 0. Any thread.
constexpr DWORD kHandlerCallbackDeleteHandler = 204;

// The caller's services: the code and its parameter; 0 for an unknown code.
typedef ULONG_PTR(WINAPI* HandlerCallbackProc)(DWORD code, ULONG_PTR parameter);

// The factory of callback code 202: starts a thread that waits until print
// job `jobId` of `printer` has printed and then removes the temporary fonts
// of each of the `count` font lists (TempFontList blocks; the thread takes
// them over). Returns the started thread (the caller does not own it) or
// null, in which case the lists stay the library's.
typedef void*(WINAPI* CreateJobCleanupProc)(LPCSTR printer, DWORD jobId, const HGLOBAL* fontLists, int count);

#pragma pack(push, 1)
struct VqJob {
  static constexpr DWORD kVersion = 1;
  static constexpr int kDocNameSize = 256;
  static constexpr int kNameSize = 260;

  DWORD Version;      // kVersion
  DWORD JobId;        // the spooler's job id, or the sender's own number
  WORD JobType;       // carried through unchanged
  WORD ProductCode;   // carried through unchanged
  DWORD ShowDlg;      // in and out: low three bits the output action
  DWORD ReadWrite;    // non-zero: the spool file may be opened for writing
  DWORD DeleteFile;   // non-zero: the handler deletes the spool file after use
  DWORD HandlerData;  // in and out: the handler's own value for this job
  char DocName[kDocNameSize];
  char PrinterName[kNameSize];
  char FileName[kNameSize];  // the spool file; empty before the job has ended
};
#pragma pack(pop)

static_assert(sizeof(VqJob) == 804, "the record's size is part of the interface");
static_assert(offsetof(VqJob, ShowDlg) == 12 && offsetof(VqJob, HandlerData) == 24);
static_assert(offsetof(VqJob, DocName) == 28 && offsetof(VqJob, PrinterName) == 284 &&
              offsetof(VqJob, FileName) == 544);

#define HANDLER_EXPORT extern "C" __attribute__((visibility("default")))

// --- Entry points -----------------------------------------------------------

// A handler for `printer` in `mode`, or null. `pageCount`, when given, is
// cleared. `pages` is unused here (the dispatcher passes null).
HANDLER_EXPORT HHANDLER WINAPI CreateHandlerA(LPCSTR printer, HandlerCallbackProc callback, int mode, void* pages,
                                              int* pageCount);
// The same for a UTF-16 printer name. With `pages` (an array of the
// platform's UTF-16 property-page descriptions with room for eight), the
// handler's pages are copied into it and their number stored in *pageCount.
HANDLER_EXPORT HHANDLER WINAPI CreateHandlerW(LPCWSTR printer, HandlerCallbackProc callback, int mode, void* pages,
                                              int* pageCount);
// Destroys the handler; null is ignored.
HANDLER_EXPORT void WINAPI DeleteHandler(HHANDLER handler);
// Non-zero while the handler is busy with jobs (its window is open, or it
// holds jobs it has still to finish).
HANDLER_EXPORT int WINAPI IsHandlerActive(HHANDLER handler);
// A job has started, ended, or been aborted.
HANDLER_EXPORT void WINAPI OnStartDocA(HHANDLER handler, VqJob* job, int* result, int* deleteHandler);
HANDLER_EXPORT void WINAPI OnEndDocA(HHANDLER handler, VqJob* job, int* result, int* deleteHandler);
HANDLER_EXPORT void WINAPI OnAbortDocA(HHANDLER handler, VqJob* job, int* result, int* deleteHandler);
// Called once when a dispatcher process starts, with what it is about to
// do; 0 forbids the dispatcher to run.
HANDLER_EXPORT int WINAPI OnDispatcherStartup(HandlerCallbackProc callback, int machineHousekeeping,
                                              int userHousekeeping, int isDispatcher);
// Called once before the library is freed.
HANDLER_EXPORT void WINAPI PreUnload();
// Runs the handler window modally as the printer's settings dialog over
// `parent`; the button id that ended it.
HANDLER_EXPORT int WINAPI HandlerPropertiesA(HWND parent, LPCSTR printer);
