// File: opening, closing, positions, and whole reads and writes.
#include "support/system/files/File.h"

#include <new>

#include "platform/base/error.h"
#include "platform/base/tstring.h"
#include "platform/kernel/files.h"
#include "resources/vqxr132_ids.h"
#include "support/base/ByteOrder.h"
#include "support/base/text/BoundedText.h"
#include "support/system/ErrorReporter.h"
#include "support/system/files/FileOperations.h"

File::File(LPCTSTR name, DWORD flags) {
  // Open reports a failure and leaves the object closed; callers ask IsOpen.
  if (name && *name) (void)Open(name, flags);
}

File::~File() { Close(); }

// The last error is saved first because showing the message can change it, and is put back so that
// the caller still finds the cause. The message names path_, so path_ must still hold the path
// when this runs.
void File::ReportFailure(StringId id) {
  const DWORD error = GetLastError();
  ShowMessageById(id, {path_, GetLastErrorText()});
  SetLastError(error);
}

bool File::Open(LPCTSTR name, DWORD flags) {
  if (flags & kCreate) return Create(name);
  if (flags & kAppend) return OpenAppend(name);
  return OpenRead(name);
}

// Every way of opening by name ends here. The held handle is closed before path_ takes the new
// name, and after a failure path_ is emptied only once the message has used it. The empty path_
// then makes CloseAndDelete return without deleting.
bool File::OpenHandle(LPCTSTR name, DWORD access, DWORD disposition, StringId failureId) {
  Close();
  CopyStringBounded(path_, MAX_PATH, name);
  handle_.reset(CreateFile(path_, access, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (handle_) return true;
  ReportFailure(failureId);
  path_[0] = 0;
  return false;
}

bool File::OpenRead(LPCTSTR name) {
  return OpenHandle(name ? name : TEXT(""), GENERIC_READ, OPEN_EXISTING, kStrFileOpenFailed);
}

bool File::OpenAppend(LPCTSTR name) {
  TCHAR temp[MAX_PATH];
  // CreateTempFile already creates the file, so OPEN_ALWAYS finds it there. If that fails, temp is
  // empty and the open below fails and is reported.
  if (!name) {
    CreateTempFile(temp);
    name = temp;
  }
  return OpenHandle(name, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, kStrFileOpenFailed) && Seek(0, FILE_END);
}

bool File::Reopen() {
  TCHAR path[MAX_PATH];
  // OpenHandle copies the name into path_, so passing path_ itself would copy the buffer onto
  // itself.
  _tcscpy(path, path_);
  return OpenAppend(path);
}

bool File::Create(LPCTSTR name) {
  TCHAR temp[MAX_PATH];
  if (!name || !*name) {
    CreateTempFile(temp);
    name = temp;
  }
  return OpenHandle(name, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS, kStrFileCreateFailed);
}

void File::Close() {
  handle_.reset();
  // Saved positions mean nothing in another file. path_ is kept for Reopen and CloseAndDelete.
  depth_ = 0;
}

bool File::CloseAndDelete(bool quiet) {
  Close();
  if (!path_[0]) return true;
  return ForceDeleteFile(path_, quiet);
}

bool File::IsOpen() const { return static_cast<bool>(handle_); }

void File::Attach(HANDLE handle) {
  Close();
  handle_.reset(handle);
}

HANDLE File::Detach() {
  depth_ = 0;
  return handle_.release();
}

bool File::Seek(LONG offset, DWORD origin) {
  // The value that marks a failure, 0xFFFFFFFF, is also a possible position, so the last error
  // decides which it is.
  if (SetFilePointer(handle_.get(), offset, nullptr, origin) != INVALID_SET_FILE_POINTER ||
      GetLastError() == NO_ERROR) {
    return true;
  }
  ReportFailure(kStrFileSeekFailed);
  return false;
}

bool File::Tell(DWORD* position) {
  const DWORD result = SetFilePointer(handle_.get(), 0, nullptr, FILE_CURRENT);
  if (result == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) {
    ReportFailure(kStrFileSeekFailed);
    return false;
  }
  *position = result;
  return true;
}

bool File::GetSize(DWORD* size) {
  const DWORD result = GetFileSize(handle_.get(), nullptr);
  if (result == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
    ReportFailure(kStrFileSeekFailed);
    return false;
  }
  *size = result;
  return true;
}

bool File::PushPos() {
  if (depth_ >= kMaxSavedPositions) {
    ShowInternalError(TEXT("File::PushPos stack full"));
    return false;
  }
  // depth_ grows only after Tell succeeds, so a failed push leaves nothing to pop.
  if (!Tell(&positions_[depth_])) return false;
  ++depth_;
  return true;
}

bool File::PopPos() {
  if (depth_ == 0) {
    ShowInternalError(TEXT("File::PopPos stack empty"));
    return false;
  }
  // The entry is dropped before the seek, so a failed seek uses it up too.
  --depth_;
  // Positions are unsigned 32-bit; the signed offset wraps back to them.
  LONG high = 0;
  // Passing a high part of 0 makes the low part count as unsigned: 3000000000 is negative as a
  // LONG, and with a null high pointer it would be a move to before the start of the file.
  if (SetFilePointer(handle_.get(), static_cast<LONG>(positions_[depth_]), &high, FILE_BEGIN) ==
          INVALID_SET_FILE_POINTER &&
      GetLastError() != NO_ERROR) {
    ReportFailure(kStrFileSeekFailed);
    return false;
  }
  return true;
}

// SetEndOfFile cuts at the current position, hence the seek to the start first.
bool File::Truncate() { return Seek(0, FILE_BEGIN) && SetEnd(); }

bool File::SetEnd() {
  if (SetEndOfFile(handle_.get())) return true;
  ShowApiError(TEXT("SetEndOfFile"));
  return false;
}

bool File::PadToEven() {
  DWORD position = 0;
  if (!Tell(&position)) return false;
  // At position 7 one zero byte is written and the position becomes 8; at 8 nothing is written.
  return (position & 1) == 0 || WriteByte(0);
}

bool File::Write(const void* data, DWORD count) {
  if (count == 0) return true;
  DWORD written = 0;
  const BOOL ok = WriteFile(handle_.get(), data, count, &written, nullptr);
  if (ok && written == count) return true;
  // A short write still counts as success for WriteFile, so an error is set here to give the
  // message a cause.
  if (ok) SetLastError(ERROR_WRITE_FAULT);
  ReportFailure(kStrFileWriteFailed);
  return false;
}

bool File::WriteByte(BYTE value) { return Write(&value, 1); }

bool File::WriteWord(WORD value) {
  BYTE bytes[2];
  // The bytes are placed one by one, so 0x1234 goes out as 34 12.
  StoreLittleEndian16(bytes, value);
  return Write(bytes, 2);
}

bool File::WriteDword(DWORD value) {
  BYTE bytes[4];
  StoreLittleEndian32(bytes, value);
  return Write(bytes, 4);
}

bool File::Read(void* buffer, DWORD count) {
  if (count == 0) return true;
  DWORD got = 0;
  const BOOL ok = ReadFile(handle_.get(), buffer, count, &got, nullptr);
  if (ok && got == count) return true;
  // ReadFile succeeds with fewer bytes at the end of the file: asking for 10 with 4 left gives 4.
  // The position has then moved past those 4.
  if (ok) SetLastError(ERROR_HANDLE_EOF);
  ReportFailure(kStrFileReadFailed);
  return false;
}

std::unique_ptr<File> NewFile(LPCTSTR name, DWORD flags) {
  std::unique_ptr<File> file(new (std::nothrow) File);
  if (!file) {
    ShowInternalError(TEXT("new File failed"));
    return nullptr;
  }
  if (!file->Open(name, flags)) return nullptr;
  return file;
}

bool WriteBlockTo(const void* data, DWORD count, File& file) { return file.Write(data, count); }
