// The process-wide handle table.
#include "platform/kernel/handles.h"

#include <array>
#include <cstdint>
#include <deque>
#include <mutex>

#include "platform/base/error.h"
#include "platform/kernel/processes/process_object.h"
#include "platform/kernel/processes/thread_record.h"

namespace platform {

// Counts the handles of each object, so that LastHandleClosed runs once.
struct HandleCounts {
  static void Added(KernelObject& object) { object.handles_.fetch_add(1, std::memory_order_relaxed); }
  // Whether that was the last handle.
  static bool Removed(KernelObject& object) { return object.handles_.fetch_sub(1, std::memory_order_acq_rel) == 1; }
  static void LastClosed(KernelObject& object) { object.LastHandleClosed(); }
};

namespace {

constexpr size_t kChunkBits = 10;
constexpr size_t kChunkSize = size_t{1} << kChunkBits;
constexpr size_t kChunkCount = 1024;
constexpr size_t kMaxHandles = kChunkSize * kChunkCount;
// A freed value is given out again only after this many others were freed,
// so that a handle used after its close is refused rather than landing on an
// unrelated object most of the time.
constexpr size_t kReuseDelay = 256;

const uintptr_t kCurrentProcess = static_cast<uintptr_t>(-1);
const uintptr_t kCurrentThread = static_cast<uintptr_t>(-2);

// The generation is odd while the slot holds an object and moves on with
// every insertion and removal, so that a reader without the lock can tell
// whether the object it saw there is still the one the handle names.
struct Slot {
  std::shared_ptr<KernelObject> object;  // under the table's lock
  DWORD flags = 0;                       // HANDLE_FLAG_ values, under the lock
  std::atomic<uint64_t> generation{0};
};

// Slots live in chunks that never move, so that LookupHandleFast can read a
// slot's generation without the lock while the table grows. The chunk
// pointers are constant-initialised, so the fast path reads them without
// first going through the table's construction.
std::array<std::atomic<Slot*>, kChunkCount> chunks{};

inline Slot* SlotAt(size_t index) {
  Slot* chunk = chunks[index >> kChunkBits].load(std::memory_order_acquire);
  return chunk ? &chunk[index & (kChunkSize - 1)] : nullptr;
}

struct HandleTable {
  std::mutex mutex;
  size_t slotCount = 0;
  std::deque<size_t> freed;
  size_t open = 0;

  Slot* At(size_t index) const { return SlotAt(index); }
};

// Never destroyed: objects may still be closed by other static destructors
// at exit.
HandleTable& Table() {
  static HandleTable* table = new HandleTable;
  return *table;
}

HANDLE HandleFromIndex(size_t index) { return reinterpret_cast<HANDLE>(static_cast<uintptr_t>((index + 1) * 4)); }

// The slot index of a handle value, or false when the value cannot be one.
bool IndexFromHandle(HANDLE handle, size_t slotCount, size_t* index) {
  const uintptr_t value = reinterpret_cast<uintptr_t>(handle);
  if (value == 0 || value % 4 != 0) return false;
  const uintptr_t slot = value / 4 - 1;
  if (slot >= slotCount) return false;
  *index = static_cast<size_t>(slot);
  return true;
}

bool IsPseudoHandle(HANDLE handle) {
  const uintptr_t value = reinterpret_cast<uintptr_t>(handle);
  return value == kCurrentProcess || value == kCurrentThread;
}

// The object a pseudo handle stands for: the calling thread or this process.
std::shared_ptr<KernelObject> ObjectOfPseudoHandle(HANDLE handle) {
  if (reinterpret_cast<uintptr_t>(handle) == kCurrentThread) return ThreadRecord::Current().Object();
  return ProcessObject::Current();
}

// The slot of an open handle, or null. Caller holds the table's lock.
Slot* OpenSlot(HandleTable& table, HANDLE handle) {
  size_t index = 0;
  if (!IndexFromHandle(handle, table.slotCount, &index)) return nullptr;
  Slot* slot = table.At(index);
  return slot->object ? slot : nullptr;
}

// Takes the object out of the table; null when the handle is not open or
// is protected from closing. `last` tells whether it was the object's last
// handle.
std::shared_ptr<KernelObject> RemoveHandle(HANDLE handle, bool* last) {
  HandleTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  size_t index = 0;
  if (!IndexFromHandle(handle, table.slotCount, &index)) return nullptr;
  Slot& slot = *table.At(index);
  if (!slot.object || (slot.flags & HANDLE_FLAG_PROTECT_FROM_CLOSE)) return nullptr;
  std::shared_ptr<KernelObject> object = std::move(slot.object);
  slot.object.reset();
  slot.generation.fetch_add(1, std::memory_order_release);
  table.freed.push_back(index);
  --table.open;
  *last = HandleCounts::Removed(*object);
  return object;
}

// The object behind an open handle of any kind, or null.
std::shared_ptr<KernelObject> FindObject(HANDLE handle, uint64_t* generation = nullptr) {
  HandleTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  size_t index = 0;
  if (!IndexFromHandle(handle, table.slotCount, &index)) return nullptr;
  Slot& slot = *table.At(index);
  if (generation) *generation = slot.generation.load(std::memory_order_relaxed);
  return slot.object;
}

// Closes what RemoveHandle took out: the hook first, then the table's
// reference goes with `object`.
void Release(std::shared_ptr<KernelObject> object, bool last) {
  if (object && last) HandleCounts::LastClosed(*object);
}

// A small direct-mapped cache per thread for LookupHandleFast.
// The references that keep the objects of detail::fastHandles alive; when
// the thread ends they go, and the entries with them.
struct FastHandleOwners {
  std::array<std::shared_ptr<KernelObject>, detail::kFastHandles> objects;
  ~FastHandleOwners() {
    for (detail::FastHandle& entry : detail::fastHandles) entry = {};
  }
};
thread_local FastHandleOwners fastHandleOwners;

}  // namespace

HANDLE InsertHandle(std::shared_ptr<KernelObject> object) {
  if (!object) {
    Fail(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HandleTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  size_t index = 0;
  if (table.freed.size() > kReuseDelay || (table.slotCount >= kMaxHandles && !table.freed.empty())) {
    index = table.freed.front();
    table.freed.pop_front();
  } else if (table.slotCount < kMaxHandles) {
    index = table.slotCount;
    std::atomic<Slot*>& chunk = chunks[index >> kChunkBits];
    if (!chunk.load(std::memory_order_relaxed)) chunk.store(new Slot[kChunkSize], std::memory_order_release);
    ++table.slotCount;
  } else {
    Fail(ERROR_TOO_MANY_OPEN_FILES);
    return nullptr;
  }
  HandleCounts::Added(*object);
  Slot& slot = *table.At(index);
  slot.object = std::move(object);
  slot.flags = 0;
  slot.generation.fetch_add(1, std::memory_order_release);
  ++table.open;
  return HandleFromIndex(index);
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle, ObjectKind kind) {
  std::shared_ptr<KernelObject> object = FindObject(handle);
  if (object && object->Kind() == kind) return object;
  Fail(ERROR_INVALID_HANDLE);
  return nullptr;
}

std::shared_ptr<KernelObject> LookupAnyHandle(HANDLE handle) {
  std::shared_ptr<KernelObject> object = FindObject(handle);
  if (!object) Fail(ERROR_INVALID_HANDLE);
  return object;
}

namespace detail {

constinit __attribute__((tls_model("initial-exec"))) thread_local FastHandle fastHandles[kFastHandles] = {};

// The cache miss: looks the handle up under the lock and fills the entry.
KernelObject* LookupHandleSlow(HANDLE handle) {
  const size_t index = reinterpret_cast<uintptr_t>(handle) / 4 - 1;
  uint64_t current = 0;
  std::shared_ptr<KernelObject> object = FindObject(handle, &current);
  if (!object) {
    Fail(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  const size_t at = index % kFastHandles;
  // Dropping the entry's old object may run its destructor: after the entry
  // is refilled, so that the destructor may look handles up itself.
  std::shared_ptr<KernelObject> evicted = std::move(fastHandleOwners.objects[at]);
  fastHandles[at] = {handle, current, &SlotAt(index)->generation, object.get()};
  fastHandleOwners.objects[at] = std::move(object);
  return fastHandles[at].object;
}

}  // namespace detail

size_t OpenHandleCount() {
  HandleTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  return table.open;
}

}  // namespace platform

HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(platform::kCurrentProcess); }

HANDLE GetCurrentThread() { return reinterpret_cast<HANDLE>(platform::kCurrentThread); }

BOOL CloseHandle(HANDLE handle) {
  if (platform::IsPseudoHandle(handle)) return TRUE;
  // The object is released here, outside the table's lock: closing it may
  // do I/O (delete on close) or close other handles.
  bool last = false;
  std::shared_ptr<platform::KernelObject> object = platform::RemoveHandle(handle, &last);
  if (!object) return platform::Fail(ERROR_INVALID_HANDLE);
  platform::Release(std::move(object), last);
  return TRUE;
}

BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, LPHANDLE target, DWORD /*access*/,
                     BOOL inherit, DWORD options) {
  if (target) *target = nullptr;
  for (HANDLE process : {sourceProcess, targetProcess}) {
    if (reinterpret_cast<uintptr_t>(process) == platform::kCurrentProcess) continue;
    if (platform::LookupHandle(process, platform::ObjectKind::Process)) return platform::Fail(ERROR_NOT_SUPPORTED);
    return platform::Fail(ERROR_INVALID_HANDLE);
  }
  const bool pseudo = platform::IsPseudoHandle(source);
  const bool closeSource = (options & DUPLICATE_CLOSE_SOURCE) != 0 && !pseudo;
  std::shared_ptr<platform::KernelObject> object =
      pseudo ? platform::ObjectOfPseudoHandle(source) : platform::FindObject(source);
  // The duplicate is made before the source is closed, so that an object
  // moved to a new handle never looks as if its last handle had gone.
  HANDLE duplicate = nullptr;
  if (object && target) {
    duplicate = platform::InsertHandle(object);
    if (duplicate && inherit) SetHandleInformation(duplicate, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  }
  const DWORD insertError = GetLastError();
  // Windows closes the source whatever happens to the duplicate.
  if (closeSource) {
    bool last = false;
    platform::Release(platform::RemoveHandle(source, &last), last);
  }
  if (!object) return platform::Fail(ERROR_INVALID_HANDLE);
  if (!target) return TRUE;
  if (!duplicate) return platform::Fail(insertError);
  *target = duplicate;
  return TRUE;
}

BOOL GetHandleInformation(HANDLE handle, LPDWORD flags) {
  platform::HandleTable& table = platform::Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  const platform::Slot* slot = platform::OpenSlot(table, handle);
  if (!slot) return platform::Fail(ERROR_INVALID_HANDLE);
  if (!flags) return platform::Fail(ERROR_INVALID_PARAMETER);
  *flags = slot->flags;
  return TRUE;
}

BOOL SetHandleInformation(HANDLE handle, DWORD mask, DWORD flags) {
  constexpr DWORD kKnown = HANDLE_FLAG_INHERIT | HANDLE_FLAG_PROTECT_FROM_CLOSE;
  platform::HandleTable& table = platform::Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  platform::Slot* slot = platform::OpenSlot(table, handle);
  if (!slot) return platform::Fail(ERROR_INVALID_HANDLE);
  mask &= kKnown;
  slot->flags = (slot->flags & ~mask) | (flags & mask);
  return TRUE;
}
