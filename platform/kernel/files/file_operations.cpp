// Operations on names: delete, move, copy, and creating and removing folders.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/base/machine.h"
#include "platform/kernel/files.h"
#include "platform/kernel/files/delayed_operations.h"
#include "platform/kernel/files/faults.h"
#include "platform/kernel/files/host_io.h"
#include "platform/kernel/files/share_modes.h"

namespace platform {

namespace {

constexpr size_t kCopyBlock = 64 * 1024;

// Installed by the registry as the library loads: constant-initialised, so
// it is in place before any initialiser runs.
std::atomic<RebootOperationWriter> rebootOperationWriter{nullptr};

// rename(2) that fails with EEXIST instead of replacing. File systems
// without RENAME_NOREPLACE get a check before the rename, which leaves a
// small race that only another process could use.
int RenameNoReplace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  struct stat st;
  if (lstat(to.c_str(), &st) == 0) {
    errno = EEXIST;
    return -1;
  }
  return rename(from.c_str(), to.c_str());
}

bool CopyData(int in, int out, const std::u16string& sourceFull, const std::u16string& targetFull) {
  std::vector<char> block(kCopyBlock);
  for (;;) {
    if (FailIfFaulted(FaultOp::Read, sourceFull)) return false;
    size_t got = 0;
    if (!ReadFully(in, block.data(), block.size(), &got)) return FailFromErrno();
    if (got == 0) return true;
    if (FailIfFaulted(FaultOp::Write, targetFull)) return false;
    size_t written = 0;
    if (!WriteFully(out, block.data(), got, &written)) return Fail(ErrorForPath(errno, {}));
    if (got < block.size()) return true;
  }
}

// The stored attributes, mode (and so READONLY) and times of the source; the
// attributes first, as a user who is not root cannot store them on a
// read-only file.
bool CopyMetadata(int in, const std::string& sourceHost, int out) {
  struct stat st;
  if (fstat(in, &st) != 0) return FailFromErrno();
  bool present = false;
  const DWORD stored = StoredAttributes(sourceHost, &present);
  if (present && !StoreAttributes(out, stored)) return FailFromErrno();
  if (fchmod(out, st.st_mode & 07777) != 0) return FailFromErrno();
  const timespec times[2] = {st.st_atim, st.st_mtim};
  return futimens(out, times) == 0 || FailFromErrno();
}

struct CopyTarget {
  const ResolvedPath* path;
  bool replace;       // an existing destination is replaced
  bool sync;          // on disk before returning
  DWORD existsError;  // reported when the destination appeared meanwhile
};

// Copies the open source to a temporary name beside the destination and
// renames it into place, so that a failure at any point leaves the
// destination as it was and removes the temporary file.
bool CopyIntoPlace(int in, const ResolvedPath& source, const CopyTarget& target) {
  const std::string& targetHost = target.path->host;
  std::string temp = HostFolderOf(targetHost) + "/.vqx-copy-XXXXXX";
  const int out = mkostemp(temp.data(), O_CLOEXEC);
  if (out < 0) return FailForPath(errno, targetHost);
  bool ok = CopyData(in, out, source.full, target.path->full) && CopyMetadata(in, source.host, out);
  if (ok && target.sync) {
    DWORD error = 0;
    if (FaultTriggered(FaultOp::Flush, target.path->full, &error)) {
      ok = Fail(error);
    } else if (fsync(out) != 0) {
      ok = FailFromErrno();
    }
  }
  if (close(out) != 0 && ok) ok = FailFromErrno();
  if (ok) {
    const int renamed = target.replace ? rename(temp.c_str(), targetHost.c_str()) : RenameNoReplace(temp, targetHost);
    if (renamed != 0) ok = errno == EEXIST ? Fail(target.existsError) : FailForPath(errno, targetHost);
  }
  if (!ok) {
    const DWORD error = GetLastError();
    unlink(temp.c_str());
    return Fail(error);
  }
  if (target.sync && !SyncFolderOf(targetHost)) return FailFromErrno();
  return true;
}

// Whether the name may go: not while an open of it denies deletion.
bool CheckDeletable(const HostStat& status) {
  return ShareModeLock::Check(status.device, status.inode, kShareDelete, kShareRead | kShareWrite | kShareDelete);
}

// The destination checks shared by CopyFile and MoveFileEx: an existing one is
// replaced only when asked, and never when it is a folder, read-only or open
// without FILE_SHARE_DELETE.
bool CheckReplaceable(const std::string& targetHost, bool replace, DWORD existsError) {
  HostStat existing;
  if (!StatPath(targetHost, false, &existing)) return true;
  if (!replace) return Fail(existsError);
  if (S_ISDIR(existing.mode)) return Fail(ERROR_ACCESS_DENIED);
  if (!S_ISLNK(existing.mode) && IsReadOnlyMode(existing.mode)) return Fail(ERROR_ACCESS_DENIED);
  return CheckDeletable(existing);
}

bool MoveByCopy(const ResolvedPath& source, const ResolvedPath& target, DWORD flags) {
  const int in = open(source.host.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (in < 0) return FailForPath(errno, source.host);
  const CopyTarget copyTarget{&target, (flags & MOVEFILE_REPLACE_EXISTING) != 0, (flags & MOVEFILE_WRITE_THROUGH) != 0,
                              ERROR_ALREADY_EXISTS};
  const bool copied = CopyIntoPlace(in, source, copyTarget);
  close(in);
  if (!copied) return false;
  // The copy is in place; a source that cannot be deleted stays too, so
  // nothing is lost, and the caller hears of it.
  if (unlink(source.host.c_str()) != 0) return FailForPath(errno, source.host);
  return true;
}

// The host name the destination gets: a destination that resolves to the
// source itself (another case of the same name) takes the new spelling.
std::string DestinationHost(const ResolvedPath& source, const ResolvedPath& target) {
  if (target.host != source.host) return target.host;
  return HostFolderOf(source.host) + "/" + Utf8FromUtf16(target.windows.names.back());
}

bool MoveNow(const ResolvedPath& source, ResolvedPath target, DWORD flags) {
  if (FailIfFaulted(FaultOp::Move, source.full, target.full)) return false;
  if (source.windows.IsRoot() || target.windows.IsRoot()) return Fail(ERROR_ACCESS_DENIED);
  HostStat from;
  if (!StatPath(source.host, false, &from)) return FailForPath(errno, source.host);
  if (!CheckDeletable(from)) return false;
  target.host = DestinationHost(source, target);
  if (target.host == source.host) return true;
  const bool replace = (flags & MOVEFILE_REPLACE_EXISTING) != 0;
  if (!CheckReplaceable(target.host, replace, ERROR_ALREADY_EXISTS)) return false;
  HostStat existing;
  if (S_ISDIR(from.mode) && StatPath(target.host, false, &existing)) return Fail(ERROR_ACCESS_DENIED);
  const int renamed =
      replace ? rename(source.host.c_str(), target.host.c_str()) : RenameNoReplace(source.host, target.host);
  if (renamed != 0) {
    if (errno == EEXIST) return Fail(ERROR_ALREADY_EXISTS);
    if (errno != EXDEV) return FailForPath(errno, target.host);
    if (!(flags & MOVEFILE_COPY_ALLOWED) || !S_ISREG(from.mode)) return Fail(ERROR_NOT_SAME_DEVICE);
    return MoveByCopy(source, target, flags);
  }
  if (flags & MOVEFILE_WRITE_THROUGH) {
    if (FailIfFaulted(FaultOp::Flush, target.full)) return false;
    if (!SyncFolderOf(target.host) || !SyncFolderOf(source.host)) return FailFromErrno();
  }
  return true;
}

}  // namespace

RebootOperationWriter SetRebootOperationWriter(RebootOperationWriter writer) {
  return rebootOperationWriter.exchange(writer);
}

BOOL RecordFileOperationAtReboot(const std::u16string& from, const std::u16string& toOrEmpty, bool replaceExisting) {
  const RebootOperationWriter writer = rebootOperationWriter.load();
  if (!writer) return Fail(ERROR_CALL_NOT_IMPLEMENTED);
  return writer(from, toOrEmpty, replaceExisting);
}

}  // namespace platform

using platform::ResolvedPath;

BOOL DeleteFileW(LPCWSTR fileName) {
  ResolvedPath path;
  if (!platform::ResolvePath(fileName, &path)) return FALSE;
  if (platform::FailIfFaulted(platform::FaultOp::Delete, path.full)) return FALSE;
  platform::HostStat status;
  if (!platform::StatPath(path.host, false, &status)) return platform::FailForPath(errno, path.host);
  if (S_ISDIR(status.mode)) return platform::Fail(ERROR_ACCESS_DENIED);
  if (!S_ISLNK(status.mode) && platform::IsReadOnlyMode(status.mode)) return platform::Fail(ERROR_ACCESS_DENIED);
  if (!platform::CheckDeletable(status)) return FALSE;
  if (unlink(path.host.c_str()) != 0) return platform::FailForPath(errno, path.host);
  return TRUE;
}

BOOL DeleteFileA(LPCSTR fileName) { return DeleteFileW(platform::WideFromAnsi(fileName).get()); }

BOOL MoveFileExW(LPCWSTR existingFileName, LPCWSTR newFileName, DWORD flags) {
  ResolvedPath source;
  ResolvedPath target;
  if (!platform::ResolvePath(existingFileName, &source)) return FALSE;
  if (flags & MOVEFILE_DELAY_UNTIL_REBOOT) {
    // Windows 9x has no delayed operations (programs write wininit.ini).
    if (!platform::Machine().IsNt()) return platform::Fail(ERROR_CALL_NOT_IMPLEMENTED);
    if (newFileName && !platform::ResolvePath(newFileName, &target)) return FALSE;
    return platform::RecordFileOperationAtReboot(source.full, newFileName ? target.full : std::u16string(),
                                                 (flags & MOVEFILE_REPLACE_EXISTING) != 0);
  }
  if (!newFileName) return platform::Fail(ERROR_INVALID_PARAMETER);
  if (!platform::ResolvePath(newFileName, &target)) return FALSE;
  return platform::MoveNow(source, std::move(target), flags) ? TRUE : FALSE;
}

BOOL MoveFileExA(LPCSTR existingFileName, LPCSTR newFileName, DWORD flags) {
  return MoveFileExW(platform::WideFromAnsi(existingFileName).get(), platform::WideFromAnsi(newFileName).get(), flags);
}

BOOL MoveFileW(LPCWSTR existingFileName, LPCWSTR newFileName) {
  return MoveFileExW(existingFileName, newFileName, MOVEFILE_COPY_ALLOWED);
}

BOOL MoveFileA(LPCSTR existingFileName, LPCSTR newFileName) {
  return MoveFileExA(existingFileName, newFileName, MOVEFILE_COPY_ALLOWED);
}

BOOL CopyFileW(LPCWSTR existingFileName, LPCWSTR newFileName, BOOL failIfExists) {
  ResolvedPath source;
  ResolvedPath target;
  if (!platform::ResolvePath(existingFileName, &source) || !platform::ResolvePath(newFileName, &target)) return FALSE;
  if (platform::FailIfFaulted(platform::FaultOp::Copy, source.full, target.full)) return FALSE;
  const int in = open(source.host.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return platform::FailForPath(errno, source.host);
  platform::HostStat from;
  platform::HostStat to;
  bool ok = platform::StatFile(in, &from) || platform::FailFromErrno();
  if (ok && S_ISDIR(from.mode)) ok = platform::Fail(ERROR_ACCESS_DENIED);
  if (ok && platform::StatPath(target.host, true, &to) && to.device == from.device && to.inode == from.inode) {
    ok = platform::Fail(ERROR_SHARING_VIOLATION);
  }
  if (ok) ok = platform::CheckReplaceable(target.host, !failIfExists, ERROR_FILE_EXISTS);
  if (ok) ok = platform::CopyIntoPlace(in, source, {&target, !failIfExists, false, ERROR_FILE_EXISTS});
  const DWORD error = GetLastError();
  close(in);
  if (!ok) return platform::Fail(error);
  return TRUE;
}

BOOL CopyFileA(LPCSTR existingFileName, LPCSTR newFileName, BOOL failIfExists) {
  return CopyFileW(platform::WideFromAnsi(existingFileName).get(), platform::WideFromAnsi(newFileName).get(),
                   failIfExists);
}

BOOL CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES /*securityAttributes*/) {
  ResolvedPath path;
  if (!platform::ResolvePath(pathName, &path)) return FALSE;
  if (platform::FailIfFaulted(platform::FaultOp::CreateFolder, path.full)) return FALSE;
  if (path.windows.IsRoot()) return platform::Fail(ERROR_ACCESS_DENIED);
  if (mkdir(path.host.c_str(), 0777) == 0) return TRUE;
  if (errno == EEXIST) return platform::Fail(ERROR_ALREADY_EXISTS);
  return platform::FailForPath(errno, path.host);
}

BOOL CreateDirectoryA(LPCSTR pathName, LPSECURITY_ATTRIBUTES securityAttributes) {
  return CreateDirectoryW(platform::WideFromAnsi(pathName).get(), securityAttributes);
}

BOOL RemoveDirectoryW(LPCWSTR pathName) {
  ResolvedPath path;
  if (!platform::ResolvePath(pathName, &path)) return FALSE;
  if (platform::FailIfFaulted(platform::FaultOp::RemoveFolder, path.full)) return FALSE;
  if (path.windows.IsRoot()) return platform::Fail(ERROR_ACCESS_DENIED);
  platform::HostStat status;
  if (!platform::StatPath(path.host, false, &status)) return platform::FailForPath(errno, path.host);
  if (S_ISLNK(status.mode)) {
    // A link to a folder is removed itself; what it points to is left alone.
    platform::HostStat target;
    if (!platform::StatPath(path.host, true, &target) || !S_ISDIR(target.mode)) return platform::Fail(ERROR_DIRECTORY);
    return unlink(path.host.c_str()) == 0 ? TRUE : platform::FailForPath(errno, path.host);
  }
  if (!S_ISDIR(status.mode)) return platform::Fail(ERROR_DIRECTORY);
  if (platform::IsReadOnlyMode(status.mode)) return platform::Fail(ERROR_ACCESS_DENIED);
  if (rmdir(path.host.c_str()) == 0) return TRUE;
  if (errno == ENOTEMPTY || errno == EEXIST) return platform::Fail(ERROR_DIR_NOT_EMPTY);
  return platform::FailForPath(errno, path.host);
}

BOOL RemoveDirectoryA(LPCSTR pathName) { return RemoveDirectoryW(platform::WideFromAnsi(pathName).get()); }
