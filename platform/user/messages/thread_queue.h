// The message queue of one thread: its posted messages, its quit request,
// and the ThreadInput through which posting wakes the thread (see
// message_queue.h for the rules the functions keep).
//
// The window system builds on it: messages for windows go into the same
// queue, and the window filter of Take already selects them.
//
// Internal to platform/user. Thread-safe: any thread posts, the owner takes.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/types.h"
#include "platform/kernel/thread_input.h"
#include "platform/user/window.h"

namespace platform {

class ThreadQueue;

// A message sent to a window of another thread, waiting for its owner.
struct SentMessage {
  enum class State { Waiting, Done, Failed };
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  bool unicode;  // the sender's form, for text conversion
  std::shared_ptr<ThreadQueue> sender;
  LRESULT result = 0;
  State state = State::Waiting;  // guarded by the sender queue's mutex
};

struct ThreadTimer {
  HWND window;
  UINT_PTR id;
  UINT interval;
  ULONGLONG due;
  TIMERPROC proc;
};

class ThreadQueue {
 public:
  // The calling thread's queue, made on first use; it leaves the list of
  // queues when the thread ends.
  static std::shared_ptr<ThreadQueue> OfCurrentThread();
  // The queue of thread `threadId`, null when it has none.
  static std::shared_ptr<ThreadQueue> OfThread(DWORD threadId);

  explicit ThreadQueue(std::shared_ptr<ThreadInput> input) : input_(std::move(input)) {}

  // Appends `message` and wakes the owner; false with ERROR_NOT_ENOUGH_QUOTA
  // when the queue is full.
  bool Post(const MSG& message);
  void PostQuit(int exitCode);
  // The first message passing the filter into *message, taken out when
  // `remove` is set; false when none passes. Marks the owner's input seen
  // before it looks, so input that arrives afterwards wakes its next wait.
  // Handles the sent messages waiting first, then looks in this order:
  // posted messages, the quit request, input, a window to paint, a due
  // timer. `kinds` (QS_ bits) limits what it handles and looks at: sent
  // messages with QS_SENDMESSAGE, posted ones and the quit request with
  // QS_POSTMESSAGE, keys with QS_KEY, mouse moves and buttons with
  // QS_MOUSEMOVE and QS_MOUSEBUTTON, paint with QS_PAINT, timers with
  // QS_TIMER.
  bool Take(MSG* message, HWND window, UINT first, UINT last, bool remove, UINT kinds);

  // Queues a message sent from another thread; false when the queue's
  // thread has ended.
  bool Send(const std::shared_ptr<SentMessage>& sent);
  // Owner: calls the procedure for every sent message waiting.
  void HandleSentMessages();
  // Sender: handles messages sent to this thread until `sent` is answered;
  // its result, or 0 with ERROR_INVALID_WINDOW_HANDLE when it failed.
  LRESULT AwaitReply(const std::shared_ptr<SentMessage>& sent);
  // The thread has ended: every waiting sender fails, no more are taken.
  void Close();
  // Whether the owner is handling a message sent by another thread.
  bool InSentMessage() const { return inSent_ > 0; }

  // Timers: a new (window, id) or a reset one; KillTimer false when none.
  void SetTimer(HWND window, UINT_PTR id, UINT interval, TIMERPROC proc);
  bool KillTimer(HWND window, UINT_PTR id);
  // Drops the timers of a destroyed window.
  void KillTimersOf(HWND window);
  // A thread timer id not in use.
  UINT_PTR NewThreadTimerId();

  // Input from the display, run by the owner when it looks for input and
  // no posted message waits, one at a time in order of arrival. The work
  // turns it into input messages (PostInputMessage), looking up their
  // window then, or acts on the window itself.
  void PostInput(std::function<void()> work);
  // Owner, from input work: an input message, handed out after the posted
  // ones and in the order the input came.
  void PostInputMessage(const MSG& message);
  // The keys and mouse buttons as the owner's input messages taken so far
  // left them: 0x80 held, 0x01 toggled (GetKeyState).
  BYTE KeyState(int key);
  // The window that has the mouse captured on this thread, or null.
  HWND Capture();
  // Makes `window` (null: none) the capture; the window it replaces.
  HWND SetCapture(HWND window);
  // The characters the display typed with a key-down of `key`, handed to
  // TranslateMessage once; false when the key came from elsewhere.
  void SetTypedText(WPARAM key, std::u16string text);
  bool TakeTypedText(WPARAM key, std::u16string* text);

  ThreadInput& Input() { return *input_; }

 private:
  // Runs the first input work waiting; false when there is none.
  bool RunInput();
  // The first input message passing the filter and `kinds`.
  bool TakeInput(MSG* message, HWND window, UINT first, UINT last, bool remove, UINT kinds);
  void NoteKey(const MSG& message);
  bool TakeTimer(MSG* message, HWND window, UINT first, UINT last, bool remove);
  void UpdateTimerDue();
  void Answer(const std::shared_ptr<SentMessage>& sent, SentMessage::State state, LRESULT result);

  std::mutex mutex_;
  std::condition_variable answered_;
  std::deque<MSG> posted_;
  std::deque<std::shared_ptr<SentMessage>> sent_;
  std::vector<ThreadTimer> timers_;
  std::deque<std::function<void()>> inputWork_;
  std::deque<MSG> inputMessages_;
  BYTE keys_[256] = {};
  HWND capture_ = nullptr;
  std::map<WPARAM, std::u16string> typed_;
  bool closed_ = false;
  bool quitPosted_ = false;
  int quitCode_ = 0;
  int inSent_ = 0;
  UINT_PTR nextThreadTimer_ = 1;
  std::shared_ptr<ThreadInput> input_;
};

}  // namespace platform
