// The process-wide handle table.
#include "platform/kernel/handles.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/base/error.h"

namespace platform {
namespace {

constexpr size_t kMaxHandles = size_t{1} << 20;
// A freed value is given out again only after this many others were freed,
// so that a handle used after its close is refused rather than landing on an
// unrelated object most of the time.
constexpr size_t kReuseDelay = 256;

const uintptr_t kCurrentProcess = static_cast<uintptr_t>(-1);
const uintptr_t kCurrentThread = static_cast<uintptr_t>(-2);

struct HandleTable {
  std::mutex mutex;
  std::vector<std::shared_ptr<KernelObject>> slots;
  std::deque<size_t> freed;
  size_t open = 0;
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

// Takes the object out of the table; null when the handle is not open.
std::shared_ptr<KernelObject> RemoveHandle(HANDLE handle) {
  HandleTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  size_t index = 0;
  if (!IndexFromHandle(handle, table.slots.size(), &index) || !table.slots[index]) return nullptr;
  std::shared_ptr<KernelObject> object = std::move(table.slots[index]);
  table.slots[index].reset();
  table.freed.push_back(index);
  --table.open;
  return object;
}

// The object behind an open handle of any kind, or null.
std::shared_ptr<KernelObject> FindObject(HANDLE handle) {
  HandleTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  size_t index = 0;
  if (!IndexFromHandle(handle, table.slots.size(), &index)) return nullptr;
  return table.slots[index];
}

}  // namespace

HANDLE InsertHandle(std::shared_ptr<KernelObject> object) {
  if (!object) {
    Fail(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HandleTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  size_t index = 0;
  if (table.freed.size() > kReuseDelay || (table.slots.size() >= kMaxHandles && !table.freed.empty())) {
    index = table.freed.front();
    table.freed.pop_front();
  } else if (table.slots.size() < kMaxHandles) {
    index = table.slots.size();
    table.slots.emplace_back();
  } else {
    Fail(ERROR_TOO_MANY_OPEN_FILES);
    return nullptr;
  }
  table.slots[index] = std::move(object);
  ++table.open;
  return HandleFromIndex(index);
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle, ObjectKind kind) {
  std::shared_ptr<KernelObject> object = FindObject(handle);
  if (object && object->Kind() == kind) return object;
  Fail(ERROR_INVALID_HANDLE);
  return nullptr;
}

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
  std::shared_ptr<platform::KernelObject> object = platform::RemoveHandle(handle);
  if (!object) return platform::Fail(ERROR_INVALID_HANDLE);
  return TRUE;
}

BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, LPHANDLE target, DWORD /*access*/,
                     BOOL /*inherit*/, DWORD options) {
  if (target) *target = nullptr;
  for (HANDLE process : {sourceProcess, targetProcess}) {
    if (reinterpret_cast<uintptr_t>(process) == platform::kCurrentProcess) continue;
    if (platform::LookupHandle(process, platform::ObjectKind::Process)) return platform::Fail(ERROR_NOT_SUPPORTED);
    return platform::Fail(ERROR_INVALID_HANDLE);
  }
  // Windows closes the source whatever happens to the duplicate.
  std::shared_ptr<platform::KernelObject> object =
      (options & DUPLICATE_CLOSE_SOURCE) ? platform::RemoveHandle(source) : platform::FindObject(source);
  if (platform::IsPseudoHandle(source)) return platform::Fail(ERROR_NOT_SUPPORTED);
  if (!object) return platform::Fail(ERROR_INVALID_HANDLE);
  if (!target) return TRUE;
  HANDLE duplicate = platform::InsertHandle(std::move(object));
  if (!duplicate) return FALSE;
  *target = duplicate;
  return TRUE;
}
