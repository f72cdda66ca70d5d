/*
 * Keeps each thread's last-error code and turns error codes into text. A failing call stores its
 * code through SetLastError, Fail or FailFromErrno, and GetLastError reads it back on the same
 * thread. FormatMessageA and FormatMessageW check the flags, fetch the UTF-8 text through
 * SystemMessageText, add the line break, convert to their own width and copy the result to the
 * caller's buffer or to a new block. SystemMessageText looks at the overrides before the fixed
 * table. The overrides are the one piece of changeable state that threads share, and a mutex
 * guards them.
 */
#include "platform/base/error.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/base/codepage.h"
#include "platform/base/memory.h"

namespace {

// One copy per thread, so a failure on one thread cannot replace the code another thread is about
// to read, and no lock is needed.
thread_local DWORD lastError = ERROR_SUCCESS;

// One row of the table below. The text carries no line break, because SystemTextWithBreak adds it
// for FormatMessage while SystemMessageText returns the bare sentence.
struct MessageText {
  DWORD code;
  const char* text;
};

// The system's texts for the codes the system reports.
const MessageText kMessages[] = {
    {ERROR_SUCCESS, "The operation completed successfully."},
    {ERROR_INVALID_FUNCTION, "Incorrect function."},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
    {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file."},
    {ERROR_ACCESS_DENIED, "Access is denied."},
    {ERROR_INVALID_HANDLE, "The handle is invalid."},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough storage is available to process this command."},
    {ERROR_INVALID_DATA, "The data is invalid."},
    {ERROR_OUTOFMEMORY, "Not enough storage is available to complete this operation."},
    {ERROR_INVALID_DRIVE, "The system cannot find the drive specified."},
    {ERROR_NOT_SAME_DEVICE, "The system cannot move the file to a different disk drive."},
    {ERROR_NO_MORE_FILES, "There are no more files."},
    {ERROR_WRITE_PROTECT, "The media is write protected."},
    {ERROR_NOT_READY, "The device is not ready."},
    {ERROR_CRC, "Data error (cyclic redundancy check)."},
    {ERROR_SEEK, "The drive cannot locate a specific area or track on the disk."},
    {ERROR_WRITE_FAULT, "The system cannot write to the specified device."},
    {ERROR_READ_FAULT, "The system cannot read from the specified device."},
    {ERROR_GEN_FAILURE, "A device attached to the system is not functioning."},
    {ERROR_SHARING_VIOLATION, "The process cannot access the file because it is being used by another process."},
    {ERROR_LOCK_VIOLATION,
     "The process cannot access the file because another process has locked a portion of the file."},
    {ERROR_HANDLE_EOF, "Reached the end of the file."},
    {ERROR_HANDLE_DISK_FULL, "The disk is full."},
    {ERROR_NOT_SUPPORTED, "The request is not supported."},
    {ERROR_BAD_NETPATH, "The network path was not found."},
    {ERROR_BAD_NET_NAME, "The network name cannot be found."},
    {ERROR_FILE_EXISTS, "The file exists."},
    {ERROR_CANNOT_MAKE, "The directory or file cannot be created."},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
    {ERROR_BROKEN_PIPE, "The pipe has been ended."},
    {ERROR_OPEN_FAILED, "The system cannot open the device or file specified."},
    {ERROR_BUFFER_OVERFLOW, "The file name is too long."},
    {ERROR_DISK_FULL, "There is not enough space on the disk."},
    {ERROR_CALL_NOT_IMPLEMENTED, "This function is not supported on this system."},
    {ERROR_SEM_TIMEOUT, "The semaphore timeout period has expired."},
    {ERROR_BAD_DRIVER_LEVEL, "The system does not support the command requested."},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small."},
    {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect."},
    {ERROR_MOD_NOT_FOUND, "The specified module could not be found."},
    {ERROR_PROC_NOT_FOUND, "The specified procedure could not be found."},
    {ERROR_NEGATIVE_SEEK, "An attempt was made to move the file pointer before the beginning of the file."},
    {ERROR_DIR_NOT_EMPTY, "The directory is not empty."},
    {ERROR_NOT_LOCKED, "The segment is already unlocked."},
    {ERROR_BAD_PATHNAME, "The specified path is invalid."},
    {ERROR_BUSY, "The requested resource is in use."},
    {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists."},
    {ERROR_BAD_EXE_FORMAT, "The program is not a valid application."},
    {ERROR_ENVVAR_NOT_FOUND, "The system could not find the environment option that was entered."},
    {ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long."},
    {ERROR_BAD_PIPE, "The pipe state is invalid."},
    {ERROR_PIPE_BUSY, "All pipe instances are busy."},
    {ERROR_NO_DATA, "The pipe is being closed."},
    {ERROR_PIPE_NOT_CONNECTED, "No process is on the other end of the pipe."},
    {ERROR_MORE_DATA, "More data is available."},
    {WAIT_TIMEOUT, "The wait operation timed out."},
    {ERROR_NO_MORE_ITEMS, "No more data is available."},
    {ERROR_DIRECTORY, "The directory name is invalid."},
    {ERROR_PARTIAL_COPY, "Only part of a memory request was completed."},
    {ERROR_OPERATION_ABORTED,
     "The I/O operation has been aborted because of either a thread exit or an application request."},
    {ERROR_IO_PENDING, "Overlapped I/O operation is in progress."},
    {ERROR_NOACCESS, "Invalid access to memory location."},
    {ERROR_CANTOPEN, "The configuration registry key could not be opened."},
    {ERROR_CANTREAD, "The configuration registry key could not be read."},
    {ERROR_CANTWRITE, "The configuration registry key could not be written."},
    {ERROR_REGISTRY_CORRUPT, "The configuration registry database is corrupt."},
    {ERROR_KEY_DELETED, "Illegal operation attempted on a registry key that has been marked for deletion."},
    {ERROR_DEPENDENT_SERVICES_RUNNING,
     "A stop control has been sent to a service that other running services are dependent on."},
    {ERROR_INVALID_SERVICE_CONTROL, "The requested control is not valid for this service."},
    {ERROR_SERVICE_ALREADY_RUNNING, "An instance of the service is already running."},
    {ERROR_SERVICE_DOES_NOT_EXIST, "The specified service does not exist as an installed service."},
    {ERROR_SERVICE_CANNOT_ACCEPT_CTRL, "The service cannot accept control messages at this time."},
    {ERROR_SERVICE_NOT_ACTIVE, "The service has not been started."},
    {ERROR_SERVICE_DEPENDENCY_FAIL, "The dependency service or group failed to start."},
    {ERROR_BAD_IMPERSONATION_LEVEL,
     "Either a required impersonation level was not provided, or the provided impersonation level is invalid."},
    {ERROR_NO_UNICODE_TRANSLATION, "No mapping for the Unicode character exists in the target multi-byte code page."},
    {ERROR_DLL_INIT_FAILED, "A dynamic link library (DLL) initialization routine failed."},
    {ERROR_NOT_FOUND, "Element not found."},
    {ERROR_CANCELLED, "The operation was canceled by the user."},
    {ERROR_PRIVILEGE_NOT_HELD, "A required privilege is not held by the client."},
    {ERROR_CAN_NOT_COMPLETE, "Cannot complete this function."},
    {ERROR_INVALID_WINDOW_HANDLE, "Invalid window handle."},
    {ERROR_TIMEOUT, "This operation returned because the timeout period expired."},
    {ERROR_UNKNOWN_PRINTER_DRIVER, "The printer driver is unknown."},
    {ERROR_BAD_DRIVER, "The specified driver is invalid."},
    {ERROR_INVALID_PRINTER_NAME, "The printer name is invalid."},
    {ERROR_INVALID_LEVEL, "The system call level is not correct."},
    {ERROR_UNKNOWN_PORT, "The specified port is unknown."},
    {ERROR_INVALID_ENVIRONMENT, "The environment specified is invalid."},
    {ERROR_PRINTER_ALREADY_EXISTS, "The printer already exists."},
    {ERROR_INVALID_PRINTER_COMMAND, "The printer command is invalid."},
    {ERROR_RESOURCE_DATA_NOT_FOUND, "The specified image file did not contain a resource section."},
    {ERROR_RESOURCE_TYPE_NOT_FOUND, "The specified resource type cannot be found in the image file."},
    {ERROR_RESOURCE_NAME_NOT_FOUND, "The specified resource name cannot be found in the image file."},
};

// Overrides() takes no lock itself, so whoever calls it must hold this mutex for as long as the
// map or an iterator into it is in use.
std::mutex overridesMutex;
// The map is created on first use and deliberately not deleted, so code that asks for a message
// while static objects are being destroyed at exit still finds a live map.
std::map<DWORD, std::string>& Overrides() {
  static auto* overrides = new std::map<DWORD, std::string>;
  return *overrides;
}

// The text with its "\r\n" in UTF-16, or empty for an unknown code.
std::u16string SystemTextWithBreak(DWORD code) {
  const std::string text = platform::SystemMessageText(code);
  // Without this test an unknown code would come out as a lone "\r\n", and the callers, which take
  // an empty string to mean "unknown", would report success.
  if (text.empty()) return {};
  return platform::Utf16FromUtf8(text) + u"\r\n";
}

// FORMAT_MESSAGE_FROM_SYSTEM must be present and neither other source may be, even beside it:
// 0x1100 (system, allocate) passes and 0x1400 (system, string) fails. Other bits are let through
// without effect. The last error is set here, so a caller only has to return 0.
bool CheckFlags(DWORD flags) {
  if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || (flags & (FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_FROM_HMODULE))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return true;
}

}  // namespace

DWORD GetLastError() { return lastError; }
void SetLastError(DWORD code) { lastError = code; }

// The unnamed parameters (source, language, inserts) are ignored. `size` and the result count
// WCHARs, not bytes: "Access is denied." has 17 characters and the line break adds 2, so the
// result is 19 and `size` must be at least 20.
DWORD FormatMessageW(DWORD flags, LPCVOID, DWORD messageId, DWORD, LPWSTR buffer, DWORD size, va_list*) {
  if (!CheckFlags(flags)) return 0;
  const std::u16string text = SystemTextWithBreak(messageId);
  // Fail returns FALSE, which converts to the length 0 that signals failure.
  if (text.empty()) return platform::Fail(ERROR_MR_MID_NOT_FOUND);
  // With this flag `buffer` is really the address of a pointer, which receives the new block, and
  // `size` is not consulted. The block then belongs to the caller, who releases it with LocalFree.
  if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    auto* block = static_cast<LPWSTR>(LocalAlloc(LMEM_FIXED, (text.size() + 1) * sizeof(WCHAR)));
    if (!block) return platform::Fail(ERROR_NOT_ENOUGH_MEMORY);
    // c_str() guarantees a terminator after the text, so copying one unit more than size() stays
    // inside the string and terminates the block.
    std::memcpy(block, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
    *reinterpret_cast<LPWSTR*>(buffer) = block;
    return static_cast<DWORD>(text.size());
  }
  // A buffer that is too small is left untouched: the text is never cut to fit. The + 1 is the
  // terminator, which the returned length leaves out.
  if (!buffer || size < text.size() + 1) return platform::Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
  return static_cast<DWORD>(text.size());
}

// Follows the same steps as FormatMessageW, with one conversion more. `size` and the result count
// bytes here.
DWORD FormatMessageA(DWORD flags, LPCVOID, DWORD messageId, DWORD, LPSTR buffer, DWORD size, va_list*) {
  if (!CheckFlags(flags)) return 0;
  const std::u16string wide = SystemTextWithBreak(messageId);
  if (wide.empty()) return platform::Fail(ERROR_MR_MID_NOT_FOUND);
  // Converted before anything is measured, since a character may take more than one byte in the
  // ANSI code page and the UTF-16 length would then be too small for the block or the check.
  const std::string text = platform::AnsiFromUtf16(wide);
  if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    char* block = static_cast<char*>(LocalAlloc(LMEM_FIXED, text.size() + 1));
    if (!block) return platform::Fail(ERROR_NOT_ENOUGH_MEMORY);
    std::memcpy(block, text.c_str(), text.size() + 1);
    *reinterpret_cast<LPSTR*>(buffer) = block;
    return static_cast<DWORD>(text.size());
  }
  if (!buffer || size < text.size() + 1) return platform::Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<DWORD>(text.size());
}

namespace platform {

// Several errno values share one Win32 code, so the mapping cannot be reversed, and a caller that
// must tell them apart has to look at errno itself.
DWORD Win32ErrorFromErrno(int error) {
  switch (error) {
    case 0:
      return ERROR_SUCCESS;
    // errno does not distinguish a missing file from a missing parent directory, so both are
    // reported as ERROR_FILE_NOT_FOUND.
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    // Some part of the path exists but is not a directory, so the path itself is at fault rather
    // than its last name.
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
      return ERROR_ACCESS_DENIED;
    // ERROR_FILE_EXISTS is not produced by this mapping; a call that should report that code has
    // to set it itself.
    case EEXIST:
      return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY:
      return ERROR_DIR_NOT_EMPTY;
    // Windows also answers an attempt to open a directory as an ordinary file with "access
    // denied".
    case EISDIR:
      return ERROR_ACCESS_DENIED;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case ENOSPC:
    case EDQUOT:
      return ERROR_DISK_FULL;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case EXDEV:
      return ERROR_NOT_SAME_DEVICE;
    case EBUSY:
      return ERROR_BUSY;
    // Raised for writing to a program file that is being executed; a sharing violation is the
    // closest Windows counterpart.
    case ETXTBSY:
      return ERROR_SHARING_VIOLATION;
    case EPIPE:
      return ERROR_BROKEN_PIPE;
    case ENOTCONN:
      return ERROR_PIPE_NOT_CONNECTED;
    case ETIMEDOUT:
      return ERROR_SEM_TIMEOUT;
    case EAGAIN:
      return ERROR_BUSY;
    // On Linux ENOTSUP has the same value as EOPNOTSUPP, so adding it as a further label would be
    // a duplicate case and would not compile there.
    case ENOSYS:
    case EOPNOTSUPP:
      return ERROR_NOT_SUPPORTED;
    case EIO:
      return ERROR_GEN_FAILURE;
    default:
      return ERROR_GEN_FAILURE;
  }
}

// Call it directly after the failed call: any library call in between, even a successful one, may
// change errno.
BOOL FailFromErrno() {
  SetLastError(Win32ErrorFromErrno(errno));
  return FALSE;
}

// The FALSE result lets a function set the code and leave in one return statement, also where the
// result is a DWORD length, as in FormatMessage.
BOOL Fail(DWORD code) {
  SetLastError(code);
  return FALSE;
}

// Returns a copy, made while the lock is held, so a later SetSystemMessageText cannot change or
// free the text a caller is still using.
std::string SystemMessageText(DWORD code) {
  {
    // The inner block releases the lock before the table is searched; the table is constant and
    // needs none.
    std::lock_guard<std::mutex> lock(overridesMutex);
    auto it = Overrides().find(code);
    if (it != Overrides().end()) return it->second;
  }
  // A linear search, so the rows may stand in any order.
  for (const MessageText& m : kMessages)
    if (m.code == code) return m.text;
  return "";
}

// The text is copied into the map, so the caller's string may go away afterwards. Null counts as
// empty, and removing a code that has no override does nothing. Since an empty text removes the
// entry, an override can replace a table text but cannot make a code of the table unknown.
void SetSystemMessageText(DWORD code, const char* utf8Text) {
  std::lock_guard<std::mutex> lock(overridesMutex);
  if (!utf8Text || !*utf8Text)
    Overrides().erase(code);
  else
    Overrides()[code] = utf8Text;
}

}  // namespace platform
