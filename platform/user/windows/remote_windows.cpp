// Published windows and the handles of other processes' windows.
#include "platform/user/windows/remote_windows.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/error.h"
#include "platform/kernel/pipes/unix_socket.h"
#include "platform/user/message_queue.h"
#include "platform/user/messages.h"
#include "platform/user/windows/window_object.h"

namespace platform {
namespace {

// One request: a header and, for WM_COPYDATA, the data. The reply to a
// send is one RemoteReply.
enum RequestKind : uint32_t { kSend = 1, kPost = 2 };
// Crosses the socket as raw bytes, so sender and owner must agree on the layout: 4 + 4 + 8 + 8 =
// 24 bytes without padding. The data of WM_COPYDATA follows directly.
struct RemoteRequest {
  uint32_t kind;
  uint32_t message;
  uint64_t wParam;
  uint64_t lParam;  // dwData for WM_COPYDATA
};
// `ok` tells whether the window still existed after handling the message; `error` is the last
// error on the serving thread by then.
struct RemoteReply {
  int64_t result;
  uint32_t ok;
  uint32_t error;
};

// How long the owner waits for a connected sender's request.
constexpr int kRequestWaitSeconds = 5;

// Asked on both sides: by the sender before it connects, and by Serve of what arrives.
bool CarriedAcross(UINT message) {
  return message == WM_COPYDATA || message == WM_NULL || message == WM_CLOSE || message == WM_QUIT ||
         message == WM_COMMAND || message >= WM_USER;
}

// --- The owner's side ---

struct Publication {
  // The table's own descriptor of the listening socket, kept for shutting it down; the serving
  // thread has a duplicate.
  int fd;
  std::string path;
};

// PublishWindow holds the mutex from its check to its insertion, so two threads can't publish the
// same window twice.
struct Publications {
  std::mutex mutex;
  std::map<HWND, Publication> byWindow;
};

// Never destroyed, so it can still be used while the process exits.
Publications& Published() {
  static Publications* published = new Publications;
  return *published;
}

// Answers one request of a connected sender; false when the connection is
// done with.
bool Serve(HWND window, int connection) {
  // Room for the largest request, 24 + 65536 bytes; a longer one arrives truncated and ends the
  // connection.
  std::vector<char> buffer(sizeof(RemoteRequest) + kMaxRemoteCopyData);
  bool truncated = false;
  const ssize_t got = ReceiveMessageBytes(connection, buffer.data(), buffer.size(), &truncated);
  // Also covers -1 for an error or timeout and 0 for a closed connection. The cast keeps the
  // comparison signed; otherwise -1 would pass as a huge size.
  if (got < static_cast<ssize_t>(sizeof(RemoteRequest)) || truncated) return false;
  RemoteRequest request;
  std::memcpy(&request, buffer.data(), sizeof request);
  const size_t dataSize = static_cast<size_t>(got) - sizeof request;
  if (!CarriedAcross(request.message) || (request.message != WM_COPYDATA && dataSize != 0)) return false;
  const WPARAM wParam = static_cast<WPARAM>(request.wParam);
  LPARAM lParam = static_cast<LPARAM>(request.lParam);
  COPYDATASTRUCT copy{};
  if (request.message == WM_COPYDATA) {
    copy = COPYDATASTRUCT{static_cast<ULONG_PTR>(request.lParam), static_cast<DWORD>(dataSize),
                          dataSize ? buffer.data() + sizeof request : nullptr};
    // The sender's pointer has no meaning here, so the message gets a local structure pointing
    // into `buffer`. Both last until SendMessageW returns.
    lParam = reinterpret_cast<LPARAM>(&copy);
  }
  // A post gets no reply. WM_COPYDATA is not posted, as its data would be gone before the window's
  // thread read it.
  if (request.kind == kPost) {
    if (request.message != WM_COPYDATA) PostMessageW(window, request.message, wParam, lParam);
    return true;
  }
  if (request.kind != kSend) return false;
  // Keeps an error left by an earlier request on this thread out of the reply.
  SetLastError(ERROR_SUCCESS);
  const LRESULT result = SendMessageW(window, request.message, wParam, lParam);
  const RemoteReply reply{static_cast<int64_t>(result), IsWindow(window) ? 1u : 0u, GetLastError()};
  return SendMessageBytes(connection, &reply, sizeof reply) == static_cast<ssize_t>(sizeof reply);
}

// The owner's thread of one published window: takes the senders one after
// the other until the window is withdrawn (its socket shut down).
void ServeWindow(HWND window, int listening) {
  for (;;) {
    // Blocks until a sender connects. WithdrawWindow's shutdown makes it fail, which ends the loop
    // and closes this thread's descriptor.
    const int connection = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      break;
    }
    if (PeerAllowed(connection)) {
      // Senders are served one at a time, so a silent connection would hold up the others without
      // this limit, which applies to each receive.
      const timeval limit{kRequestWaitSeconds, 0};
      setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
      while (Serve(window, connection)) {
      }
    }
    close(connection);
  }
  close(listening);
}

// --- The sender's side ---

struct Proxies {
  // The two maps mirror each other and change together under this mutex. Entries are never
  // removed, so a path keeps its handle for the life of the process.
  std::mutex mutex;
  std::map<HWND, std::string> pathOf;
  std::map<std::string, HWND> handleOf;
};

Proxies& KnownProxies() {
  static Proxies* proxies = new Proxies;
  return *proxies;
}

// Copies the path out, so that the socket work that follows runs without the lock.
bool ProxyPath(HWND window, std::string* path) {
  Proxies& proxies = KnownProxies();
  std::lock_guard<std::mutex> lock(proxies.mutex);
  auto found = proxies.pathOf.find(window);
  if (found == proxies.pathOf.end()) return false;
  *path = found->second;
  return true;
}

// A connection to the window's owner, checked; -1 with the last error set.
int ConnectTo(HWND window) {
  std::string path;
  if (!ProxyPath(window, &path)) return Fail(ERROR_INVALID_WINDOW_HANDLE), -1;
  const int fd = ConnectSocket(path);
  if (fd < 0) {
    if (errno == ECONNREFUSED) unlink(path.c_str());  // left by a process that died
    return Fail(ERROR_INVALID_WINDOW_HANDLE), -1;
  }
  if (!PeerAllowed(fd)) {
    close(fd);
    return Fail(ERROR_ACCESS_DENIED), -1;
  }
  return fd;
}

HWND ProxyFor(const std::string& path) {
  Proxies& proxies = KnownProxies();
  {
    std::lock_guard<std::mutex> lock(proxies.mutex);
    auto found = proxies.handleOf.find(path);
    if (found != proxies.handleOf.end()) return found->second;
  }
  HWND handle;
  {
    // Numbers come from the counter of the window tables, so that a proxy and a local window don't
    // share a handle. This lock and the proxies' lock are never held together here.
    WindowStateTables& state = WindowState();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    handle = reinterpret_cast<HWND>(state.nextHandle);
    state.nextHandle += 4;
  }
  std::lock_guard<std::mutex> lock(proxies.mutex);
  // Another thread may have added the path between the two locks. Then emplace keeps that entry,
  // its handle is returned and the new number goes unused.
  auto [found, added] = proxies.handleOf.emplace(path, handle);
  if (added) proxies.pathOf[handle] = path;
  return found->second;
}

// Sends one request; the reply of a send into *reply, waited for at most
// `timeout` ms (INFINITE: without limit; ERROR_TIMEOUT after it).
bool Deliver(HWND window, const RemoteRequest& request, const void* data, size_t size, RemoteReply* reply,
             DWORD timeout) {
  const int fd = ConnectTo(window);
  if (fd < 0) return false;
  if (timeout != INFINITE) {
    // A limit of 0 would mean none to the socket.
    const DWORD ms = timeout ? timeout : 1;
    // 1500 ms becomes 1 s and 500000 microseconds.
    const timeval limit{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>((ms % 1000) * 1000)};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  }
  // Header and data go out in a single send, because the receiver takes one socket message as one
  // request.
  std::vector<char> message(sizeof request + size);
  std::memcpy(message.data(), &request, sizeof request);
  if (size) std::memcpy(message.data() + sizeof request, data, size);
  bool ok = SendMessageBytes(fd, message.data(), message.size()) == static_cast<ssize_t>(message.size());
  if (ok && reply) {
    bool truncated = false;
    ok = ReceiveMessageBytes(fd, reply, sizeof *reply, &truncated) == static_cast<ssize_t>(sizeof *reply) && !truncated;
  }
  // Worked out before close, which may change errno. EAGAIN is how a socket reports that its time
  // limit ran out.
  const bool timedOut = !ok && (errno == EAGAIN || errno == EWOULDBLOCK);
  close(fd);
  if (!ok) Fail(timedOut ? ERROR_TIMEOUT : ERROR_INVALID_WINDOW_HANDLE);
  return ok;
}

}  // namespace

BOOL PublishWindow(HWND window) {
  std::u16string cls;
  {
    std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
    Window* w = FindWindowObject(window);
    // Child windows can't be published. The class name is copied so that the window lock is
    // released before the socket is made.
    if (!w || (w->style & WS_CHILD)) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    cls = w->cls->name;
  }
  Publications& published = Published();
  std::lock_guard<std::mutex> lock(published.mutex);
  if (published.byWindow.count(window)) return TRUE;
  char tail[48];
  // Process 1234 and handle 0x10 give "~1234~10". FindRemoteWindow relies on this form to pass
  // over its own process's windows.
  std::snprintf(tail, sizeof tail, "~%ld~%lx", static_cast<long>(getpid()),
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(window)));
  const std::string path = RuntimeFolder("windows") + "/" + SocketFileName("w-", cls) + tail;
  // Put in place only once it listens: a process looking for the window
  // takes a socket it cannot connect to for one a dead process left, and
  // removes it.
  const int fd = ListenOnSocketInPlace(path);
  if (fd < 0) return FailFromErrno();
  // The thread gets its own duplicate, so the close in WithdrawWindow can't free a descriptor
  // number that the thread is still accepting on.
  const int serving = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (serving < 0) {
    close(fd);
    unlink(path.c_str());
    return FailFromErrno();
  }
  published.byWindow[window] = Publication{fd, path};
  std::thread(ServeWindow, window, serving).detach();
  return TRUE;
}

void WithdrawWindow(HWND window) {
  Publications& published = Published();
  std::lock_guard<std::mutex> lock(published.mutex);
  auto found = published.byWindow.find(window);
  if (found == published.byWindow.end()) return;
  // Removed first, so that no new sender finds the window while it is being withdrawn.
  unlink(found->second.path.c_str());
  // Wakes the serving thread, which closes its own descriptor.
  shutdown(found->second.fd, SHUT_RDWR);
  // Closing alone would not end the thread's wait, since its duplicate keeps the socket open.
  close(found->second.fd);
  published.byWindow.erase(found);
}

HWND FindRemoteWindow(const std::u16string& cls) {
  const std::string folder = RuntimeFolder("windows");
  // The "~" ends the class part, so a class whose file name merely begins the same doesn't match.
  const std::string prefix = SocketFileName("w-", cls) + "~";
  const std::string own = "~" + std::to_string(getpid()) + "~";
  std::vector<std::string> candidates;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      // The second test looks for the process part at the "~" that ends the prefix. With prefix
      // "w-abc~" and process 1234, "w-abc~1234~10" has it at index 5 and is skipped as this
      // process's own.
      if (name.compare(0, prefix.size(), prefix) == 0 && name.find(own, prefix.size() - 1) != prefix.size() - 1) {
        candidates.push_back(folder + "/" + name);
      }
    }
    closedir(dir);
  }
  for (const std::string& path : candidates) {
    const int fd = ConnectSocket(path);
    if (fd < 0) {
      if (errno == ECONNREFUSED) unlink(path.c_str());
      continue;
    }
    const bool allowed = PeerAllowed(fd);
    // The connection was just a probe. The owner reads 0 bytes from it and goes on to the next
    // sender.
    close(fd);
    if (allowed) return ProxyFor(path);
  }
  return nullptr;
}

// Looks in the table alone, so it stays true after the window is gone; RemoteWindowExists is the
// one that connects.
bool IsRemoteWindow(HWND window) {
  std::string path;
  return ProxyPath(window, &path);
}

bool RemoteWindowExists(HWND window) {
  const int fd = ConnectTo(window);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// A failure and a real result of 0 look alike here; the last error tells them apart.
LRESULT SendToRemoteWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  (void)SendToRemoteWindowWithin(window, message, wParam, lParam, INFINITE, &result);
  return result;
}

bool SendToRemoteWindowWithin(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD timeout, LRESULT* result) {
  *result = 0;
  if (!CarriedAcross(message)) return Fail(ERROR_INVALID_PARAMETER);
  RemoteRequest request{kSend, message, static_cast<uint64_t>(wParam), static_cast<uint64_t>(lParam)};
  const void* data = nullptr;
  size_t size = 0;
  if (message == WM_COPYDATA) {
    const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (!copy || copy->cbData > kMaxRemoteCopyData || (copy->cbData && !copy->lpData)) {
      return Fail(ERROR_INVALID_PARAMETER);
    }
    // dwData travels in place of the pointer, and Serve builds the structure again from it and the
    // data's size.
    request.lParam = copy->dwData;
    data = copy->lpData;
    size = copy->cbData;
  }
  RemoteReply reply{};
  if (!Deliver(window, request, data, size, &reply, timeout)) return false;
  // Passes the owner's last error on to the caller, as if the window had been local.
  SetLastError(reply.ok ? reply.error : ERROR_INVALID_WINDOW_HANDLE);
  *result = static_cast<LRESULT>(reply.result);
  return reply.ok != 0;
}

BOOL PostToRemoteWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Tested first because CarriedAcross lets WM_COPYDATA through.
  if (message == WM_COPYDATA) return Fail(ERROR_MESSAGE_SYNC_ONLY);
  if (!CarriedAcross(message)) return Fail(ERROR_INVALID_PARAMETER);
  const RemoteRequest request{kPost, message, static_cast<uint64_t>(wParam), static_cast<uint64_t>(lParam)};
  // With no reply to wait for, TRUE means that the request went out, not that the window has
  // handled it.
  return Deliver(window, request, nullptr, 0, nullptr, INFINITE) ? TRUE : FALSE;
}

}  // namespace platform
