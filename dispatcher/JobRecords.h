// Reading the records of the dispatcher protocol that other processes send:
// the start record (VqStartDoc), the end record (VqEndDoc) and the abort
// request (a DWORD job id).
//
// Records are outside input: any process of the user can send them. What is
// refused (the reader returns the reason, a short English text for the
// dispatcher's log, and the record is not used):
// - a record shorter than its 16-byte head, or longer than the largest
//   record of its kind (792 and 276 bytes); an abort request that is not
//   exactly one DWORD;
// - a string that does not end (NUL) within its field's bound (256 bytes
//   for the document name, 260 for the other names and the path) and within
//   the bytes received;
// - a start record whose handler library is not the product's own
//   (IsProductHandlerLibrary): a sender cannot choose which code is loaded;
// - an end record whose file is not a full path of a job file, right in the
//   user's jobs folder or a job file of the temporary folder
//   (IsNormalJobFilePath, support/files/JobFilePaths.h): a sender cannot make
//   the handler read or delete any other file.
// Nothing is read beyond the bytes given. A start record's version words are
// returned as they are: the caller answers a wrong version itself.
// Main thread (they read the settings of the product).
#pragma once

#include <span>
#include <string>

#include "platform/base/types.h"

struct StartRecordFields {
  WORD Version = 0;
  WORD DriverVersion = 0;
  DWORD JobId = 0;
  WORD JobType = 0;
  WORD ProductCode = 0;
  DWORD ShowDlg = 0;
  std::string DocName;
  std::string PrinterName;
  std::string HandlerName;
};

struct EndRecordFields {
  DWORD JobId = 0;
  DWORD ReadWrite = 0;
  DWORD DeleteFile = 0;
  std::string FileName;
};

// Null when the record is good, with its fields in *out; else the reason.
[[nodiscard]] LPCSTR ReadStartRecord(std::span<const BYTE> record, StartRecordFields* out);
[[nodiscard]] LPCSTR ReadEndRecord(std::span<const BYTE> record, EndRecordFields* out);
[[nodiscard]] LPCSTR ReadAbortRequest(std::span<const BYTE> record, DWORD* jobId);

// Whether `name` is the file name of the product's handler library
// (ProductInfo.HandlerLibrary, compared without regard to case): a bare
// name, never a path.
[[nodiscard]] bool IsProductHandlerLibrary(LPCSTR name);
