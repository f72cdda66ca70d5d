// Events.
#include "platform/kernel/sync/sync_object.h"
#include "platform/kernel/sync_objects.h"

namespace platform {
namespace {

// Two separate ways to release a waiter live here: `signalled` stays until taken or reset, while
// the pulse fields serve only threads that were already waiting.
struct EventState {
  WakeWord word;
  std::atomic<uint32_t> signalled{0};
  // Plain, not atomic: it is written in the setup callback of MakeEvent and only read by the
  // methods below.
  uint32_t manualReset = 0;
  // PulseEvent: the pulses so far (0 is skipped when the count goes round),
  // and for an auto-reset event the one whose release no waiter has taken
  // yet (0: none).
  std::atomic<uint32_t> pulses{0};
  std::atomic<uint32_t> pulseGrant{0};
};

// Whether pulse `serial` came after a waiter took `ticket`.
bool PulsedSince(uint32_t serial, uint32_t ticket) { return static_cast<int32_t>(serial - ticket) > 0; }

// Set and Pulse change the state first and signal the word afterwards, so that a woken waiter
// finds something to take. Waiters carry a ticket, the pulse count when they began to sleep, which
// decides whether a pulse was meant for them.
class EventObject : public SyncObject<EventState, ObjectKind::Event> {
 public:
  using SyncObject::SyncObject;

  Take TryTake() override {
    EventState& s = state();
    // A manual-reset event stays signalled when taken, so every waiter passes. For an auto-reset
    // event the exchange from 1 to 0 lets exactly one through.
    if (s.manualReset) return s.signalled.load(std::memory_order_acquire) ? Take::Taken : Take::None;
    uint32_t expected = 1;
    return s.signalled.compare_exchange_strong(expected, 0, std::memory_order_acq_rel) ? Take::Taken : Take::None;
  }
  bool IsReady() override { return state().signalled.load(std::memory_order_acquire) != 0; }
  void GiveBack(Take taken) override {
    EventState& s = state();
    // A taken pulse goes back as a grant and not as a signal; setting the event would let in
    // threads that came after the pulse.
    if (taken == Take::Pulse) {
      // Unless a newer pulse came meanwhile, the grant taken was the last.
      uint32_t none = 0;
      if (s.pulseGrant.compare_exchange_strong(none, s.pulses.load(std::memory_order_acquire),
                                               std::memory_order_seq_cst)) {
        Signal(Word(), SharedWord());
      }
    } else if (!s.manualReset) {
      // Only the auto-reset case consumed the signal, so only it has to be restored.
      Set();
    }
  }

  // Taken as the waiter starts to sleep: every pulse after it is meant for
  // the waiter.
  uint32_t WaiterTicket() override { return state().pulses.load(std::memory_order_seq_cst); }
  // The lasting signal is tried first; a pulse is used only when there is none.
  Take TryTakeAsWaiter(uint32_t ticket) override {
    const Take taken = TryTake();
    if (taken != Take::None) return taken;
    EventState& s = state();
    // A pulse of a manual-reset event releases every waiter whose ticket is out of date, so
    // nothing is consumed.
    if (s.manualReset) return s.pulses.load(std::memory_order_acquire) != ticket ? Take::Taken : Take::None;
    uint32_t grant = s.pulseGrant.load(std::memory_order_acquire);
    // The signed difference survives the count going round: grant 2 and ticket 0xFFFFFFFE differ
    // by 4, so the pulse is later. Grant 5 and ticket 5 differ by 0, so a thread that came after
    // pulse 5 is not released by it.
    while (grant != 0 && PulsedSince(grant, ticket)) {
      // On failure `grant` is reloaded, and the loop tests again whether it is still there and
      // still late enough.
      if (s.pulseGrant.compare_exchange_weak(grant, 0, std::memory_order_acq_rel)) return Take::Pulse;
    }
    return Take::None;
  }
  // Applies the same tests as TryTakeAsWaiter but takes nothing, so a true answer may be outdated
  // by the time the waiter tries to take.
  bool IsReadyForWaiter(uint32_t ticket) override {
    if (IsReady()) return true;
    EventState& s = state();
    if (s.manualReset) return s.pulses.load(std::memory_order_acquire) != ticket;
    const uint32_t grant = s.pulseGrant.load(std::memory_order_acquire);
    return grant != 0 && PulsedSince(grant, ticket);
  }

  void Set() {
    // Already signalled: nothing to wake.
    if (state().signalled.exchange(1, std::memory_order_seq_cst) == 1) return;
    Signal(Word(), SharedWord());
  }
  // Needs no wake, since a reset never makes a waiter ready.
  void Reset() { state().signalled.store(0, std::memory_order_release); }

  // Releases the threads waiting now (one of them for an auto-reset event)
  // and leaves the event reset.
  void Pulse() {
    EventState& s = state();
    // Cleared first, so that threads arriving after the pulse find the event reset.
    s.signalled.store(0, std::memory_order_seq_cst);
    uint32_t serial = s.pulses.fetch_add(1, std::memory_order_seq_cst) + 1;
    // 0 in pulseGrant means no grant, so after 0xFFFFFFFF the count steps over 0 and this pulse
    // becomes number 1.
    if (serial == 0) serial = s.pulses.fetch_add(1, std::memory_order_seq_cst) + 1;
    // This replaces a grant nobody has taken yet; grants do not add up.
    if (!s.manualReset) s.pulseGrant.store(serial, std::memory_order_seq_cst);
    Signal(Word(), SharedWord());
  }
};

EventObject* LookupEvent(HANDLE handle) {
  KernelObject* object = LookupHandleFast(handle);
  // The kind is checked before the cast, as a handle may name any sort of kernel object.
  if (object && object->Kind() == ObjectKind::Event) return static_cast<EventObject*>(object);
  Fail(ERROR_INVALID_HANDLE);
  return nullptr;
}

HANDLE MakeEvent(std::u16string_view name, NamedOpen mode, BOOL manualReset, BOOL initialState) {
  return MakeSyncObject<EventObject>(
      name, ObjectKind::Event, NamedKind::Event, mode,
      [&](EventState* s) {
        // Any nonzero BOOL is stored as 1, the value that TryTake expects when it exchanges
        // `signalled`.
        s->manualReset = manualReset ? 1 : 0;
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
  // Setting an event that is already set changes nothing and still succeeds.
  object->Set();
  return TRUE;
}

BOOL ResetEvent(HANDLE event) {
  platform::EventObject* object = platform::LookupEvent(event);
  if (!object) return FALSE;
  object->Reset();
  return TRUE;
}

BOOL PulseEvent(HANDLE event) {
  platform::EventObject* object = platform::LookupEvent(event);
  if (!object) return FALSE;
  object->Pulse();
  return TRUE;
}
