// Open files: CreateFile and the functions on file handles.
#include "platform/kernel/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "platform/base/clock.h"
#include "platform/base/error.h"
#include "platform/kernel/files/faults.h"
#include "platform/kernel/files/file_object.h"
#include "platform/kernel/files/host_io.h"
#include "platform/kernel/files/share_modes.h"
#include "platform/kernel/pipes.h"

namespace platform {
namespace {

// Attempts at opening an existing file or else creating it, when another
// process keeps creating and deleting it in between.
constexpr int kOpenAttempts = 8;

// One CreateFile call in the form the helpers below pass around. canRead and canWrite choose the
// host open flags, while shareAccess is worked out separately, because execute and delete access
// matter to the share modes but give the handle no right to read or write.
struct OpenRequest {
  bool canRead = false;
  bool canWrite = false;
  DWORD shareAccess = 0;  // what the open reads, writes or deletes, for the share modes
  // What this open lets the file's other opens do at the same time.
  DWORD shareMode = 0;
  DWORD disposition = 0;
  // The whole flagsAndAttributes argument, so PrepareCreated finds FILE_ATTRIBUTE_READONLY here
  // beside the FILE_FLAG_ bits.
  DWORD flags = 0;
};

// Execute access counts as reading, and delete-on-close counts as deleting even when DELETE was
// not asked for. An open with none of these rights yields 0: GENERIC_WRITE with
// FILE_FLAG_DELETE_ON_CLOSE, for example, yields kShareWrite | kShareDelete.
DWORD ShareAccessOf(DWORD desiredAccess, DWORD flags) {
  DWORD access = 0;
  if (desiredAccess & (GENERIC_READ | GENERIC_EXECUTE | GENERIC_ALL)) access |= kShareRead;
  if (desiredAccess & (GENERIC_WRITE | GENERIC_ALL)) access |= kShareWrite;
  if ((desiredAccess & (DELETE | GENERIC_ALL)) || (flags & FILE_FLAG_DELETE_ON_CLOSE)) access |= kShareDelete;
  return access;
}

// A path that ends in a separator names a folder: an existing file, or one
// to be created, is not found under it.
bool CheckNamedAsFolder(const ResolvedPath& path, DWORD disposition) {
  if (!path.trailingSeparator) return true;
  HostStat status;
  if (StatPath(path.host, true, &status)) return S_ISDIR(status.mode) || Fail(ERROR_INVALID_NAME);
  // Nothing is there: the dispositions that never create pass, so that OpenOrCreate reports the
  // missing name with its own error. The others would create a plain file under a folder's name
  // and are refused here.
  return disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING || Fail(ERROR_INVALID_NAME);
}

// An open with neither right still needs a descriptor for sizes and times, so it gets O_RDONLY;
// ReadFile refuses such a handle by its CanRead flag. Truncation is left out on purpose: O_TRUNC
// would empty the file before PrepareExisting has checked attributes and share modes.
int HostOpenFlags(const OpenRequest& request) {
  int flags = O_CLOEXEC;
  if (request.canWrite) {
    flags |= request.canRead ? O_RDWR : O_WRONLY;
  } else {
    flags |= O_RDONLY;
  }
  if (request.flags & FILE_FLAG_WRITE_THROUGH) flags |= O_DSYNC;
  return flags;
}

// Opens or creates the host file as the disposition says; -1 with the last
// error set on failure. *existed tells whether the file was there before.
int OpenOrCreate(const std::string& host, const OpenRequest& request, bool* existed) {
  const int flags = HostOpenFlags(request);
  // A read-only file is created writable and made read-only once its
  // attributes are stored (PrepareCreated).
  const mode_t mode = 0666;
  const DWORD disposition = request.disposition;
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    // Opening comes first and creating second, each as its own call, since a single open with
    // O_CREAT alone would not tell whether the file was there. CREATE_NEW goes straight to the
    // creation.
    if (disposition != CREATE_NEW) {
      const int fd = open(host.c_str(), flags);
      if (fd >= 0) {
        *existed = true;
        return fd;
      }
      // Only a missing file leads on to the creation, and only for CREATE_ALWAYS and OPEN_ALWAYS;
      // any other failure is final and keeps its errno for FailForPath below.
      if (errno != ENOENT || disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING) break;
    }
    // O_EXCL guarantees that success means this call made the file. CreateFileW relies on that
    // when it deletes the file again after a later step fails.
    const int fd = open(host.c_str(), flags | O_CREAT | O_EXCL, mode);
    if (fd >= 0) {
      *existed = false;
      return fd;
    }
    // EEXIST means that the name appeared after the open above missed it, so the next round tries
    // to open it. When the attempts run out, this errno is the one reported.
    if (errno != EEXIST) break;
    if (disposition == CREATE_NEW) {
      Fail(ERROR_FILE_EXISTS);
      return -1;
    }
  }
  FailForPath(errno, host);
  return -1;
}

// The checks Windows makes on an existing file, which root would pass on the
// host, the share modes of the file's other opens, and then the truncation
// the disposition asks for.
bool PrepareExisting(int fd, const std::string& host, const OpenRequest& request, ShareModeLock* shareMode) {
  HostStat status;
  if (!StatFile(fd, &status)) return FailFromErrno();
  if (S_ISDIR(status.mode)) return Fail(ERROR_ACCESS_DENIED);
  // Taken before the truncation, so an open that conflicts with another one leaves the contents
  // intact. If a later check fails, the record goes with the caller's ShareModeLock.
  if (!ShareModeLock::Acquire(status.device, status.inode, request.shareAccess, request.shareMode, shareMode))
    return false;
  const bool truncating = request.disposition == CREATE_ALWAYS || request.disposition == TRUNCATE_EXISTING;
  // CREATE_ALWAYS is refused on a read-only file even with read access alone, because it would
  // empty the file.
  if (IsReadOnlyMode(status.mode) && (request.canWrite || truncating)) return Fail(ERROR_ACCESS_DENIED);
  if (!truncating) return true;
  // A handle without write access may still truncate on creation.
  const int result = request.canWrite ? ftruncate(fd, 0) : truncate(host.c_str(), 0);
  return result == 0 || FailFromErrno();
}

// A file this open created: its attributes, and its share mode for the
// opens that come after.
bool PrepareCreated(int fd, const OpenRequest& request, DWORD attributes, ShareModeLock* shareMode) {
  // Stored first: a user who is not root cannot store the attributes of a
  // file once it is read-only.
  if (attributes != 0 && !StoreAttributes(fd, attributes | FILE_ATTRIBUTE_ARCHIVE)) return FailFromErrno();
  HostStat status;
  if (!StatFile(fd, &status)) return FailFromErrno();
  // Clears the three write bits and keeps the rest, so 0644 becomes 0444. The descriptor was
  // opened before this and keeps its write access, so the creator can still fill its read-only
  // file.
  if ((request.flags & FILE_ATTRIBUTE_READONLY) && fchmod(fd, status.mode & 07555) != 0) return FailFromErrno();
  return ShareModeLock::Acquire(status.device, status.inode, request.shareAccess, request.shareMode, shareMode);
}

// The dispositions run from CREATE_NEW (1) to TRUNCATE_EXISTING (5), so 0 and 6 are both refused.
bool ValidRequest(const OpenRequest& request) {
  if (request.disposition < CREATE_NEW || request.disposition > TRUNCATE_EXISTING) return false;
  return request.disposition != TRUNCATE_EXISTING || request.canWrite;
}

// The returned reference keeps the object, and with it the descriptor, alive for the whole call
// even if another thread closes the handle meanwhile. Callers return failure on null without
// setting an error of their own.
std::shared_ptr<FileObject> LookupFile(HANDLE file) { return LookupHandleAs<FileObject>(file, ObjectKind::File); }

// Moves the file pointer; the new position must lie in 0..limit.
bool MovePointer(FileObject& file, LONGLONG distance, DWORD method, LONGLONG limit, LONGLONG* position) {
  LONGLONG base = 0;
  if (method == FILE_CURRENT) {
    base = lseek(file.Fd(), 0, SEEK_CUR);
  } else if (method == FILE_END) {
    HostStat status;
    base = StatFile(file.Fd(), &status) ? static_cast<LONGLONG>(status.size) : -1;
  } else if (method != FILE_BEGIN) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  // Covers a failed lseek and a failed StatFile alike, both of which leave base at -1.
  if (base < 0) return FailFromErrno();
  LONGLONG target = 0;
  if (__builtin_add_overflow(base, distance, &target)) return Fail(ERROR_INVALID_PARAMETER);
  if (target < 0) return Fail(ERROR_NEGATIVE_SEEK);
  if (target > limit) return Fail(ERROR_INVALID_PARAMETER);
  if (lseek(file.Fd(), target, SEEK_SET) < 0) return FailFromErrno();
  *position = target;
  return true;
}

// Gives a transfer its explicit offset by moving the file pointer, which all handles to the object
// share; the transfer then advances it from there. OffsetHigh 1 with Offset 0x10 means
// 0x100000010. Without an OVERLAPPED the transfer starts at the current pointer.
bool SeekToOverlapped(const FileObject& file, const OVERLAPPED* overlapped) {
  if (!overlapped) return true;
  const ULONGLONG offset = (static_cast<ULONGLONG>(overlapped->OffsetHigh) << 32) | overlapped->Offset;
  if (offset > static_cast<ULONGLONG>(std::numeric_limits<off_t>::max())) return Fail(ERROR_INVALID_PARAMETER);
  return lseek(file.Fd(), static_cast<off_t>(offset), SEEK_SET) >= 0 || FailFromErrno();
}

// Reached only after a successful transfer: the work is already done when ReadFile or WriteFile
// returns, so the status is 0 and InternalHigh holds the byte count.
void CompleteOverlapped(LPOVERLAPPED overlapped, size_t done) {
  if (!overlapped) return;
  overlapped->Internal = 0;
  overlapped->InternalHigh = done;
}

// A null or zero FILETIME becomes UTIME_OMIT, which tells futimens to leave that time as it is.
timespec HostTime(const FILETIME* time) {
  timespec spec{0, UTIME_OMIT};
  if (!time || FileTimeValue(*time) == 0) return spec;
  const long long ns = UnixNanosecondsFromFileTime(FileTimeValue(*time));
  // Floor division, so that times before 1970 keep a positive nanosecond part.
  spec.tv_sec = static_cast<time_t>(ns / 1000000000LL - (ns % 1000000000LL < 0 ? 1 : 0));
  // For ns = -1 the division gives 0 and the correction makes tv_sec -1, which leaves 999999999
  // here; futimens rejects a negative nanosecond part.
  spec.tv_nsec = static_cast<long>(ns - static_cast<long long>(spec.tv_sec) * 1000000000LL);
  return spec;
}

}  // namespace
}  // namespace platform

using platform::FileObject;

HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES /*securityAttributes*/,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE /*templateFile*/) {
  platform::OpenRequest request;
  request.canRead = (desiredAccess & (GENERIC_READ | GENERIC_ALL)) != 0;
  request.canWrite = (desiredAccess & (GENERIC_WRITE | GENERIC_ALL)) != 0;
  request.shareAccess = platform::ShareAccessOf(desiredAccess, flagsAndAttributes);
  request.shareMode = shareMode;
  request.disposition = creationDisposition;
  request.flags = flagsAndAttributes;
  if (!platform::ValidRequest(request)) {
    platform::Fail(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  // Pipe names leave here, before path resolution, faults and share modes, none of which apply to
  // them; the disposition has been validated by then.
  if (fileName && platform::IsPipePath(fileName)) {
    return platform::OpenPipeClient(fileName, request.canRead, request.canWrite);
  }
  platform::ResolvedPath path;
  if (!platform::ResolvePath(fileName, &path)) return INVALID_HANDLE_VALUE;
  // Comes before anything that could create or truncate the file, so an injected failure leaves
  // the disk unchanged.
  if (platform::FailIfFaulted(platform::FaultOp::Open, path.full)) return INVALID_HANDLE_VALUE;
  if (!platform::CheckNamedAsFolder(path, creationDisposition)) return INVALID_HANDLE_VALUE;
  bool existed = false;
  const int fd = platform::OpenOrCreate(path.host, request, &existed);
  if (fd < 0) return INVALID_HANDLE_VALUE;
  // READONLY is not among the stored attributes; PrepareCreated turns it into the file mode
  // instead. An existing file keeps its attributes, as only the creation path uses this value.
  const DWORD extra = flagsAndAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  platform::ShareModeLock shareLock;
  const bool ready = existed ? platform::PrepareExisting(fd, path.host, request, &shareLock)
                             : platform::PrepareCreated(fd, request, extra, &shareLock);
  if (!ready) {
    // The reason is saved across the cleanup and set again afterwards. Only a file this call
    // created is deleted; one that existed stays.
    const DWORD error = GetLastError();
    if (!existed) unlink(path.host.c_str());
    close(fd);
    platform::Fail(error);
    return INVALID_HANDLE_VALUE;
  }
  // The FileObject takes over the descriptor, the share mode and both path strings, so none of
  // them may be used below, and the descriptor must not be closed here.
  HANDLE handle = platform::InsertHandle(
      std::make_shared<FileObject>(fd, request.canRead, request.canWrite, std::move(path.full), std::move(path.host),
                                   (flagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) != 0, std::move(shareLock)));
  if (!handle) return INVALID_HANDLE_VALUE;
  // The last error carries news even on success: CREATE_ALWAYS and OPEN_ALWAYS report
  // ERROR_ALREADY_EXISTS together with a valid handle, and the other successes clear it.
  const bool reportExisting = existed && (creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS);
  SetLastError(reportExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES securityAttributes,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile) {
  return CreateFileW(platform::WideFromAnsi(fileName).get(), desiredAccess, shareMode, securityAttributes,
                     creationDisposition, flagsAndAttributes, templateFile);
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED overlapped) {
  if (bytesRead) *bytesRead = 0;
  // A null buffer is fine for zero bytes. The count may be null only when an OVERLAPPED can
  // receive it.
  if ((!buffer && bytesToRead) || (!bytesRead && !overlapped)) return platform::Fail(ERROR_INVALID_PARAMETER);
  bool pipe = false;
  // The pipe code is asked first and says through the flag whether the handle was its own; if so
  // its result is final, failure included.
  const BOOL piped = platform::ReadPipe(file, buffer, bytesToRead, bytesRead, &pipe);
  if (pipe) return piped;
  std::shared_ptr<FileObject> object = platform::LookupFile(file);
  if (!object) return FALSE;
  if (!object->CanRead()) return platform::Fail(ERROR_ACCESS_DENIED);
  // Checked before the seek, so an injected failure does not move the file pointer either.
  if (platform::FailIfFaulted(platform::FaultOp::Read, object->WindowsPath())) return FALSE;
  if (!platform::SeekToOverlapped(*object, overlapped)) return FALSE;
  size_t done = 0;
  const bool ok = platform::ReadFully(object->Fd(), buffer, bytesToRead, &done);
  // Set on failure too, so the caller learns how much arrived before the error. At the end of the
  // file the call succeeds with a short count, or with 0.
  if (bytesRead) *bytesRead = static_cast<DWORD>(done);
  if (!ok) return platform::Fail(platform::ErrorForPath(errno, {}));
  platform::CompleteOverlapped(overlapped, done);
  return TRUE;
}

// Follows the same order as ReadFile. A write of zero bytes still counts against the injected
// faults.
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, LPOVERLAPPED overlapped) {
  if (bytesWritten) *bytesWritten = 0;
  if ((!buffer && bytesToWrite) || (!bytesWritten && !overlapped)) return platform::Fail(ERROR_INVALID_PARAMETER);
  bool pipe = false;
  const BOOL piped = platform::WritePipe(file, buffer, bytesToWrite, bytesWritten, &pipe);
  if (pipe) return piped;
  std::shared_ptr<FileObject> object = platform::LookupFile(file);
  if (!object) return FALSE;
  if (!object->CanWrite()) return platform::Fail(ERROR_ACCESS_DENIED);
  if (platform::FailIfFaulted(platform::FaultOp::Write, object->WindowsPath())) return FALSE;
  if (!platform::SeekToOverlapped(*object, overlapped)) return FALSE;
  size_t done = 0;
  const bool ok = platform::WriteFully(object->Fd(), buffer, bytesToWrite, &done);
  // Reported before the failure check: when the disk fills up midway, the caller sees how many
  // bytes were written.
  if (bytesWritten) *bytesWritten = static_cast<DWORD>(done);
  if (!ok) return platform::Fail(platform::ErrorForPath(errno, {}));
  platform::CompleteOverlapped(overlapped, done);
  return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD moveMethod) {
  std::shared_ptr<FileObject> object = platform::LookupFile(file);
  if (!object) return INVALID_SET_FILE_POINTER;
  LONGLONG move = distance;
  LONGLONG limit = std::numeric_limits<off_t>::max();
  if (distanceHigh) {
    // The low half goes through DWORD to stop its sign from spreading into the high half: high 1
    // with low 0x80000000 gives 0x180000000, and high -1 with low -10 gives -10.
    move = static_cast<LONGLONG>((static_cast<ULONGLONG>(static_cast<DWORD>(*distanceHigh)) << 32) |
                                 static_cast<DWORD>(distance));
  } else {
    // Without a high part the caller can only be told a 32-bit position.
    limit = 0xFFFFFFFELL;
  }
  LONGLONG position = 0;
  if (!platform::MovePointer(*object, move, moveMethod, limit, &position)) return INVALID_SET_FILE_POINTER;
  if (distanceHigh) *distanceHigh = static_cast<LONG>(position >> 32);
  // With a high part, a valid position may have 0xFFFFFFFF as its low half; the cleared last error
  // is how the caller tells it from a failure.
  SetLastError(NO_ERROR);
  return static_cast<DWORD>(position);
}

BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER newPosition, DWORD moveMethod) {
  std::shared_ptr<FileObject> object = platform::LookupFile(file);
  if (!object) return FALSE;
  LONGLONG position = 0;
  if (!platform::MovePointer(*object, distance.QuadPart, moveMethod, std::numeric_limits<off_t>::max(), &position)) {
    return FALSE;
  }
  if (newPosition) newPosition->QuadPart = position;
  return TRUE;
}

BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size) {
  std::shared_ptr<FileObject> object = platform::LookupFile(file);
  if (!object) return FALSE;
  if (!size) return platform::Fail(ERROR_INVALID_PARAMETER);
  platform::HostStat status;
  if (!platform::StatFile(object->Fd(), &status)) return platform::FailFromErrno();
  size->QuadPart = static_cast<LONGLONG>(status.size);
  return TRUE;
}

DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file, &size)) return INVALID_FILE_SIZE;
  if (sizeHigh) *sizeHigh = static_cast<DWORD>(static_cast<ULONGLONG>(size.QuadPart) >> 32);
  // A size whose low half is 0xFFFFFFFF looks like INVALID_FILE_SIZE, so success must clear the
  // last error. A file of 0x140000000 bytes returns 0x40000000 with a high part of 1.
  SetLastError(NO_ERROR);
  return static_cast<DWORD>(size.QuadPart);
}

// Makes the file end at the current pointer, cutting it or extending it with zeros; the pointer
// itself stays put.
BOOL SetEndOfFile(HANDLE file) {
  std::shared_ptr<FileObject> object = platform::LookupFile(file);
  if (!object) return FALSE;
  if (!object->CanWrite()) return platform::Fail(ERROR_ACCESS_DENIED);
  if (platform::FailIfFaulted(platform::FaultOp::Write, object->WindowsPath())) return FALSE;
  const off_t position = lseek(object->Fd(), 0, SEEK_CUR);
  if (position < 0 || ftruncate(object->Fd(), position) != 0) return platform::Fail(platform::ErrorForPath(errno, {}));
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE file) {
  std::shared_ptr<FileObject> object = platform::LookupFile(file);
  if (!object) return FALSE;
  if (!object->CanWrite()) return platform::Fail(ERROR_ACCESS_DENIED);
  if (platform::FailIfFaulted(platform::FaultOp::Flush, object->WindowsPath())) return FALSE;
  if (fsync(object->Fd()) != 0) return platform::Fail(platform::ErrorForPath(errno, {}));
  return TRUE;
}

BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite) {
  std::shared_ptr<FileObject> object = platform::LookupFile(file);
  if (!object) return FALSE;
  platform::HostStat status;
  if (!platform::StatFile(object->Fd(), &status)) return platform::FailFromErrno();
  if (creation) *creation = status.creation;
  if (lastAccess) *lastAccess = status.lastAccess;
  if (lastWrite) *lastWrite = status.lastWrite;
  return TRUE;
}

BOOL SetFileTime(HANDLE file, const FILETIME* /*creation*/, const FILETIME* lastAccess, const FILETIME* lastWrite) {
  std::shared_ptr<FileObject> object = platform::LookupFile(file);
  if (!object) return FALSE;
  if (!object->CanWrite()) return platform::Fail(ERROR_ACCESS_DENIED);
  // futimens takes the access time first and the write time second. It has no slot for a creation
  // time, so that argument is ignored.
  const timespec times[2] = {platform::HostTime(lastAccess), platform::HostTime(lastWrite)};
  if (futimens(object->Fd(), times) != 0) return platform::FailFromErrno();
  return TRUE;
}

DWORD GetFileType(HANDLE file) {
  DWORD type = FILE_TYPE_UNKNOWN;
  if (platform::LookupHandle(file, platform::ObjectKind::File)) {
    type = FILE_TYPE_DISK;
  } else if (platform::LookupHandle(file, platform::ObjectKind::Pipe)) {
    type = FILE_TYPE_PIPE;
  } else {
    return FILE_TYPE_UNKNOWN;
  }
  // For a pipe the File lookup has failed first and may have left an error behind, so it is
  // cleared once the type is known. An unknown handle skips this.
  SetLastError(NO_ERROR);
  return type;
}
