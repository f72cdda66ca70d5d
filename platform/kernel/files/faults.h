// Fault injection for tests: makes chosen file operations fail with a chosen
// Win32 error, since tests run as root and permissions cannot make them fail.
//
// A fault names an operation, optionally a path, which matching call fails
// (the Nth, or every one) and the error to report. The kernel's file functions
// consult the faults before they touch the host, so a failed call changes
// nothing on disk. Which calls count as which operation:
//   Open          CreateFile, and each file GetTempFileName tries to create
//                 (ERROR_FILE_EXISTS counts there as a taken name)
//   Read, Write   ReadFile, WriteFile, SetEndOfFile; CopyFile and a
//                 MoveFileEx that copies across devices read the source and
//                 write the destination (by its final name) one block at a
//                 time, so the Nth write fails midway through a copy
//   Flush         FlushFileBuffers, and the sync of MOVEFILE_WRITE_THROUGH
//   Delete        DeleteFile
//   Move          MoveFile, MoveFileEx (the source or the destination matches)
//   Copy          CopyFile (the source or the destination matches)
//   CreateFolder, RemoveFolder, SetAttributes: the functions of those names.
//
// Paths are Windows paths. A fault path that is a full path (with a drive or
// a UNC share) matches the full path of the call, case-insensitively, after
// both are normalised ("c:/X/./y" matches "C:\x\Y"); any other fault path
// matches when it is a substring of the call's full path, case-insensitively.
// An empty fault path matches every path.
//
// Faults belong to the machine: changing the machine root (SetMachineRoot)
// drops them all; changing only the profile keeps them. Thread-safe.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/error.h"
#include "platform/base/types.h"

namespace platform {

enum class FaultOp { Open, Read, Write, Flush, Delete, Move, Copy, CreateFolder, RemoveFolder, SetAttributes };

struct Fault {
  FaultOp op = FaultOp::Write;
  std::u16string path;  // empty: any path
  // 0: every matching call fails; N: only the Nth matching call (counted
  // from the injection) fails, the calls before and after it succeed.
  unsigned nth = 0;
  DWORD error = ERROR_GEN_FAILURE;
};

void InjectFault(const Fault& fault);
void ClearFaults();

// For the kernel's own functions: counts the call against every matching
// fault and returns true, with the error to report, when the call must fail.
// A call on two paths (a move, a copy) counts once when either matches.
[[nodiscard]] bool FaultTriggered(FaultOp op, std::u16string_view fullWindowsPath, DWORD* error,
                                  std::u16string_view otherFullWindowsPath = {});

// FaultTriggered that also sets the last error; returns true when the call
// must fail.
[[nodiscard]] bool FailIfFaulted(FaultOp op, std::u16string_view fullWindowsPath,
                                 std::u16string_view otherFullWindowsPath = {});

}  // namespace platform
