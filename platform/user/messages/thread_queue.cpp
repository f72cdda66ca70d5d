// The per-thread message queues and the list that finds them by thread id.
#include "platform/user/messages/thread_queue.h"

#include <unordered_map>

#include "platform/base/clock.h"
#include "platform/base/error.h"
#include "platform/kernel/threads.h"
#include "platform/user/windows/window_object.h"

namespace platform {
namespace {

// Every thread's queue by thread id. A thread's holder takes its queue out
// when the thread ends, so that an id the system gives to a new thread does
// not name the old queue.
struct QueueList {
  // Guards the map alone. Each queue has a mutex of its own, and the holder releases this one
  // before it closes its queue.
  std::mutex mutex;
  // Shared ownership lets a thread that got a queue from OfThread go on using it after the owner
  // has ended and the entry is gone.
  std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>> queues;
};

QueueList& Queues() {
  static QueueList* list = new QueueList;  // outlives the threads that end after exit
  return *list;
}

struct QueueHolder {
  DWORD threadId = 0;
  std::shared_ptr<ThreadQueue> queue;
  // Runs at thread end. The queue leaves the list first, so OfThread stops finding it; Close then
  // fails the senders still waiting.
  ~QueueHolder() {
    if (!queue) return;
    {
      QueueList& list = Queues();
      std::lock_guard<std::mutex> lock(list.mutex);
      auto found = list.queues.find(threadId);
      // Comparing the queue as well as the id keeps an entry that a newer thread with the same id
      // has put there.
      if (found != list.queues.end() && found->second == queue) list.queues.erase(found);
    }
    // Nobody is left to answer what is sent to this thread's windows.
    queue->Close();
    ForgetWindowsOfThread(threadId);
  }
};
thread_local QueueHolder holder;

bool InRange(UINT message, UINT first, UINT last) {
  // Both bounds 0 mean no filter. A range such as 5 to 0 lets nothing through.
  return (first == 0 && last == 0) || (message >= first && message <= last);
}

// A window filter takes the messages of the window and of its descendants.
bool ForWindow(HWND messageWindow, HWND filter) {
  if (!filter) return true;
  // A filter of -1 selects messages without a window, such as those of PostThreadMessage.
  if (filter == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1))) return messageWindow == nullptr;
  return messageWindow == filter || (messageWindow && IsChild(filter, messageWindow));
}

// The QS_ kind an input message counts as.
UINT InputKind(UINT message) {
  if (message >= WM_KEYFIRST && message <= WM_KEYLAST) return QS_KEY;
  if (message == WM_MOUSEMOVE || message == WM_NCMOUSEMOVE) return QS_MOUSEMOVE;
  // Whatever is neither a key nor a move counts as a button, the mouse wheel included.
  return QS_MOUSEBUTTON;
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
  // The message is in the queue before the wake, so the woken owner finds it.
  input_->Post(QS_POSTMESSAGE | QS_ALLPOSTMESSAGE);
  return true;
}

void ThreadQueue::PostQuit(int exitCode) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The quit request is a flag, not a queued message: the quota does not apply to it, and two
    // calls before it is taken leave one WM_QUIT with the later code.
    quitPosted_ = true;
    quitCode_ = exitCode;
  }
  input_->Post(QS_POSTMESSAGE | QS_ALLPOSTMESSAGE);
}

bool ThreadQueue::Take(MSG* message, HWND window, UINT first, UINT last, bool remove, UINT kinds) {
  // Sent messages are not returned to the caller; their procedures run here, before mutex_ is
  // taken.
  if (kinds & QS_SENDMESSAGE) HandleSentMessages();
  // Seen first: whatever is posted after this either is found below or
  // wakes the next wait.
  input_->MarkSeen();
  // Input is turned into messages one event at a time, and only when no
  // posted message waits: the characters TranslateMessage posts for a key
  // come before the key's release.
  do {
    // Looked at again after each piece of input work, because that work may have posted messages,
    // which go before input.
    if (kinds & QS_POSTMESSAGE) {
      std::lock_guard<std::mutex> lock(mutex_);
      for (auto it = posted_.begin(); it != posted_.end(); ++it) {
        if (!ForWindow(it->hwnd, window) || !InRange(it->message, first, last)) continue;
        *message = *it;
        if (remove) posted_.erase(it);
        return true;
      }
      // Reached just when no posted message passes the filter. The window filter does not hold
      // WM_QUIT back, but a message range without it does, and the request then stays set.
      if (quitPosted_ && InRange(WM_QUIT, first, last)) {
        *message = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(quitCode_), 0, GetTickCount(), POINT{0, 0}};
        if (remove) quitPosted_ = false;
        return true;
      }
    }
    // Without an input kind no input work is run, so it keeps waiting for a later call.
    if (!(kinds & QS_INPUT)) break;
    if (TakeInput(message, window, first, last, remove, kinds)) return true;
  } while (RunInput());
  // A window to paint stays in the queue until it is painted (validated).
  if ((kinds & QS_PAINT) && InRange(WM_PAINT, first, last)) {
    const HWND paint = FindWindowToPaint(GetCurrentThreadId(), window);
    if (paint) {
      *message = MSG{paint, WM_PAINT, 0, 0, GetTickCount(), POINT{0, 0}};
      return true;
    }
  }
  // Timers come last, so a steady flow of other messages delays WM_TIMER.
  return (kinds & QS_TIMER) && TakeTimer(message, window, first, last, remove);
}

void ThreadQueue::PostInput(std::function<void()> work) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return;
    inputWork_.push_back(std::move(work));
  }
  input_->Post(QS_INPUT);
}

bool ThreadQueue::RunInput() {
  std::function<void()> work;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (inputWork_.empty()) return false;
    // The work is moved out and run without the lock: it may call PostInputMessage, which locks
    // mutex_, and a std::mutex must not be locked twice by one thread.
    work = std::move(inputWork_.front());
    inputWork_.pop_front();
  }
  work();
  return true;
}

void ThreadQueue::PostInputMessage(const MSG& message) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Sends no wake: input work runs inside Take, whose loop looks at this list again right after
  // it.
  inputMessages_.push_back(message);
}

bool ThreadQueue::TakeInput(MSG* message, HWND window, UINT first, UINT last, bool remove, UINT kinds) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = inputMessages_.begin(); it != inputMessages_.end(); ++it) {
    const UINT kind = InputKind(it->message);
    if (!(kinds & kind) || !ForWindow(it->hwnd, window) || !InRange(it->message, first, last)) continue;
    *message = *it;
    if (remove) {
      // Key state follows removal, so peeking without PM_REMOVE leaves it as it was.
      NoteKey(*it);
      inputMessages_.erase(it);
    }
    return true;
  }
  return false;
}

void ThreadQueue::NoteKey(const MSG& message) {
  auto press = [this](WPARAM key, bool down) {
    // From 0x00, a press gives 0x81, a repeat leaves 0x81, and the release gives 0x01. The next
    // press gives 0x80 and its release 0x00.
    BYTE& state = keys_[key & 0xFF];
    // A key toggles when it goes down, not while it repeats.
    if (down && !(state & 0x80)) state ^= 0x01;
    state = static_cast<BYTE>(down ? state | 0x80 : state & ~0x80);
  };
  switch (message.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      press(message.wParam, true);
      return;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      press(message.wParam, false);
      return;
    default:
      break;
  }
  // Client-area mouse messages carry the buttons held as they were.
  if (message.message >= WM_MOUSEFIRST && message.message < WM_MOUSEWHEEL) {
    // Each message sets all three buttons, so a move with none of them in wParam also clears a
    // button whose release this queue did not see.
    press(VK_LBUTTON, (message.wParam & MK_LBUTTON) != 0);
    press(VK_RBUTTON, (message.wParam & MK_RBUTTON) != 0);
    press(VK_MBUTTON, (message.wParam & MK_MBUTTON) != 0);
  }
}

BYTE ThreadQueue::KeyState(int key) {
  std::lock_guard<std::mutex> lock(mutex_);
  return keys_[key & 0xFF];
}

HWND ThreadQueue::Capture() {
  std::lock_guard<std::mutex> lock(mutex_);
  return capture_;
}

HWND ThreadQueue::SetCapture(HWND window) {
  std::lock_guard<std::mutex> lock(mutex_);
  const HWND old = capture_;
  capture_ = window;
  return old;
}

void ThreadQueue::SetTypedText(WPARAM key, std::u16string text) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Replaces text of an earlier press of the same key that was not taken.
  typed_[key] = std::move(text);
}

bool ThreadQueue::TakeTypedText(WPARAM key, std::u16string* text) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = typed_.find(key);
  if (it == typed_.end()) return false;
  *text = std::move(it->second);
  typed_.erase(it);
  return true;
}

bool ThreadQueue::TakeTimer(MSG* message, HWND window, UINT first, UINT last, bool remove) {
  if (!InRange(WM_TIMER, first, last)) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  const ULONGLONG now = GetTickCount64();
  for (ThreadTimer& timer : timers_) {
    // Among several due timers, the first in the list wins, not the one longest overdue.
    if (timer.due > now || !ForWindow(timer.window, window)) continue;
    *message = MSG{timer.window, WM_TIMER, timer.id, reinterpret_cast<LPARAM>(timer.proc), GetTickCount(), POINT{0, 0}};
    // A peek leaves the timer due, so it is found again. On removal the next due time counts from
    // now: interval 100, due at 1000 and taken at 1350 gives 1450. Interval 0 counts as 1, which
    // moves the due time past now.
    if (remove) {
      // One WM_TIMER however many intervals have passed, as on Windows.
      timer.due = now + (timer.interval ? timer.interval : 1);
      UpdateTimerDue();
    }
    return true;
  }
  return false;
}

bool ThreadQueue::Send(const std::shared_ptr<SentMessage>& sent) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The check and the push share one lock with Close, so a message is either refused here or
    // failed by Close, and its sender is not left waiting.
    if (closed_) return false;
    sent_.push_back(sent);
  }
  // A sender waiting in this thread (for an answer of its own) sees it too.
  answered_.notify_all();
  input_->Post(QS_SENDMESSAGE);
  return true;
}

void ThreadQueue::Answer(const std::shared_ptr<SentMessage>& sent, SentMessage::State state, LRESULT result) {
  ThreadQueue& sender = *sent->sender;
  {
    // The sender's mutex, not this queue's: AwaitReply tests the state under it, so the change
    // cannot slip in between its test and its sleep and lose the notification.
    std::lock_guard<std::mutex> lock(sender.mutex_);
    sent->result = result;
    sent->state = state;
  }
  sender.answered_.notify_all();
}

void ThreadQueue::HandleSentMessages() {
  for (;;) {
    std::shared_ptr<SentMessage> sent;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (sent_.empty()) return;
      // Taken out before its procedure runs, so a nested call, made when that procedure itself
      // sends or takes messages, goes on with the next one.
      sent = sent_.front();
      sent_.pop_front();
    }
    // The window may have been destroyed while the message waited; its sender then gets a failure
    // instead of a result.
    if (!IsWindow(sent->window)) {
      Answer(sent, SentMessage::State::Failed, 0);
      continue;
    }
    // A count rather than a flag, since handling can nest and the outer message is still in
    // progress when the inner one ends.
    ++inSent_;
    // mutex_ is not held here, so the procedure can post to, send through or take from this queue.
    const LRESULT result = CallProcedure(sent->window, sent->message, sent->wParam, sent->lParam, sent->unicode);
    --inSent_;
    Answer(sent, SentMessage::State::Done, result);
  }
}

LRESULT ThreadQueue::AwaitReply(const std::shared_ptr<SentMessage>& sent) {
  for (;;) {
    // Serving incoming messages while waiting lets two threads that send to each other both get
    // their answers.
    HandleSentMessages();
    std::unique_lock<std::mutex> lock(mutex_);
    // A new sent message ends the wait as well. If the answer is still missing then, the loop goes
    // round and handles that message first.
    answered_.wait(lock, [&] { return sent->state != SentMessage::State::Waiting || !sent_.empty(); });
    if (sent->state == SentMessage::State::Done) return sent->result;
    if (sent->state == SentMessage::State::Failed) return Fail(ERROR_INVALID_WINDOW_HANDLE);
  }
}

void ThreadQueue::Close() {
  std::deque<std::shared_ptr<SentMessage>> waiting;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    // Swapped out so that the answers are given after mutex_ is released: Answer locks the
    // sender's mutex, and two queue mutexes are thus not held at once.
    waiting.swap(sent_);
    timers_.clear();
    inputWork_.clear();
    inputMessages_.clear();
  }
  for (const auto& sent : waiting) Answer(sent, SentMessage::State::Failed, 0);
}

void ThreadQueue::SetTimer(HWND window, UINT_PTR id, UINT interval, TIMERPROC proc) {
  std::lock_guard<std::mutex> lock(mutex_);
  // An absolute time in milliseconds. Setting an existing (window, id) again restarts its interval
  // from now and replaces its procedure.
  const ULONGLONG due = GetTickCount64() + interval;
  for (ThreadTimer& timer : timers_) {
    if (timer.window == window && timer.id == id) {
      timer = ThreadTimer{window, id, interval, due, proc};
      UpdateTimerDue();
      return;
    }
  }
  timers_.push_back(ThreadTimer{window, id, interval, due, proc});
  UpdateTimerDue();
}

bool ThreadQueue::KillTimer(HWND window, UINT_PTR id) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = timers_.begin(); it != timers_.end(); ++it) {
    if (it->window == window && it->id == id) {
      timers_.erase(it);
      UpdateTimerDue();
      return true;
    }
  }
  return false;
}

void ThreadQueue::KillTimersOf(HWND window) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Thread timers have a null window, so they stay when a real window is passed.
  std::erase_if(timers_, [window](const ThreadTimer& t) { return t.window == window; });
  UpdateTimerDue();
}

UINT_PTR ThreadQueue::NewThreadTimerId() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (;;) {
    // The counter moves on even if the id is not used, so two calls in a row differ before either
    // timer is set.
    const UINT_PTR id = nextThreadTimer_++;
    // Reached when the counter wraps round; 0 is not given out as an id.
    if (id == 0) continue;
    bool used = false;
    // Just timers without a window can clash, since a timer is known by window and id together.
    for (const ThreadTimer& timer : timers_) used = used || (!timer.window && timer.id == id);
    if (!used) return id;
  }
}

// The caller holds mutex_, so this must not lock it. It has to run after each change to a due time
// or to the set of timers, or the thread's wait would go by an old time.
void ThreadQueue::UpdateTimerDue() {
  // 0 stands for no time found yet, and is what gets passed on when there are no timers.
  ULONGLONG earliest = 0;
  for (const ThreadTimer& timer : timers_) {
    if (!earliest || timer.due < earliest) earliest = timer.due;
  }
  input_->SetTimerDue(earliest);
}

}  // namespace platform
