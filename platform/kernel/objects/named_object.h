// Named kernel objects shared between processes: the files behind them,
// their namespaces and their Windows lifetime.
//
// A named event, mutex, semaphore or file mapping is a file in the runtime
// folder of the machine root: "Global\x" in run/objects/global, "Local\x" and
// a name without a prefix in run/objects/session-<id> for the session of
// the machine profile (session 0 shares the global folder, as on Windows).
// Names are case-sensitive; a name with a backslash other than after the
// prefix is refused with ERROR_PATH_NOT_FOUND and one longer than MAX_PATH
// with ERROR_FILENAME_EXCED_RANGE. The objects of one name share one
// namespace: a name used by another kind of object gives
// ERROR_INVALID_HANDLE.
//
// File layout: a header page (the kind, the size of a mapping's data, and
// at kStateOffset the object's state, which its class lays out), then for a
// file mapping the data from kDataOffset on. The file is mode 0600 in a
// folder of mode 0700.
//
// Lifetime: every process that has the object open holds a shared flock on
// its file. The object exists while someone holds that lock: the process
// that drops the last one removes the file, and a file that nobody holds
// (its last holder was killed) is stale, so Create starts it afresh and Open
// does not find it. Creating, opening and dropping take an exclusive flock
// on the folder's ".lock" file, so they never interleave between processes;
// the kernel drops every lock of a process that dies.
//
// Internal to platform/kernel. Thread-safe.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/base/types.h"
#include "platform/kernel/handles.h"

namespace platform {

enum class NamedKind : uint32_t { Event = 1, Mutex = 2, Semaphore = 3, FileMapping = 4 };

constexpr size_t kStateOffset = 64;
constexpr size_t kHeaderPage = 4096;
constexpr size_t kDataOffset = kHeaderPage;

// One open of a named object in this process: the held file and its header
// page mapped. Dropping the last reference drops the hold.
class NamedSection {
 public:
  NamedSection(int fd, std::string path, std::string folder, void* page);
  ~NamedSection();
  NamedSection(const NamedSection&) = delete;
  NamedSection& operator=(const NamedSection&) = delete;

  int Fd() const { return fd_; }
  // Gives up this process's hold on the name (removing the file when it was
  // the last) and keeps the header page mapped, for an object that goes with
  // its last handle while a call may still use its state. Runs once.
  void ReleaseHold();
  // The object's state in the header page.
  void* State() const { return static_cast<char*>(page_) + kStateOffset; }
  // The size of a file mapping's data.
  uint64_t DataSize() const;
  const std::string& Path() const { return path_; }

 private:
  std::mutex mutex_;
  int fd_;
  std::string path_;
  std::string folder_;
  void* page_;
};

// What OpenNamed does: open an existing object only, or create it when it
// does not exist.
enum class NamedOpen { OpenExisting, CreateOrOpen };

struct NamedRequest {
  NamedKind kind;
  NamedOpen mode;
  uint64_t dataSize = 0;  // file mappings: the size of a new object
  // Lays out the state of a new object in the header page.
  std::function<void(void* state)> initialise;
};

// Opens the object named `name` (see above). On success `*existed` tells
// whether it existed already. Returns null with the last error set on
// failure.
std::shared_ptr<NamedSection> OpenNamed(std::u16string_view name, const NamedRequest& request, bool* existed);

// The host path of the file of `name` (the key of the objects of this
// process), or empty with the last error set when the name is not valid.
std::string NamedObjectPath(std::u16string_view name);

// The objects of this process by their path, so that opening a name twice
// gives two handles to one object. Find returns the live object of `path`
// (null when none); Remember records it; Forget removes `object`'s entry.
std::shared_ptr<KernelObject> FindNamedObject(const std::string& path);
void RememberNamedObject(const std::string& path, const std::shared_ptr<KernelObject>& object);
void ForgetNamedObject(const std::string& path, const KernelObject* object);

// The lock under which a process looks up, opens and remembers a named
// object; held across those steps so that two threads opening one name meet
// on one object.
std::unique_lock<std::recursive_mutex> LockNamedObjects();

// The A forms' name in UTF-16; null gives an empty name, which like an empty
// name of the W forms makes an unnamed object.
std::u16string NameFromAnsi(LPCSTR name);
inline std::u16string_view NameFromWide(LPCWSTR name) {
  return name ? std::u16string_view(name) : std::u16string_view();
}

}  // namespace platform
