// The per-thread message queues and the list that finds them by thread id.
#include "platform/user/thread_queue.h"

#include <unordered_map>

#include "platform/base/clock.h"
#include "platform/base/error.h"
#include "platform/kernel/threads.h"

namespace platform {
namespace {

// Every thread's queue by thread id. A thread's holder takes its queue out
// when the thread ends, so that an id the system gives to a new thread does
// not name the old queue.
struct QueueList {
  std::mutex mutex;
  std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>> queues;
};

QueueList& Queues() {
  static QueueList* list = new QueueList;  // outlives the threads that end after exit
  return *list;
}

struct QueueHolder {
  DWORD threadId = 0;
  std::shared_ptr<ThreadQueue> queue;
  ~QueueHolder() {
    if (!queue) return;
    QueueList& list = Queues();
    std::lock_guard<std::mutex> lock(list.mutex);
    auto found = list.queues.find(threadId);
    if (found != list.queues.end() && found->second == queue) list.queues.erase(found);
  }
};
thread_local QueueHolder holder;

bool InRange(UINT message, UINT first, UINT last) {
  return (first == 0 && last == 0) || (message >= first && message <= last);
}

bool ForWindow(HWND messageWindow, HWND filter) {
  if (!filter) return true;
  if (filter == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1))) return messageWindow == nullptr;
  return messageWindow == filter;
}

}  // namespace

std::shared_ptr<ThreadQueue> ThreadQueue::OfCurrentThread() {
  if (!holder.queue) {
    holder.threadId = GetCurrentThreadId();
    holder.queue = std::make_shared<ThreadQueue>(ThreadInput::OfCurrentThread());
    QueueList& list = Queues();
    std::lock_guard<std::mutex> lock(list.mutex);
    list.queues[holder.threadId] = holder.queue;
  }
  return holder.queue;
}

std::shared_ptr<ThreadQueue> ThreadQueue::OfThread(DWORD threadId) {
  QueueList& list = Queues();
  std::lock_guard<std::mutex> lock(list.mutex);
  auto found = list.queues.find(threadId);
  return found == list.queues.end() ? nullptr : found->second;
}

bool ThreadQueue::Post(const MSG& message) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (posted_.size() >= kMaxPostedMessages) return Fail(ERROR_NOT_ENOUGH_QUOTA);
    posted_.push_back(message);
  }
  input_->Post(QS_POSTMESSAGE | QS_ALLPOSTMESSAGE);
  return true;
}

void ThreadQueue::PostQuit(int exitCode) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quitPosted_ = true;
    quitCode_ = exitCode;
  }
  input_->Post(QS_POSTMESSAGE | QS_ALLPOSTMESSAGE);
}

bool ThreadQueue::Take(MSG* message, HWND window, UINT first, UINT last, bool remove) {
  // Seen first: whatever is posted after this either is found below or
  // wakes the next wait.
  input_->MarkSeen();
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = posted_.begin(); it != posted_.end(); ++it) {
    if (!ForWindow(it->hwnd, window) || !InRange(it->message, first, last)) continue;
    *message = *it;
    if (remove) posted_.erase(it);
    return true;
  }
  if (!quitPosted_ || !InRange(WM_QUIT, first, last)) return false;
  *message = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(quitCode_), 0, GetTickCount(), POINT{0, 0}};
  if (remove) quitPosted_ = false;
  return true;
}

}  // namespace platform
