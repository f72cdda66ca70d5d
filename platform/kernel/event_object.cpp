// Events.
#include "platform/kernel/sync_object.h"
#include "platform/kernel/sync_objects.h"

namespace platform {
namespace {

// Implements Win32 events on the shared sync-object base: a signalled flag that waiters test and
// that SetEvent and ResetEvent change. The create and open calls all go through MakeEvent, while
// set and reset first turn the handle into an EventObject with LookupEvent. The manualReset field
// decides whether a successful take uses up the signal or leaves it for others.
struct EventState {
  WakeWord word;
  std::atomic<uint32_t> signalled{0};
  uint32_t manualReset = 0;
};

class EventObject : public SyncObject<EventState, ObjectKind::Event> {
 public:
  using SyncObject::SyncObject;

  Take TryTake() override {
    EventState& s = state();
    if (s.manualReset) return s.signalled.load(std::memory_order_acquire) ? Take::Taken : Take::None;
    // Auto-reset: the exchange from 1 to 0 lets one taker win. If two threads race for one signal,
    // one gets Taken and the other finds 0 and gets None.
    uint32_t expected = 1;
    return s.signalled.compare_exchange_strong(expected, 0, std::memory_order_acq_rel) ? Take::Taken : Take::None;
  }
  bool IsReady() override { return state().signalled.load(std::memory_order_acquire) != 0; }
  // An auto-reset take cleared the flag, so undoing it goes through Set, which also wakes waiters.
  // A manual-reset take changed nothing.
  void GiveBack(Take) override {
    if (!state().manualReset) Set();
  }

  void Set() {
    // Already signalled: nothing to wake.
    if (state().signalled.exchange(1, std::memory_order_seq_cst) == 1) return;
    // The flag is already 1 here, so a woken thread that calls TryTake can find it.
    Signal(Word(), SharedWord());
  }
  void Reset() { state().signalled.store(0, std::memory_order_release); }
};

EventObject* LookupEvent(HANDLE handle) {
  KernelObject* object = LookupHandleFast(handle);
  if (object && object->Kind() == ObjectKind::Event) return static_cast<EventObject*>(object);
  Fail(ERROR_INVALID_HANDLE);
  return nullptr;
}

HANDLE MakeEvent(std::u16string_view name, NamedOpen mode, BOOL manualReset, BOOL initialState) {
  return MakeSyncObject<EventObject>(
      name, ObjectKind::Event, NamedKind::Event, mode,
      [&](EventState* s) {
        s->manualReset = manualReset ? 1 : 0;
        // Any non-zero BOOL becomes 1, because TryTake's exchange expects exactly 1 and would
        // never match a 2.
        s->signalled.store(initialState ? 1 : 0, std::memory_order_relaxed);
      },
      [](const std::shared_ptr<EventObject>&) {});
}

}  // namespace
}  // namespace platform

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR name) {
  return platform::MakeEvent(platform::NameFromWide(name), platform::NamedOpen::CreateOrOpen, manualReset,
                             initialState);
}

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name) {
  return platform::MakeEvent(platform::NameFromAnsi(name), platform::NamedOpen::CreateOrOpen, manualReset,
                             initialState);
}

HANDLE OpenEventW(DWORD, BOOL, LPCWSTR name) {
  return platform::MakeEvent(platform::NameFromWide(name), platform::NamedOpen::OpenExisting, FALSE, FALSE);
}

HANDLE OpenEventA(DWORD, BOOL, LPCSTR name) {
  return platform::MakeEvent(platform::NameFromAnsi(name), platform::NamedOpen::OpenExisting, FALSE, FALSE);
}

BOOL SetEvent(HANDLE event) {
  platform::EventObject* object = platform::LookupEvent(event);
  if (!object) return FALSE;
  object->Set();
  return TRUE;
}

BOOL ResetEvent(HANDLE event) {
  platform::EventObject* object = platform::LookupEvent(event);
  if (!object) return FALSE;
  object->Reset();
  return TRUE;
}
