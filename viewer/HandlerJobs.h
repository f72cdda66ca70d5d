// What a viewer handler does with a finished print job: by the job's output
// action it shows the job in the handler's window, or converts the jobs
// collected so far into one PDF file and opens, mails or only saves it.
//
// User-interface thread only. The calls may run the handler's window
// modally, and calls for further jobs come back in through its message
// loop: nothing here keeps state across the modal call.
#pragma once

#include "platform/base/types.h"
#include "support/protocol/HandlerPlugin.h"

class CPdfPropSheet;

// The job's end (OnEndDocA): writes the result (HANDLER_BUSY or
// HANDLER_DONE) and the delete flag (1: the caller deletes the handler now).
//
// - While the window initialises: HANDLER_BUSY, flag 0, the job untouched.
// - Actions 0 and 1: the spool file joins the handler's document; without a
//   window the window then runs until it is closed.
// - Actions 2 to 4: the job is collected. While the printer's CollectJobs
//   (its per-printer setting) is 2 or more it is counted down and the
//   handler waits for more; otherwise every collected job is converted into
//   one PDF file (the user's OutputFile, else OutputFilePerm, else the
//   default path of the first job's document name), OutputFile is deleted,
//   CollectJobs reset to 0 where it exists, and the PDF is opened (2) or
//   mailed (3).
// - Actions 5 to 7: the spool file is deleted when the job says so.
// A job's delete flag deletes a spool file only (SpoolFileDeletion.h): any
// other file it names stays.
//
// The spool file named by the job comes from another process: a path that
// is not a job file (IsJobFilePath) is neither read nor deleted; the job is
// refused with an error message and counts as done. While the window exists
// the flag is always 0, and a handler that still holds collected jobs when
// its window closes stays (flag 0) until they are converted.
void EndDocInSheet(CPdfPropSheet& sheet, const VqJob& job, int* result, int* deleteHandler);

// Collected jobs, or 1 while the handler's window exists (IsHandlerActive).
int SheetActivity(CPdfPropSheet& sheet);
