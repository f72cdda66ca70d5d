// File: appending other files and byte ranges of open files.
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "platform/base/error.h"
#include "platform/kernel/files.h"
#include "support/base/MallocPtr.h"
#include "support/system/ErrorReporter.h"
#include "support/system/IProgressWindow.h"
#include "support/system/files/File.h"

namespace {
constexpr DWORD kCopyChunk = 32767;
}  // namespace

// The bytes go to this file's current position. The length 0xFFFFFFFF stands for the whole source,
// as CopyFromHandle cuts it to the size. An empty source succeeds and writes nothing.
bool File::AppendFile(LPCTSTR path) {
  const std::unique_ptr<File> source = NewFile(path, 0);
  if (!source) return false;
  return CopyFromHandle(source->GetHandle(), 0, 0xFFFFFFFF, nullptr);
}

bool File::CopyFromHandle(HANDLE handle, DWORD offset, DWORD length, IProgressWindow* progress) {
  const DWORD size = GetFileSize(handle, nullptr);
  if (size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
    ShowApiError(TEXT("GetFileSize"));
    return false;
  }
  // An offset behind the end fails without a message; an offset exactly at the end leaves length 0
  // and succeeds.
  if (offset > size) return false;
  // Comparing with size - offset avoids the overflow that offset + length could have: size 100,
  // offset 90 and length 0xFFFFFFFF give 10.
  if (length > size - offset) length = size - offset;
  if (length == 0) return true;
  LONG high = 0;
  // This moves the position of the caller's handle, which is not put back afterwards.
  if (SetFilePointer(handle, static_cast<LONG>(offset), &high, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
      GetLastError() != NO_ERROR) {
    ShowApiError(TEXT("SetFilePointer"));
    return false;
  }
  const DWORD chunk = length < kCopyChunk ? length : kCopyChunk;
  const MallocPtr<BYTE> owned(static_cast<BYTE*>(std::malloc(chunk)));
  BYTE* buffer = owned.get();
  if (!buffer) {
    ShowInternalError(TEXT("could not allocate file copy buffer"));
    return false;
  }
  if (progress) {
    // The range is counted in whole chunks; a length near 4 GB is clamped
    // rather than wrapped by the rounding.
    const unsigned long long rounded = (static_cast<unsigned long long>(length) + chunk - 1) / chunk * chunk;
    progress->SetRangeStep(0, static_cast<int>(std::min<unsigned long long>(rounded, INT_MAX)),
                           static_cast<int>(chunk));
  }
  bool copied = true;
  for (DWORD remaining = length; copied && remaining > 0;) {
    if (progress) {
      progress->StepIt();
      // A cancelled copy leaves the chunks already written in this file.
      if (!progress->PumpMessages()) {
        copied = false;
        break;
      }
    }
    const DWORD step = remaining < chunk ? remaining : chunk;
    DWORD got = 0;
    const BOOL read = ReadFile(handle, buffer, step, &got, nullptr);
    if (!read || got != step) {
      // A source that ends before its size said has shrunk meanwhile.
      if (read) SetLastError(ERROR_HANDLE_EOF);
      ShowApiError(TEXT("ReadFile"));
      copied = false;
    } else {
      // Write reports its own failure, so only the result is kept here, and it ends the loop.
      copied = Write(buffer, got);
      remaining -= got;
    }
  }
  return copied;
}
