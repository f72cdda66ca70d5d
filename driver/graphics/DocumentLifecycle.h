// Documents and pages of the printer graphics driver: a document becomes
// one job file (magic "QUIL", version record, OpStartDoc, the pages, and at
// the end OpEndDoc, OpEndData, the table of contents and the trailer),
// whose name the dispatcher gives and which it is handed when complete.
//
// Outcomes of a document (EndDocWorker):
// - complete with pages: the file stays and the dispatcher gets the end
//   record (if that cannot be delivered the job is aborted there and the
//   file stays for the dispatcher's recovery of leftover jobs);
// - complete without pages: the file is deleted, the job aborted;
// - failed (a write failed, a hook failed, or the document was aborted):
//   the failure marker kFailedWritingMarker is appended to what reached the
//   file, so that a file that outlives its deletion never reads as a
//   complete job, then the file is deleted and the job aborted.
// The spooler's own copy of the job is cancelled at the end of every
// document that had a job id (DrvEndDoc).
//
// Drawing coordinates have their origin at the top-left corner of the
// printable area. Called on the engine's thread of the device.
#pragma once

#include "driver/graphics/DriverPdev.h"

// Starts a document: announces it to the dispatcher, creates the job file
// and writes its head. FALSE (error flag set, nothing left behind) on any
// failure.
[[nodiscard]] BOOL StartDocWorker(DriverPdev& pdev, LPCWSTR documentName, DWORD jobId);
// Begins a page of the started document; FALSE (error flag set) when its
// entry or its start record cannot be made.
[[nodiscard]] BOOL StartPageWorker(DriverPdev& pdev);
// Ends the open page; FALSE (error flag set) when its end record fails.
[[nodiscard]] BOOL EndPageWorker(DriverPdev& pdev);
// Ends the document in every outcome (see above) and returns the device to
// idle: TRUE when the job was handed over or cleanly discarded.
[[nodiscard]] BOOL EndDocWorker(DriverPdev& pdev);

// Merges a rectangle (drawing coordinates, any corner order) into the open
// page's content bounds, cut to the page rectangle; an empty cut adds
// nothing.
void AccumulateBounds(DriverPdev& pdev, SRect rect);
