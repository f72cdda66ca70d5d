// The calling thread's message-filter hooks.
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/base/error.h"
#include "platform/kernel/threads.h"
#include "platform/user/hooks.h"

namespace {

// Keeps the calling thread's chain of WH_MSGFILTER procedures. CallMsgFilterA starts with the
// newest hook, and a procedure passes the message on by calling CallNextHookEx with its own
// handle, which runs the next older one. The chain is thread-local, so it needs no lock, and a
// handle is found just on the thread that installed it.
struct Hook {
  HOOKPROC procedure;
};

// Newest first. The records live until they are unhooked; a hook is its
// record's address.
thread_local std::vector<std::unique_ptr<Hook>> hooks;

auto Find(HHOOK hook) {
  return std::find_if(hooks.begin(), hooks.end(),
                      [hook](const auto& h) { return reinterpret_cast<HHOOK>(h.get()) == hook; });
}

HHOOK Install(int kind, HOOKPROC procedure, DWORD threadId) {
  // Thread id 0 is taken as the calling thread, not as every thread.
  if (kind != WH_MSGFILTER || !procedure || (threadId != 0 && threadId != GetCurrentThreadId())) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Inserting shifts the pointers, not the records, so handles given out earlier stay valid.
  hooks.insert(hooks.begin(), std::make_unique<Hook>(Hook{procedure}));
  return reinterpret_cast<HHOOK>(hooks.front().get());
}

LRESULT CallFrom(size_t index, int code, WPARAM wParam, LPARAM lParam) {
  // Past the oldest hook the answer is 0, which CallMsgFilterA turns into FALSE.
  if (index >= hooks.size()) return 0;
  return hooks[index]->procedure(code, wParam, lParam);
}

}  // namespace

HHOOK SetWindowsHookExA(int kind, HOOKPROC procedure, HINSTANCE, DWORD threadId) {
  return Install(kind, procedure, threadId);
}

HHOOK SetWindowsHookExW(int kind, HOOKPROC procedure, HINSTANCE, DWORD threadId) {
  return Install(kind, procedure, threadId);
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
  const auto found = Find(hook);
  if (found == hooks.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  hooks.erase(found);
  return TRUE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
  const auto found = Find(hook);
  if (found == hooks.end()) return 0;
  return CallFrom(static_cast<size_t>(found - hooks.begin()) + 1, code, wParam, lParam);
}

BOOL CallMsgFilterA(LPMSG message, int code) {
  return CallFrom(0, code, 0, reinterpret_cast<LPARAM>(message)) != 0 ? TRUE : FALSE;
}

BOOL CallMsgFilterW(LPMSG message, int code) { return CallMsgFilterA(message, code); }
