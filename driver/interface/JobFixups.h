// The spooler side's last step on a job file written from a captured
// stream: the fix-up lists at its end are applied and removed, so that the
// file is the record stream the driver meant, as a driver that writes its
// own file makes it.
//
// The stream is job data, which any user who can print to the printer can
// send, so it is checked before it changes the file: the walk stays inside
// the file, every record lies whole in it, a fix-up writes only inside the
// stream before its trailer, and bodies are read in pieces of a fixed size
// whatever length a record declares. A stream that fails a check is
// refused with the reason, and the file may then be half patched: the
// caller deletes it.
#pragma once

#include "platform/base/types.h"

class File;

// Why ApplyFixups refused a file; kFixupsApplied when it did not.
enum class FixupResult {
  kFixupsApplied,
  kNoTrailer,         // the last four bytes name no offset inside the file
  kTruncatedRecord,   // a record of the trailer runs past the end of the file
  kNoEndRecord,       // the walk reached the end of the file without the end record
  kFixupOutOfStream,  // a pair names bytes outside the stream before the trailer
  kFileError,         // a read, seek or write of the file failed
};

// Readable text of a result, for the error report.
LPCSTR FixupResultText(FixupResult result);

// Walks the records from `trailerOffset` (the value of the file's last four
// bytes) to the end record: each fix-up list's pairs are written into the
// file (a remainder of fewer than 8 bytes is ignored); when a list was
// seen, the file is cut at the first one, behind a new end record naming
// `trailerOffset`. A file without lists is left as it is.
[[nodiscard]] FixupResult ApplyFixups(File& file, DWORD trailerOffset);

// Reads the trailer offset from the file's last four bytes, then
// ApplyFixups.
[[nodiscard]] FixupResult ApplyFixupsFromEnd(File& file);

// A record header: the opcode, then the length as one byte below 254, as
// 254 and a WORD below 65536, else as 255, the codec byte 0 and a DWORD.
[[nodiscard]] bool WriteRecordHeader(File& file, BYTE opcode, DWORD length);
