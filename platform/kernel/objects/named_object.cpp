// Named kernel objects: namespaces, files, locks and the per-process table.
#include "platform/kernel/objects/named_object.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/base/machine.h"

namespace platform {
namespace {

constexpr uint32_t kMagic = 0x4F4B5856;  // "VXKO"
constexpr size_t kMaxEncodedName = 200;

// The header at the start of every object file.
struct Header {
  uint32_t magic;
  uint32_t kind;
  uint64_t dataSize;
};
static_assert(sizeof(Header) <= kStateOffset);

// A file name for any object name: safe characters as they are, the rest as
// %XX of its UTF-8 bytes; an overlong result is cut and completed by a hash
// of the whole name.
std::string EncodeName(std::u16string_view name) {
  const std::string utf8 = Utf8FromUtf16(name);
  std::string encoded = "o-";
  for (unsigned char c : utf8) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
        c == '.') {
      encoded += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      encoded += hex;
    }
  }
  if (encoded.size() <= kMaxEncodedName) return encoded;
  uint64_t hash = 14695981039346656037ULL;  // FNV-1a
  for (unsigned char c : utf8) hash = (hash ^ c) * 1099511628211ULL;
  char tail[24];
  std::snprintf(tail, sizeof tail, "~%016llx", static_cast<unsigned long long>(hash));
  return encoded.substr(0, kMaxEncodedName - 17) + tail;
}

bool StartsWith(std::u16string_view text, std::u16string_view prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// The folder of a name's namespace and the name within it.
bool SplitName(std::u16string_view name, std::string* folder, std::u16string_view* local) {
  if (name.size() > MAX_PATH) return Fail(ERROR_FILENAME_EXCED_RANGE);
  const std::string objects = MachineRoot() + "/run/objects";
  const DWORD session = Machine().sessionId;
  const std::string sessionFolder = session == 0 ? "/global" : "/session-" + std::to_string(session);
  if (StartsWith(name, u"Global\\")) {
    *folder = objects + "/global";
    *local = name.substr(7);
  } else if (StartsWith(name, u"Local\\")) {
    *folder = objects + sessionFolder;
    *local = name.substr(6);
  } else {
    *folder = objects + sessionFolder;
    *local = name;
  }
  if (local->empty() || local->find(u'\\') != std::u16string_view::npos) return Fail(ERROR_PATH_NOT_FOUND);
  return true;
}

bool MakeFolder(const std::string& folder) {
  const std::string objects = folder.substr(0, folder.find_last_of('/'));
  for (const std::string& path : {objects, folder}) {
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return FailFromErrno();
  }
  return true;
}

// Holds the folder's lock while a process creates, opens or drops an object.
class FolderLock {
 public:
  explicit FolderLock(const std::string& folder) {
    fd_ = open((folder + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0) {
      while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~FolderLock() {
    if (fd_ >= 0) close(fd_);
  }
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_;
};

void* MapHeader(int fd) {
  void* page = mmap(nullptr, kHeaderPage, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  return page == MAP_FAILED ? nullptr : page;
}

// Starts a file nobody holds afresh: the header, the state, the size.
void* StartAfresh(int fd, const NamedRequest& request) {
  const uint64_t size = kDataOffset + (request.kind == NamedKind::FileMapping ? request.dataSize : 0);
  if (ftruncate(fd, 0) != 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) {
    Fail(errno == EFBIG || errno == ENOSPC ? ERROR_NOT_ENOUGH_MEMORY : Win32ErrorFromErrno(errno));
    return nullptr;
  }
  void* page = MapHeader(fd);
  if (!page) return FailFromErrno(), nullptr;
  auto* header = static_cast<Header*>(page);
  header->kind = static_cast<uint32_t>(request.kind);
  header->dataSize = request.kind == NamedKind::FileMapping ? request.dataSize : 0;
  if (request.initialise) request.initialise(static_cast<char*>(page) + kStateOffset);
  // Written last: a file whose maker died half-way is never taken for a
  // started one (nobody would hold it, so it is started afresh anyway).
  std::atomic_ref<uint32_t>(header->magic).store(kMagic, std::memory_order_release);
  return page;
}

struct ObjectTable {
  // Recursive: dropping the last reference to an object while looking one up
  // runs its destructor, which forgets it.
  std::recursive_mutex mutex;
  std::map<std::string, std::weak_ptr<KernelObject>> objects;
};

ObjectTable& Objects() {
  static auto* table = new ObjectTable;
  return *table;
}

}  // namespace

NamedSection::NamedSection(int fd, std::string path, std::string folder, void* page)
    : fd_(fd), path_(std::move(path)), folder_(std::move(folder)), page_(page) {}

NamedSection::~NamedSection() {
  ReleaseHold();
  munmap(page_, kHeaderPage);
}

void NamedSection::ReleaseHold() {
  std::lock_guard<std::mutex> guard(mutex_);
  if (fd_ < 0) return;
  FolderLock lock(folder_);
  // Taking the lock exclusively succeeds only when no other holder is left.
  if (lock.Held() && flock(fd_, LOCK_EX | LOCK_NB) == 0) unlink(path_.c_str());
  close(fd_);
  fd_ = -1;
}

uint64_t NamedSection::DataSize() const { return static_cast<const Header*>(page_)->dataSize; }

std::string NamedObjectPath(std::u16string_view name) {
  std::string folder;
  std::u16string_view local;
  if (!SplitName(name, &folder, &local)) return {};
  return folder + "/" + EncodeName(local);
}

std::shared_ptr<NamedSection> OpenNamed(std::u16string_view name, const NamedRequest& request, bool* existed) {
  std::string folder;
  std::u16string_view local;
  if (!SplitName(name, &folder, &local) || !MakeFolder(folder)) return nullptr;
  const std::string path = folder + "/" + EncodeName(local);
  FolderLock lock(folder);
  if (!lock.Held()) return FailFromErrno(), nullptr;
  const bool create = request.mode == NamedOpen::CreateOrOpen;
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
  if (fd < 0) return Fail(errno == ENOENT ? ERROR_FILE_NOT_FOUND : Win32ErrorFromErrno(errno)), nullptr;
  void* page = nullptr;
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
    // Nobody holds it: new, or left by a holder that died.
    if (!create) {
      unlink(path.c_str());
      close(fd);
      return Fail(ERROR_FILE_NOT_FOUND), nullptr;
    }
    page = StartAfresh(fd, request);
    *existed = false;
  } else {
    page = MapHeader(fd);
    if (!page) FailFromErrno();
    *existed = true;
  }
  if (page && *existed) {
    const auto* header = static_cast<const Header*>(page);
    if (std::atomic_ref<const uint32_t>(header->magic).load(std::memory_order_acquire) != kMagic ||
        header->kind != static_cast<uint32_t>(request.kind)) {
      munmap(page, kHeaderPage);
      page = nullptr;
      Fail(ERROR_INVALID_HANDLE);
    }
  }
  if (!page || flock(fd, LOCK_SH) != 0) {
    const DWORD error = page ? Win32ErrorFromErrno(errno) : GetLastError();
    if (page) munmap(page, kHeaderPage);
    if (!*existed) unlink(path.c_str());
    close(fd);
    return Fail(error), nullptr;
  }
  return std::make_shared<NamedSection>(fd, path, folder, page);
}

std::shared_ptr<KernelObject> FindNamedObject(const std::string& path) {
  ObjectTable& table = Objects();
  auto it = table.objects.find(path);
  return it == table.objects.end() ? nullptr : it->second.lock();
}

void RememberNamedObject(const std::string& path, const std::shared_ptr<KernelObject>& object) {
  Objects().objects[path] = object;
}

void ForgetNamedObject(const std::string& path, const KernelObject* object) {
  std::lock_guard<std::recursive_mutex> lock(Objects().mutex);
  auto it = Objects().objects.find(path);
  if (it == Objects().objects.end()) return;
  std::shared_ptr<KernelObject> current = it->second.lock();
  if (!current || current.get() == object) Objects().objects.erase(it);
}

std::unique_lock<std::recursive_mutex> LockNamedObjects() {
  return std::unique_lock<std::recursive_mutex>(Objects().mutex);
}

std::u16string NameFromAnsi(LPCSTR name) { return name ? Utf16FromAnsi(name) : std::u16string(); }

}  // namespace platform
