// Named pipes over Unix SOCK_SEQPACKET sockets.
#include "platform/kernel/pipes.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/base/machine.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/host_io.h"

namespace platform {
namespace {

constexpr std::u16string_view kPipeFolder = u"\\pipe\\";

class PipeObject : public KernelObject {
 public:
  PipeObject(int fd, bool canRead, bool canWrite)
      : KernelObject(ObjectKind::Pipe), fd_(fd), canRead_(canRead), canWrite_(canWrite) {}
  ~PipeObject() override { close(fd_); }

  BOOL Read(LPVOID buffer, DWORD size, LPDWORD read);
  BOOL Write(LPCVOID buffer, DWORD size, LPDWORD written);

 private:
  int fd_;
  bool canRead_, canWrite_;
  std::mutex mutex_;
  std::vector<char> rest_;  // what is left of a message read in part
  size_t restAt_ = 0;
};

// Hands out what is left of a message; ERROR_MORE_DATA while more remains.
BOOL GiveRest(std::vector<char>& rest, size_t& at, LPVOID buffer, DWORD size, LPDWORD read) {
  const size_t count = std::min<size_t>(size, rest.size() - at);
  std::memcpy(buffer, rest.data() + at, count);
  at += count;
  if (read) *read = static_cast<DWORD>(count);
  if (at < rest.size()) return Fail(ERROR_MORE_DATA);
  rest.clear();
  at = 0;
  return TRUE;
}

BOOL PipeObject::Read(LPVOID buffer, DWORD size, LPDWORD read) {
  if (read) *read = 0;
  if (!canRead_) return Fail(ERROR_ACCESS_DENIED);
  std::lock_guard<std::mutex> lock(mutex_);
  if (!rest_.empty()) return GiveRest(rest_, restAt_, buffer, size, read);
  ssize_t length;
  do {
    length = recv(fd_, nullptr, 0, MSG_PEEK | MSG_TRUNC);
  } while (length < 0 && errno == EINTR);
  if (length < 0) return FailFromErrno();
  if (length == 0) return Fail(ERROR_BROKEN_PIPE);
  rest_.resize(static_cast<size_t>(length));
  if (recv(fd_, rest_.data(), rest_.size(), 0) != length) {
    rest_.clear();
    return FailFromErrno();
  }
  return GiveRest(rest_, restAt_, buffer, size, read);
}

BOOL PipeObject::Write(LPCVOID buffer, DWORD size, LPDWORD written) {
  if (written) *written = 0;
  if (!canWrite_) return Fail(ERROR_ACCESS_DENIED);
  ssize_t sent;
  do {
    sent = send(fd_, buffer, size, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  if (sent < 0) return Fail(errno == EPIPE || errno == ECONNRESET ? ERROR_NO_DATA : Win32ErrorFromErrno(errno));
  if (written) *written = static_cast<DWORD>(sent);
  return TRUE;
}

// Whether the other end of a connected socket runs as this user or root.
bool PeerAllowed(int fd) {
  ucred peer{};
  socklen_t length = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) return false;
  return peer.uid == geteuid() || peer.uid == 0;
}

// "\\server\pipe\name" taken apart; false with the last error set.
bool SplitPipePath(std::u16string_view path, std::u16string* name) {
  if (!IsPipePath(path)) return Fail(ERROR_INVALID_NAME);
  const size_t serverEnd = path.find(u'\\', 2);
  const std::u16string_view server = path.substr(2, serverEnd - 2);
  if (server != u"." && CompareNoCase(server, Utf16FromUtf8(Machine().computerName)) != 0) {
    return Fail(ERROR_BAD_NETPATH);
  }
  *name = std::u16string(path.substr(serverEnd + kPipeFolder.size()));
  if (name->empty()) return Fail(ERROR_INVALID_NAME);
  return true;
}

// The socket's file for a pipe name: case folded, unsafe bytes as %XX.
std::string SocketFile(const std::u16string& name) {
  std::u16string folded = name;
  for (char16_t& c : folded) c = LowerCaseUnit(c);
  std::string file = "p-";
  for (unsigned char c : Utf8FromUtf16(folded)) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.') {
      file += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      file += hex;
    }
  }
  return file;
}

// The folder of the pipes, made when missing.
std::string PipeFolder() {
  const std::string folder = MachineRoot() + "/run/pipes";
  mkdir(folder.c_str(), 0700);
  return folder;
}

// An address for the socket at `path`; a path too long for one is reached
// through the folder's descriptor (`folderFd`, which the caller closes).
bool AddressOf(const std::string& path, sockaddr_un* address, int* folderFd) {
  *folderFd = -1;
  address->sun_family = AF_UNIX;
  std::string target = path;
  if (target.size() >= sizeof address->sun_path) {
    const size_t slash = path.find_last_of('/');
    *folderFd = open(path.substr(0, slash).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (*folderFd < 0) return FailFromErrno();
    target = "/proc/self/fd/" + std::to_string(*folderFd) + path.substr(slash);
    if (target.size() >= sizeof address->sun_path) return Fail(ERROR_FILENAME_EXCED_RANGE);
  }
  std::memcpy(address->sun_path, target.c_str(), target.size() + 1);
  return true;
}

// Connects to the socket at `path`: the descriptor, or -1 with errno set.
int Connect(const std::string& path) {
  sockaddr_un address{};
  int folderFd = -1;
  if (!AddressOf(path, &address, &folderFd)) return errno = ENAMETOOLONG, -1;
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  int error = 0;
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) error = errno;
  if (folderFd >= 0) close(folderFd);
  if (fd < 0 || error) {
    if (fd >= 0) close(fd);
    errno = error ? error : errno;
    return -1;
  }
  return fd;
}

std::shared_ptr<PipeObject> LookupPipe(HANDLE handle) {
  std::shared_ptr<KernelObject> object = LookupAnyHandle(handle);
  SetLastError(ERROR_SUCCESS);
  return object && object->Kind() == ObjectKind::Pipe ? std::static_pointer_cast<PipeObject>(object) : nullptr;
}

BOOL Wait(std::u16string_view path) {
  std::u16string name;
  if (!SplitPipePath(path, &name)) return FALSE;
  struct stat status;
  const std::string file = PipeFolder() + "/" + SocketFile(name);
  if (stat(file.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode)) return Fail(ERROR_FILE_NOT_FOUND);
  return TRUE;
}

}  // namespace

bool IsPipePath(std::u16string_view path) {
  if (path.size() < 4 || path[0] != u'\\' || path[1] != u'\\') return false;
  const size_t serverEnd = path.find(u'\\', 2);
  if (serverEnd == std::u16string_view::npos || serverEnd == 2) return false;
  return CompareNoCase(path.substr(serverEnd, kPipeFolder.size()), kPipeFolder) == 0;
}

HANDLE OpenPipeClient(std::u16string_view path, bool canRead, bool canWrite) {
  std::u16string name;
  if (!SplitPipePath(path, &name)) return INVALID_HANDLE_VALUE;
  const int fd = Connect(PipeFolder() + "/" + SocketFile(name));
  if (fd < 0) {
    // No socket, or one that nobody listens on any more.
    Fail(errno == ENOENT || errno == ECONNREFUSED ? ERROR_FILE_NOT_FOUND
         : errno == EAGAIN                        ? ERROR_PIPE_BUSY
                                                  : Win32ErrorFromErrno(errno));
    return INVALID_HANDLE_VALUE;
  }
  if (!PeerAllowed(fd)) {
    close(fd);
    Fail(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  HANDLE handle = InsertHandle(std::make_shared<PipeObject>(fd, canRead, canWrite));
  return handle ? handle : INVALID_HANDLE_VALUE;
}

BOOL ReadPipe(HANDLE pipe, LPVOID buffer, DWORD size, LPDWORD read, bool* handled) {
  std::shared_ptr<PipeObject> object = LookupPipe(pipe);
  *handled = object != nullptr;
  return object ? object->Read(buffer, size, read) : FALSE;
}

BOOL WritePipe(HANDLE pipe, LPCVOID buffer, DWORD size, LPDWORD written, bool* handled) {
  std::shared_ptr<PipeObject> object = LookupPipe(pipe);
  *handled = object != nullptr;
  return object ? object->Write(buffer, size, written) : FALSE;
}

std::unique_ptr<PipeListener> PipeListener::Listen(std::u16string_view path) {
  std::u16string name;
  if (!SplitPipePath(path, &name)) return nullptr;
  const std::string file = PipeFolder() + "/" + SocketFile(name);
  const int existing = Connect(file);
  if (existing >= 0) {
    close(existing);
    return Fail(ERROR_PIPE_BUSY), nullptr;
  }
  // A socket nobody listens on is what a server that died left.
  if (errno == ECONNREFUSED) unlink(file.c_str());
  sockaddr_un address{};
  int folderFd = -1;
  if (!AddressOf(file, &address, &folderFd)) return nullptr;
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  const bool ok = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                  chmod(file.c_str(), 0600) == 0 && listen(fd, SOMAXCONN) == 0;
  const int error = errno;
  if (folderFd >= 0) close(folderFd);
  if (!ok) {
    if (fd >= 0) close(fd);
    return Fail(error == EADDRINUSE ? ERROR_PIPE_BUSY : Win32ErrorFromErrno(error)), nullptr;
  }
  return std::unique_ptr<PipeListener>(new PipeListener(fd, file));
}

PipeListener::~PipeListener() {
  unlink(path_.c_str());
  close(fd_);
}

HANDLE PipeListener::Accept() {
  for (;;) {
    const int fd = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      FailFromErrno();
      return INVALID_HANDLE_VALUE;
    }
    if (!PeerAllowed(fd)) {
      close(fd);
      continue;
    }
    HANDLE handle = InsertHandle(std::make_shared<PipeObject>(fd, true, true));
    return handle ? handle : INVALID_HANDLE_VALUE;
  }
}

}  // namespace platform

BOOL WaitNamedPipeW(LPCWSTR name, DWORD) {
  if (!name) return platform::Fail(ERROR_INVALID_PARAMETER);
  return platform::Wait(name);
}

BOOL WaitNamedPipeA(LPCSTR name, DWORD timeout) { return WaitNamedPipeW(platform::WideFromAnsi(name).get(), timeout); }
