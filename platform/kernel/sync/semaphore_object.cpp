// Semaphores.
#include "platform/kernel/sync/sync_object.h"
#include "platform/kernel/sync_objects.h"

namespace platform {
namespace {

// The count stays between 0 and `maximum`: takers stop at 0, and Release refuses to pass the upper
// bound.
struct SemaphoreState {
  WakeWord word;
  std::atomic<int32_t> count{0};
  int32_t maximum = 1;
};

class SemaphoreObject : public SyncObject<SemaphoreState, ObjectKind::Semaphore> {
 public:
  using SyncObject::SyncObject;

  Take TryTake() override {
    std::atomic<int32_t>& count = state().count;
    int32_t now = count.load(std::memory_order_acquire);
    // A failed exchange reloads `now`, so the test for a positive count is repeated and two takers
    // cannot both use the last unit.
    while (now > 0) {
      if (count.compare_exchange_weak(now, now - 1, std::memory_order_acq_rel)) return Take::Taken;
    }
    return Take::None;
  }
  bool IsReady() override { return state().count.load(std::memory_order_acquire) > 0; }
  // Undoing a take is a release of one unit, which also wakes a waiter that may have missed it.
  void GiveBack(Take) override { Release(1, nullptr); }

  BOOL Release(LONG add, LPLONG previous) {
    SemaphoreState& s = state();
    // Zero is refused as well, so Release cannot be used just to read the count.
    if (add <= 0) return Fail(ERROR_INVALID_PARAMETER);
    int32_t now = s.count.load(std::memory_order_acquire);
    do {
      // Subtracting on this side avoids overflow: with a maximum of 2147483647, a count of 5 and
      // the same huge `add`, the sum would overflow, but 5 > 0 refuses it. The release is all or
      // nothing: at count 2 of 3, adding 2 fails and leaves 2.
      if (now > s.maximum - add) return Fail(ERROR_TOO_MANY_POSTS);
    } while (!s.count.compare_exchange_weak(now, now + add, std::memory_order_seq_cst));
    // After a successful exchange `now` still holds the count from before the addition.
    if (previous) *previous = now;
    // Signalled after the count has risen, so a woken waiter finds the units.
    Signal(Word(), SharedWord());
    return TRUE;
  }
};

HANDLE MakeSemaphore(std::u16string_view name, NamedOpen mode, LONG initial, LONG maximum) {
  // The range is checked only when creating. A maximum of 0 is refused, while an initial count of
  // 0 is valid and makes the first waiter sleep.
  if (mode == NamedOpen::CreateOrOpen && (maximum <= 0 || initial < 0 || initial > maximum)) {
    return Fail(ERROR_INVALID_PARAMETER), nullptr;
  }
  return MakeSyncObject<SemaphoreObject>(
      name, ObjectKind::Semaphore, NamedKind::Semaphore, mode,
      [&](SemaphoreState* s) {
        s->maximum = maximum;
        s->count.store(initial, std::memory_order_relaxed);
      },
      [](const std::shared_ptr<SemaphoreObject>&) {});
}

}  // namespace
}  // namespace platform

HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES, LONG initialCount, LONG maximumCount, LPCWSTR name) {
  return platform::MakeSemaphore(platform::NameFromWide(name), platform::NamedOpen::CreateOrOpen, initialCount,
                                 maximumCount);
}

HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES, LONG initialCount, LONG maximumCount, LPCSTR name) {
  return platform::MakeSemaphore(platform::NameFromAnsi(name), platform::NamedOpen::CreateOrOpen, initialCount,
                                 maximumCount);
}

HANDLE OpenSemaphoreW(DWORD, BOOL, LPCWSTR name) {
  return platform::MakeSemaphore(platform::NameFromWide(name), platform::NamedOpen::OpenExisting, 0, 1);
}

HANDLE OpenSemaphoreA(DWORD, BOOL, LPCSTR name) {
  return platform::MakeSemaphore(platform::NameFromAnsi(name), platform::NamedOpen::OpenExisting, 0, 1);
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount) {
  platform::KernelObject* object = platform::LookupHandleFast(semaphore);
  // The kind must match before the cast below, because the handle may belong to an event or a
  // mutex.
  if (!object || object->Kind() != platform::ObjectKind::Semaphore) return platform::Fail(ERROR_INVALID_HANDLE);
  return static_cast<platform::SemaphoreObject*>(object)->Release(releaseCount, previousCount);
}
