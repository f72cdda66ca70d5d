// SOCK_SEQPACKET sockets under the machine root.
#include "platform/kernel/pipes/unix_socket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/base/codepage.h"
#include "platform/base/machine.h"

namespace platform {
namespace {

// Makes the SOCK_SEQPACKET sockets behind the pipes, names their files, moves whole messages and
// checks the peer's user. Connecting and listening both run through WithAddress, which prepares
// the address and socket, runs the caller's step and keeps errno intact while it cleans up. The
// one setting shared by all threads is this user id, where -1 stands for the process's own;
// PeerAllowed reads it through ExpectedPeerUser.
std::atomic<long> expectedUser{-1};
std::once_flag resetRegistered;

// An address for the socket at `path`; a path too long for sun_path (108
// bytes, which a deep temporary machine root can pass) is reached through
// the folder's descriptor (`folderFd`, which the caller closes).
bool AddressOf(const std::string& path, sockaddr_un* address, int* folderFd) {
  *folderFd = -1;
  address->sun_family = AF_UNIX;
  std::string target = path;
  // With 108 bytes, a path of 107 still fits beside its terminator; one of 108 becomes something
  // like /proc/self/fd/7/name.
  if (target.size() >= sizeof address->sun_path) {
    const size_t slash = path.find_last_of('/');
    *folderFd = open(path.substr(0, slash).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (*folderFd < 0) return false;
    target = "/proc/self/fd/" + std::to_string(*folderFd) + path.substr(slash);
    if (target.size() >= sizeof address->sun_path) return errno = ENAMETOOLONG, false;
  }
  std::memcpy(address->sun_path, target.c_str(), target.size() + 1);
  return true;
}

// Runs `call` on a new socket bound or connected to `path`; the socket, or
// -1 with errno set.
template <typename Call>
int WithAddress(const std::string& path, int flags, Call call) {
  sockaddr_un address{};
  int folderFd = -1;
  if (!AddressOf(path, &address, &folderFd)) return -1;
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | flags, 0);
  int error = fd < 0 ? errno : 0;
  // errno is copied at once, since the close calls below may overwrite it before it is restored
  // for the caller.
  if (fd >= 0 && !call(fd, reinterpret_cast<sockaddr*>(&address))) error = errno;
  // Only now may the folder be closed: the address can lead through this descriptor, and bind or
  // connect has to resolve it first.
  if (folderFd >= 0) close(folderFd);
  if (error) {
    if (fd >= 0) close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

}  // namespace

std::string RuntimeFolder(const char* leaf) {
  const std::string folder = MachineRoot() + "/run/" + leaf;
  mkdir(folder.c_str(), 0700);
  return folder;
}

std::string SocketFileName(std::string_view prefix, std::u16string_view name) {
  std::u16string folded(name);
  // Folding comes before the encoding, so names that differ only in case share one file. "My Pipe"
  // becomes my%20pipe; '%' itself becomes %25, so encoded names do not collide.
  for (char16_t& c : folded) c = LowerCaseUnit(c);
  std::string file(prefix);
  // The bytes are taken as unsigned: a negative char would be widened to more than two hex digits
  // and overrun `hex`.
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

int ConnectSocket(const std::string& path, bool nonBlocking) {
  return WithAddress(path, nonBlocking ? SOCK_NONBLOCK : 0, [](int fd, sockaddr* address) {
    int result;
    do {
      result = connect(fd, address, sizeof(sockaddr_un));
    } while (result != 0 && errno == EINTR);
    return result == 0;
  });
}

int ListenOnSocket(const std::string& path, int backlog) {
  return WithAddress(path, 0, [&path, backlog](int fd, sockaddr* address) {
    // The mode is set before listen, because nobody can connect until the socket listens.
    return bind(fd, address, sizeof(sockaddr_un)) == 0 && chmod(path.c_str(), 0600) == 0 && listen(fd, backlog) == 0;
  });
}

int ListenOnSocketInPlace(const std::string& path, int backlog) {
  static std::atomic<unsigned> counter{0};
  // Process id and counter keep the name apart from those of other processes and threads, for
  // example t-1234-0 and then t-1234-1. Relaxed order is enough, as only uniqueness matters.
  const std::string bound = path.substr(0, path.find_last_of('/')) + "/t-" + std::to_string(getpid()) + "-" +
                            std::to_string(counter.fetch_add(1, std::memory_order_relaxed));
  unlink(bound.c_str());  // left by an earlier process of the same id
  const int fd = ListenOnSocket(bound, backlog);
  if (fd < 0) return -1;
  // rename swaps the file in one step, and the socket goes on listening under its new name.
  if (rename(bound.c_str(), path.c_str()) != 0) {
    const int error = errno;
    unlink(bound.c_str());
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

uid_t ExpectedPeerUser() {
  const long expected = expectedUser.load();
  return expected >= 0 ? static_cast<uid_t>(expected) : geteuid();
}

bool PeerAllowed(int fd) {
  ucred peer{};
  socklen_t length = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) return false;
  return peer.uid == ExpectedPeerUser() || peer.uid == 0;
}

void ExpectPeerUserForTests(long uid) {
  // Registered once however often tests call this, so the callbacks do not pile up.
  std::call_once(resetRegistered, [] { OnMachineChanged([] { expectedUser = -1; }); });
  expectedUser = uid < 0 ? -1 : uid;
}

ssize_t SendMessageBytes(int fd, const void* data, size_t size) {
  ssize_t sent;
  do {
    // MSG_NOSIGNAL turns a vanished reader into an EPIPE error instead of a SIGPIPE that could end
    // the process.
    sent = send(fd, data, size, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  return sent;
}

ssize_t ReceiveMessageBytes(int fd, void* data, size_t size, bool* truncated) {
  msghdr header{};
  iovec part{data, size};
  header.msg_iov = &part;
  header.msg_iovlen = 1;
  ssize_t got;
  do {
    // recvmsg is used because it reports MSG_TRUNC. A 10-byte message read with size 4 returns 4
    // and sets `truncated`; the other 6 bytes are lost.
    got = recvmsg(fd, &header, 0);
  } while (got < 0 && errno == EINTR);
  if (truncated) *truncated = got >= 0 && (header.msg_flags & MSG_TRUNC);
  return got;
}

}  // namespace platform
