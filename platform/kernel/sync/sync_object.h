// What events, mutexes and semaphores share: their state in this process's
// memory or, for a named object, in the header page of its file, and the
// steps of Create and Open.
//
// Internal to platform/kernel.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/base/error.h"
#include "platform/kernel/objects/named_object.h"
#include "platform/kernel/sync/waitable.h"

namespace platform {

template <class State, ObjectKind kKind>
class SyncObject : public Waitable {
 public:
  using StateType = State;
  // An unnamed object with its state in this process.
  SyncObject() : Waitable(kKind), own_(std::make_unique<State>()), state_(own_.get()) {}
  // A named object: its state lies in `section`.
  SyncObject(std::shared_ptr<NamedSection> section, std::string path)
      : Waitable(kKind),
        section_(std::move(section)),
        state_(static_cast<State*>(section_->State())),
        path_(std::move(path)) {}

  WakeWord& Word() override { return state_->word; }
  bool SharedWord() const override { return section_ != nullptr; }
  State& state() { return *state_; }

 protected:
  // The name goes with the last handle, as on Windows, even while a call in
  // progress still uses the state.
  void LastHandleClosed() override {
    if (!section_) return;
    auto lock = LockNamedObjects();
    if (HandleCount() > 0) return;  // opened again meanwhile
    ForgetNamedObject(path_, this);
    section_->ReleaseHold();
  }

 private:
  std::unique_ptr<State> own_;
  std::shared_ptr<NamedSection> section_;
  State* state_;
  std::string path_;
};

// Create (mode CreateOrOpen) or Open (OpenExisting) of a synchronisation
// object of class `Object` named `name`; an empty name makes an unnamed one.
// `initialise` lays out the state of a new object; `created` runs on a new
// object before its handle is given out (a mutex's initial owner takes it).
template <class Object, class Init, class Created>
HANDLE MakeSyncObject(std::u16string_view name, ObjectKind kind, NamedKind namedKind, NamedOpen mode, Init initialise,
                      Created created) {
  if (name.empty()) {
    if (mode == NamedOpen::OpenExisting) return Fail(ERROR_INVALID_PARAMETER), nullptr;
    auto object = std::make_shared<Object>();
    initialise(&object->state());
    created(object);
    HANDLE handle = InsertHandle(object);
    if (handle) SetLastError(ERROR_SUCCESS);
    return handle;
  }
  auto lock = LockNamedObjects();
  const std::string path = NamedObjectPath(name);
  if (path.empty()) return nullptr;
  const bool create = mode == NamedOpen::CreateOrOpen;
  if (std::shared_ptr<KernelObject> existing = FindNamedObject(path)) {
    if (existing->Kind() != kind) return Fail(ERROR_INVALID_HANDLE), nullptr;
    HANDLE handle = InsertHandle(existing);
    if (handle) SetLastError(create ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
  }
  bool existed = false;
  NamedRequest request{namedKind, mode, 0, [&](void* state) { initialise(new (state) typename Object::StateType()); }};
  std::shared_ptr<NamedSection> section = OpenNamed(name, request, &existed);
  if (!section) return nullptr;
  auto object = std::make_shared<Object>(std::move(section), path);
  if (!existed) created(object);
  RememberNamedObject(path, object);
  HANDLE handle = InsertHandle(object);
  if (handle) SetLastError(existed && create ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

}  // namespace platform
