// The named-pipe stand-in's files: served names, listening instances, and the
// client's search for a free one.
#include "platform/kernel/pipes/pipe_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/base/machine.h"
#include "platform/kernel/pipes.h"
#include "platform/kernel/pipes/unix_socket.h"

namespace platform::pipes {
namespace {

constexpr std::u16string_view kPipeFolder = u"\\pipe\\";
// What a default time-out of 0 stands for.
constexpr DWORD kDefaultWait = 50;
// The longest a wait goes without looking again, should a change of the
// folder not be told.
constexpr int kLongestQuietWait = 100;

std::string Folder() { return RuntimeFolder("pipes"); }

// The prefix of the files of every instance of `name`.
std::string InstancePrefix(std::u16string_view name) { return SocketFileName("p-", name) + "~"; }

// The shape as it is kept in the lock file: six DWORDs in the host's order
// (the file never leaves the machine).
constexpr size_t kShapeWords = 6;

bool WriteShape(int fd, const PipeShape& shape) {
  const DWORD words[kShapeWords] = {shape.access,        shape.messageType ? 1u : 0u, shape.maxInstances,
                                    shape.outBufferSize, shape.inBufferSize,          shape.defaultTimeout};
  return ftruncate(fd, 0) == 0 && pwrite(fd, words, sizeof words, 0) == static_cast<ssize_t>(sizeof words);
}

bool ReadShape(int fd, PipeShape* shape) {
  DWORD words[kShapeWords];
  if (pread(fd, words, sizeof words, 0) != static_cast<ssize_t>(sizeof words)) return false;
  *shape = PipeShape{words[0], words[1] != 0, words[2], words[3], words[4], words[5] ? words[5] : kDefaultWait};
  return true;
}

// Removes the instance files a server of the name that died left behind.
void RemoveLeftInstances(std::u16string_view name) {
  const std::string folder = Folder();
  const std::string prefix = InstancePrefix(name);
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  while (dirent* entry = readdir(dir)) {
    if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0) unlinkat(dirfd(dir), entry->d_name, 0);
  }
  closedir(dir);
}

// The paths of the instance files of `name` that exist now, in the order of
// their instances, as a client meets them.
std::vector<std::string> InstanceFiles(std::u16string_view name) {
  std::vector<std::pair<unsigned long, std::string>> found;
  const std::string folder = Folder();
  const std::string prefix = InstancePrefix(name);
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) != 0) continue;
      found.emplace_back(std::strtoul(entry->d_name + prefix.size(), nullptr, 10), folder + "/" + entry->d_name);
    }
    closedir(dir);
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> files;
  for (auto& file : found) files.push_back(std::move(file.second));
  return files;
}

struct ServedNames {
  std::mutex mutex;
  std::map<std::string, std::weak_ptr<ServedName>> byFile;
};

ServedNames& Served() {
  static ServedNames* names = new ServedNames;  // never destroyed: used until exit
  return *names;
}

}  // namespace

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

std::string LockFileOf(std::u16string_view name) { return Folder() + "/" + SocketFileName("l-", name); }

std::string InstanceFileOf(std::u16string_view name, std::string_view tag) {
  return Folder() + "/" + InstancePrefix(name) + std::string(tag);
}

// Takes the name's lock for this process; the descriptor, or -1 with errno
// set (EWOULDBLOCK: another process holds it).
int LockName(const std::u16string& name, const PipeShape& shape) {
  const int fd = open(LockFileOf(name).c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 || !WriteShape(fd, shape)) {
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  RemoveLeftInstances(name);
  return fd;
}

std::shared_ptr<ServedName> ServeName(const std::u16string& name, const PipeShape& shape, bool first) {
  const std::string key = LockFileOf(name);
  ServedNames& names = Served();
  for (;;) {
    // Declared before the lock: a reference that goes last here must not
    // destroy the name while the lock is held (the destructor takes it).
    std::shared_ptr<ServedName> served;
    std::unique_lock<std::mutex> lock(names.mutex);
    auto found = names.byFile.find(key);
    if (found != names.byFile.end()) {
      served = found->second.lock();
      if (!served) {
        // Its last instance is going: its destructor lets the lock go and
        // takes the entry out, under this mutex.
        lock.unlock();
        std::this_thread::yield();
        continue;
      }
      if (first) return Fail(ERROR_ACCESS_DENIED), nullptr;
      return served;
    }
    const int fd = LockName(name, shape);
    if (fd < 0) {
      if (errno == EWOULDBLOCK) return Fail(first ? ERROR_ACCESS_DENIED : ERROR_PIPE_BUSY), nullptr;
      return FailFromErrno(), nullptr;
    }
    served.reset(new ServedName(name, shape, fd));
    names.byFile[key] = served;
    return served;
  }
}

ServedName::~ServedName() {
  // Under the list's lock, so that a new server of the name in this process
  // finds the lock free once it finds no entry. The file stays (see the
  // header).
  ServedNames& names = Served();
  std::lock_guard<std::mutex> lock(names.mutex);
  names.byFile.erase(LockFileOf(name_));
  close(lockFd_);
}

int ServedName::AddInstance() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (shape_.maxInstances != PIPE_UNLIMITED_INSTANCES && numbers_.size() >= shape_.maxInstances) return -1;
  int number = 0;
  while (numbers_.count(number)) ++number;
  numbers_.insert(number);
  return number;
}

void ServedName::RemoveInstance(int number) {
  std::lock_guard<std::mutex> lock(mutex_);
  numbers_.erase(number);
}

int ListenForInstance(std::u16string_view name, int number, std::string* file) {
  static std::atomic<unsigned> counter{0};
  const unsigned generation = counter.fetch_add(1, std::memory_order_relaxed);
  const std::string target = InstanceFileOf(name, std::to_string(number) + "~" + std::to_string(generation));
  // One client at a time: the first to connect takes the instance. In place
  // once it listens, so that a client never meets a socket it cannot
  // connect to yet.
  const int fd = ListenOnSocketInPlace(target, 0);
  if (fd < 0) return FailFromErrno(), -1;
  if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) != 0) {
    const int error = errno;
    unlink(target.c_str());
    close(fd);
    return Fail(Win32ErrorFromErrno(error)), -1;
  }
  *file = target;
  return fd;
}

bool FindServer(std::u16string_view name, PipeShape* shape) {
  const int fd = open(LockFileOf(name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  const bool found = held && ReadShape(fd, shape);
  close(fd);
  return found;
}

int ConnectToInstance(std::u16string_view name, bool canRead, bool canWrite, PipeShape* shape) {
  if (!FindServer(name, shape)) return Fail(ERROR_FILE_NOT_FOUND), -1;
  // The client's end reads what the server's writes.
  if ((canRead && !(shape->access & PIPE_ACCESS_OUTBOUND)) || (canWrite && !(shape->access & PIPE_ACCESS_INBOUND))) {
    return Fail(ERROR_ACCESS_DENIED), -1;
  }
  DWORD error = ERROR_PIPE_BUSY;
  for (const std::string& file : InstanceFiles(name)) {
    // A full queue (EAGAIN) is an instance another client took; a refusal
    // is one its server is taking out of the folder.
    const int fd = ConnectSocket(file, true);
    if (fd < 0) continue;
    if (!PeerAllowed(fd) || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
      // Not this user's server: not ours to take out of sight either.
      error = ERROR_ACCESS_DENIED;
      close(fd);
      continue;
    }
    // Taken: out of sight of those who wait for a free instance.
    unlink(file.c_str());
    return fd;
  }
  return Fail(error), -1;
}

BOOL WaitForInstance(std::u16string_view name, DWORD milliseconds) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (watch >= 0) inotify_add_watch(watch, Folder().c_str(), IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE);
  BOOL result = FALSE;
  for (;;) {
    PipeShape shape;
    if (!FindServer(name, &shape)) {
      Fail(ERROR_FILE_NOT_FOUND);
      break;
    }
    if (!InstanceFiles(name).empty()) {
      result = TRUE;
      break;
    }
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    if (milliseconds != INFINITE && waited >= static_cast<long long>(milliseconds)) {
      Fail(ERROR_SEM_TIMEOUT);
      break;
    }
    int quiet = kLongestQuietWait;
    if (milliseconds != INFINITE) quiet = static_cast<int>(std::min<long long>(quiet, milliseconds - waited));
    pollfd changes{watch, POLLIN, 0};
    if (watch >= 0 && poll(&changes, 1, quiet) > 0) {
      char events[4096];
      while (read(watch, events, sizeof events) > 0) {
      }
    } else if (watch < 0) {
      usleep(static_cast<useconds_t>(quiet) * 1000);
    }
  }
  if (watch >= 0) close(watch);
  return result;
}

}  // namespace platform::pipes
