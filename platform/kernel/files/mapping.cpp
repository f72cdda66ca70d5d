// File mappings over mmap.
#include "platform/kernel/mapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <map>
#include <memory>
#include <mutex>

#include "platform/kernel/files/file_object.h"
#include "platform/kernel/files/host_io.h"
#include "platform/kernel/objects/named_object.h"

namespace platform {
namespace {

// Builds Windows file mappings from a descriptor and mmap. The descriptor is a duplicate of the
// caller's file, a memory file, or one that belongs to a named section. Creating a mapping checks
// protection and size and wraps the descriptor in an object behind a handle; mapping a view checks
// the access asked for, calls mmap and records the address in a table shared by the process. The
// table entry holds the object, so closing the handle does not pull the mapping from under a view.
// Unmapping and flushing find their view through that table.
class MappingObject : public KernelObject {
 public:
  // Takes ownership of fd, which the destructor closes.
  MappingObject(int fd, ULONGLONG size, DWORD protect)
      : KernelObject(ObjectKind::FileMapping), fd_(fd), size_(size), protect_(protect) {}
  // A named section: its data lies in the section's file after the header.
  MappingObject(std::shared_ptr<NamedSection> section, std::string path, DWORD protect)
      : KernelObject(ObjectKind::FileMapping),
        fd_(-1),
        size_(section->DataSize()),
        protect_(protect),
        section_(std::move(section)),
        path_(std::move(path)) {}
  ~MappingObject() override {
    if (fd_ >= 0) close(fd_);
    // The name lives as long as the object: while a handle or a view holds it.
    if (section_) ForgetNamedObject(path_, this);
  }

  // The descriptor stays the property of this object or its section: callers use it while they
  // hold the object and must not close it.
  int Fd() const { return section_ ? section_->Fd() : fd_; }
  // Added to the view's offset when mapping, so a caller's offset 0 is the first byte of data and
  // the section's header stays out of reach.
  ULONGLONG Offset() const { return section_ ? kDataOffset : 0; }
  ULONGLONG Size() const { return size_; }
  DWORD Protect() const { return protect_; }

 private:
  // -1 for a named section, whose descriptor is not this object's to close.
  int fd_;
  // Must stay declared before section_: members are initialised in this order, and the named
  // constructor reads the size from its argument before moving that argument away.
  ULONGLONG size_;
  DWORD protect_;
  std::shared_ptr<NamedSection> section_;
  std::string path_;
};

struct View {
  // munmap needs the length, and the Windows call passes the address alone.
  size_t length;
  // Keeps the mapping, and through it the file, alive while the view exists.
  std::shared_ptr<MappingObject> mapping;
};

struct ViewTable {
  std::mutex mutex;
  std::map<uintptr_t, View> views;  // by base address
};

ViewTable& Views() {
  // Allocated once and not freed, so the table still works when views are unmapped while static
  // objects are being destroyed.
  static auto* table = new ViewTable;
  return *table;
}

// The page protection sits in the low byte; section flags such as SEC_COMMIT lie above it and are
// dropped.
constexpr DWORD kProtectionMask = 0xFF;

bool ProtectionAllows(DWORD protect, bool canRead, bool canWrite) {
  switch (protect) {
    case PAGE_READONLY:
    case PAGE_WRITECOPY:
      // Writes to a copy-on-write view go to private pages, so the file needs read access alone.
      return canRead;
    case PAGE_READWRITE:
      // Write access is not enough: a shared writable mmap needs a descriptor that is open for
      // both.
      return canRead && canWrite;
    default:
      return false;
  }
}

// The descriptor and size of a file-backed mapping; -1 with the last error
// set on failure.
int FileBacking(HANDLE file, DWORD protect, ULONGLONG requested, ULONGLONG* size) {
  std::shared_ptr<FileObject> object = LookupHandleAs<FileObject>(file, ObjectKind::File);
  if (!object) return -1;
  // Returns -1 through the comma operator, because Fail's own zero would pass for a valid
  // descriptor.
  if (!ProtectionAllows(protect, object->CanRead(), object->CanWrite())) return Fail(ERROR_ACCESS_DENIED), -1;
  HostStat status;
  if (!StatFile(object->Fd(), &status)) return FailFromErrno(), -1;
  *size = requested ? requested : status.size;
  // Reached by an empty file with no size requested; there is nothing to map, and mmap refuses a
  // length of zero.
  if (*size == 0) return Fail(ERROR_FILE_INVALID), -1;
  // A mapping larger than the file extends it, which needs write access. A 100-byte file mapped
  // with a size of 4096 grows to 4096 bytes, the new part reading as zeros. With the other
  // protections the call fails and the file is untouched.
  if (*size > status.size) {
    if (protect != PAGE_READWRITE) return Fail(ERROR_NOT_ENOUGH_MEMORY), -1;
    if (*size > static_cast<ULONGLONG>(std::numeric_limits<off_t>::max())) return Fail(ERROR_NOT_ENOUGH_MEMORY), -1;
    if (ftruncate(object->Fd(), static_cast<off_t>(*size)) != 0) return Fail(ErrorForPath(errno, {})), -1;
  }
  // A descriptor of its own lets the mapping outlive the caller's file handle; the CLOEXEC form
  // keeps it out of programs started later.
  const int fd = fcntl(object->Fd(), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return FailFromErrno(), -1;
  return fd;
}

// Anonymous memory of `size` bytes; -1 with the last error set on failure.
int MemoryBacking(ULONGLONG size) {
  // Without a file there is no size to fall back on.
  if (size == 0) return Fail(ERROR_INVALID_PARAMETER), -1;
  if (size > static_cast<ULONGLONG>(std::numeric_limits<off_t>::max())) return Fail(ERROR_NOT_ENOUGH_MEMORY), -1;
  const int fd = memfd_create("vqx-section", MFD_CLOEXEC);
  if (fd < 0) return FailFromErrno(), -1;
  if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
    // Saved because close may overwrite errno before it is translated.
    const int error = errno;
    close(fd);
    return Fail(error == EFBIG || error == EINVAL ? ERROR_NOT_ENOUGH_MEMORY : Win32ErrorFromErrno(error)), -1;
  }
  return fd;
}

// A named section on the paging file: this process's object of the name, or
// the machine's, or a new one.
HANDLE NamedMapping(std::u16string_view name, NamedOpen mode, DWORD protect, ULONGLONG size) {
  // Held from the lookup to the registration, so two threads that ask for the same new name cannot
  // both make an object for it.
  auto lock = LockNamedObjects();
  const std::string path = NamedObjectPath(name);
  if (path.empty()) return nullptr;
  const bool create = mode == NamedOpen::CreateOrOpen;
  if (std::shared_ptr<KernelObject> existing = FindNamedObject(path)) {
    // The name is already in use for an object of another kind.
    if (existing->Kind() != ObjectKind::FileMapping) return Fail(ERROR_INVALID_HANDLE), nullptr;
    HANDLE handle = InsertHandle(existing);
    // Set on success too: a creator tells a new section from an existing one by the last error
    // alone, so an old value must not remain. The existing object keeps its own size and
    // protection; the arguments of this call are not applied.
    if (handle) SetLastError(create ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
  }
  // Comes after the lookup, so a creator may pass size 0 when this process already holds the
  // section.
  if (create && size == 0) return Fail(ERROR_INVALID_PARAMETER), nullptr;
  // The header comes on top of the data, so its length is taken off the limit. Adding it to the
  // size could overflow.
  if (size > static_cast<ULONGLONG>(std::numeric_limits<off_t>::max()) - kDataOffset) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY), nullptr;
  }
  bool existed = false;
  std::shared_ptr<NamedSection> section = OpenNamed(name, {NamedKind::FileMapping, mode, size, nullptr}, &existed);
  if (!section) return nullptr;
  auto object = std::make_shared<MappingObject>(std::move(section), path, create ? protect : PAGE_READWRITE);
  RememberNamedObject(path, object);
  HANDLE handle = InsertHandle(object);
  if (handle) SetLastError(existed && create ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

HANDLE CreateMapping(HANDLE file, DWORD protect, DWORD sizeHigh, DWORD sizeLow, std::u16string_view name) {
  protect &= kProtectionMask;
  if (protect != PAGE_READONLY && protect != PAGE_READWRITE && protect != PAGE_WRITECOPY) {
    return Fail(ERROR_INVALID_PARAMETER), nullptr;
  }
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  // High 1 and low 0 give 4 GiB.
  const ULONGLONG requested = (static_cast<ULONGLONG>(sizeHigh) << 32) | sizeLow;
  if (!name.empty()) {
    // Names are supported for memory that has no file behind it.
    if (file != INVALID_HANDLE_VALUE) return Fail(ERROR_NOT_SUPPORTED), nullptr;
    return NamedMapping(name, NamedOpen::CreateOrOpen, protect, requested);
  }
  // FileBacking replaces this with the file's size when none was requested; MemoryBacking leaves
  // it as it is.
  ULONGLONG size = requested;
  const int fd = file == INVALID_HANDLE_VALUE ? MemoryBacking(requested) : FileBacking(file, protect, requested, &size);
  // Zero is a valid descriptor, so the test is for a negative value.
  if (fd < 0) return nullptr;
  return InsertHandle(std::make_shared<MappingObject>(fd, size, protect));
}

// Host protection and sharing of a view, or false when the mapping does not
// allow the access asked for.
bool ViewMode(DWORD access, DWORD protect, int* prot, int* flags) {
  // FILE_MAP_ALL_ACCESS contains the FILE_MAP_COPY bit. Without the second test, a request for
  // full access would get a private view whose writes never reach the file.
  const bool copy = (access & FILE_MAP_COPY) != 0 && access != FILE_MAP_ALL_ACCESS;
  const bool write = (access & FILE_MAP_WRITE) != 0;
  if (copy) {
    // A copy view is writable to its owner, which a read-only mapping does not grant.
    if (protect == PAGE_READONLY) return Fail(ERROR_ACCESS_DENIED);
    *prot = PROT_READ | PROT_WRITE;
    *flags = MAP_PRIVATE;
    return true;
  }
  // PAGE_WRITECOPY ends here too: it allows private writes through FILE_MAP_COPY but no shared
  // ones.
  if (write && protect != PAGE_READWRITE) return Fail(ERROR_ACCESS_DENIED);
  if (!write && (access & FILE_MAP_READ) == 0) return Fail(ERROR_INVALID_PARAMETER);
  *prot = write ? PROT_READ | PROT_WRITE : PROT_READ;
  *flags = MAP_SHARED;
  return true;
}

// The view that holds `address`; needs the table's lock.
std::map<uintptr_t, View>::iterator ViewHolding(ViewTable& table, uintptr_t address) {
  // upper_bound gives the first view that starts above the address, so the one before it is the
  // sole candidate. For a view at 0x10000 of length 0x3000, address 0x11800 is 0x1800 in and is
  // found; 0x13000 is 0x3000 in, just past the end, and is not.
  auto it = table.views.upper_bound(address);
  if (it == table.views.begin()) return table.views.end();
  --it;
  return address - it->first < it->second.length ? it : table.views.end();
}

}  // namespace
}  // namespace platform

HANDLE CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES /*attributes*/, DWORD protect, DWORD maximumSizeHigh,
                          DWORD maximumSizeLow, LPCWSTR name) {
  return platform::CreateMapping(file, protect, maximumSizeHigh, maximumSizeLow, platform::NameFromWide(name));
}

HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES /*attributes*/, DWORD protect, DWORD maximumSizeHigh,
                          DWORD maximumSizeLow, LPCSTR name) {
  return platform::CreateMapping(file, protect, maximumSizeHigh, maximumSizeLow, platform::NameFromAnsi(name));
}

HANDLE OpenFileMappingW(DWORD access, BOOL /*inherit*/, LPCWSTR name) {
  const std::u16string_view text = platform::NameFromWide(name);
  // A null name also ends here, since opening makes no sense without one.
  if (text.empty()) return platform::Fail(ERROR_INVALID_PARAMETER), nullptr;
  const DWORD protect = (access & (FILE_MAP_WRITE | FILE_MAP_COPY)) ? PAGE_READWRITE : PAGE_READONLY;
  // Size 0 is allowed when opening, because the size comes from the section itself.
  return platform::NamedMapping(text, platform::NamedOpen::OpenExisting, protect, 0);
}

HANDLE OpenFileMappingA(DWORD access, BOOL inherit, LPCSTR name) {
  const std::u16string text = platform::NameFromAnsi(name);
  return OpenFileMappingW(access, inherit, text.empty() ? nullptr : text.c_str());
}

LPVOID MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD fileOffsetHigh, DWORD fileOffsetLow,
                     SIZE_T numberOfBytesToMap) {
  using platform::Fail;
  auto object = platform::LookupHandleAs<platform::MappingObject>(mapping, platform::ObjectKind::FileMapping);
  if (!object) return nullptr;
  int prot = 0, flags = 0;
  if (!platform::ViewMode(desiredAccess, object->Protect(), &prot, &flags)) return nullptr;
  const ULONGLONG offset = (static_cast<ULONGLONG>(fileOffsetHigh) << 32) | fileOffsetLow;
  // Windows requires this alignment of callers; mmap for its part needs a page-aligned position in
  // the file.
  if (offset % platform::kAllocationGranularity != 0) return Fail(ERROR_MAPPED_ALIGNMENT), nullptr;
  // Rejects an offset equal to the size as well, and so keeps the subtraction below from wrapping
  // round.
  if (offset >= object->Size()) return Fail(ERROR_ACCESS_DENIED), nullptr;
  const ULONGLONG available = object->Size() - offset;
  // Zero asks for the rest of the mapping: with a size of 0x50000 and an offset of 0x20000, that
  // is 0x30000 bytes.
  const ULONGLONG length = numberOfBytesToMap ? numberOfBytesToMap : available;
  if (length > available || length > std::numeric_limits<size_t>::max()) return Fail(ERROR_ACCESS_DENIED), nullptr;
  void* address = mmap(nullptr, static_cast<size_t>(length), prot, flags, object->Fd(),
                       static_cast<off_t>(object->Offset() + offset));
  if (address == MAP_FAILED) return Fail(errno == ENOMEM ? ERROR_NOT_ENOUGH_MEMORY : ERROR_ACCESS_DENIED), nullptr;
  platform::ViewTable& table = platform::Views();
  std::lock_guard<std::mutex> lock(table.mutex);
  // The reference moves into the table, so the mapping lives until UnmapViewOfFile even if its
  // handle is closed first.
  table.views[reinterpret_cast<uintptr_t>(address)] = {static_cast<size_t>(length), std::move(object)};
  return address;
}

BOOL UnmapViewOfFile(LPCVOID baseAddress) {
  platform::ViewTable& table = platform::Views();
  std::shared_ptr<platform::MappingObject> released;  // dropped after the lock
  {
    std::lock_guard<std::mutex> lock(table.mutex);
    // An exact match: an address inside a view is refused here, though FlushViewOfFile accepts
    // one.
    auto it = table.views.find(reinterpret_cast<uintptr_t>(baseAddress));
    if (it == table.views.end()) return platform::Fail(ERROR_INVALID_ADDRESS);
    // Done under the lock together with the erase. Once unmapped, the address can be handed to
    // another thread's mmap, and that thread's new entry must not be recorded until the old one is
    // gone.
    munmap(const_cast<LPVOID>(baseAddress), it->second.length);
    released = std::move(it->second.mapping);
    table.views.erase(it);
  }
  return TRUE;
}

BOOL FlushViewOfFile(LPCVOID baseAddress, SIZE_T numberOfBytesToFlush) {
  platform::ViewTable& table = platform::Views();
  // Held through msync, so another thread cannot unmap the view while it is being written out.
  std::lock_guard<std::mutex> lock(table.mutex);
  const uintptr_t address = reinterpret_cast<uintptr_t>(baseAddress);
  auto it = platform::ViewHolding(table, address);
  if (it == table.views.end()) return platform::Fail(ERROR_INVALID_ADDRESS);
  const uintptr_t end = it->first + it->second.length;
  // The count is compared with the bytes left, not added to the address first, so a huge count
  // cannot wrap. Zero, or a count past the end, flushes to the end of the view.
  const uintptr_t last =
      numberOfBytesToFlush && numberOfBytesToFlush < end - address ? address + numberOfBytesToFlush : end;
  // msync wants a page-aligned start; the view's base is one.
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  // Rounds down to the start of the page: with a base of 0x10000 and 4096-byte pages, 0x11234
  // becomes 0x11000. The flush may therefore begin before the address asked for, but not before
  // the view.
  const uintptr_t start = it->first + (address - it->first) / page * page;
  // MS_SYNC returns after the write is done, so an I/O error is reported by this call.
  if (msync(reinterpret_cast<void*>(start), last - start, MS_SYNC) != 0) return platform::FailFromErrno();
  return TRUE;
}

namespace platform {

// Counts mapped views, not mappings: two views of one mapping count as two, and a mapping with no
// view as none.
size_t MappedViewCount() {
  ViewTable& table = Views();
  std::lock_guard<std::mutex> lock(table.mutex);
  return table.views.size();
}

}  // namespace platform
