// The PDF writer's content streams deflated on a thread of their own.
#include "pdf/writer/CContentDeflater.h"

#include <cstring>
#include <system_error>

CContentDeflater::~CContentDeflater() {
  if (!thread_.joinable()) return;
  {
    // Set under the lock, so that the worker cannot miss the wake-up between testing its condition
    // and going to sleep.
    std::lock_guard<std::mutex> guard(lock_);
    quit_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

bool CContentDeflater::Start(const BYTE* data, DWORD size) {
  if (busy_ || size == 0) return false;
  // The first block starts the thread; later ones find it waiting in Work.
  if (!thread_.joinable()) {
    try {
      thread_ = std::thread(&CContentDeflater::Work, this);
    } catch (const std::system_error&) {
      return false;
    }
  }
  {
    std::lock_guard<std::mutex> guard(lock_);
    input_.assign(data, data + size);
    handed_ = true;
    ready_ = false;
  }
  busy_ = true;
  changed_.notify_all();
  return true;
}

bool CContentDeflater::Finish(const BYTE** data, DWORD* size) {
  *data = nullptr;
  *size = 0;
  if (!busy_) return false;
  // Cleared before the result is known, so that a failed block does not keep the next Start from
  // being accepted.
  busy_ = false;
  std::unique_lock<std::mutex> guard(lock_);
  changed_.wait(guard, [this] { return ready_; });
  ready_ = false;
  if (!deflated_) return false;
  *data = output_.data();
  *size = compressed_;
  return true;
}

void CContentDeflater::Work() {
  std::unique_lock<std::mutex> guard(lock_);
  for (;;) {
    changed_.wait(guard, [this] { return handed_ || quit_; });
    // Reached with `handed_` false only when quitting. A block handed over before the destructor
    // ran is therefore still deflated, and the loop ends on the next pass.
    if (!handed_) return;
    handed_ = false;
    // The block and the output are the worker's until `ready_`: the owner
    // waits for it before it touches them again.
    guard.unlock();
    const DWORD size = static_cast<DWORD>(input_.size());
    const DWORD bound = deflater_.Bound(size);
    bool deflated = false;
    DWORD compressed = 0;
    // A bound of 0 leaves `deflated` false, which Finish returns as a failure.
    if (bound != 0) {
      output_.resize(bound);
      deflated = deflater_.Deflate(input_.data(), size, output_.data(), bound, &compressed);
    }
    guard.lock();
    deflated_ = deflated;
    compressed_ = compressed;
    ready_ = true;
    changed_.notify_all();
  }
}
