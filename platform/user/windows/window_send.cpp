// Calling window procedures: sending within and across threads, posting,
// dispatching, and converting text messages between the two forms.
#include <algorithm>
#include <chrono>

#include "platform/base/clock.h"
#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/base/tstring.h"
#include "platform/kernel/threads.h"
#include "platform/user/controls.h"
#include "platform/user/messages/thread_queue.h"
#include "platform/user/windows/remote_windows.h"
#include "platform/user/windows/window_object.h"

namespace platform {
namespace {

// Delivers messages to window procedures, converting text between 8-bit and UTF-16 when the sender
// and the procedure differ in form. Send picks the route: a window of the calling thread goes
// straight to CallProcedure, one of another thread gets a SentMessage in its queue while the
// sender awaits the reply, and a handle not found locally may belong to a remote window.
// CallProcedure copies the procedure and its form into a Target under the mutex of WindowState()
// and releases it before the call; differing forms go through CallConverted. Post takes similar
// routes but does not wait for a result.
struct Target {
  WNDPROC proc = nullptr;
  bool unicode = false;
};

bool TargetOf(HWND window, Target* target) {
  std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
  Window* w = FindWindowObject(window);
  if (!w) return false;
  target->proc = w->proc;
  target->unicode = w->unicode;
  return true;
}

// The result points into the strings passed in, so they must outlive each use of it. Only the pair
// in the form of To is filled.
template <typename From, typename To>
To ConvertCreate(const From& from, std::u16string* nameW, std::string* nameA, std::u16string* clsW, std::string* clsA) {
  To to{};
  to.lpCreateParams = from.lpCreateParams;
  to.hInstance = from.hInstance;
  to.hMenu = from.hMenu;
  to.hwndParent = from.hwndParent;
  to.cy = from.cy;
  to.cx = from.cx;
  to.y = from.y;
  to.x = from.x;
  to.style = from.style;
  to.dwExStyle = from.dwExStyle;
  if constexpr (std::is_same_v<To, CREATESTRUCTW>) {
    if (from.lpszName) *nameW = Utf16FromAnsi(from.lpszName);
    to.lpszName = from.lpszName ? nameW->c_str() : nullptr;
    if (from.lpszClass && !IS_INTRESOURCE(from.lpszClass)) *clsW = Utf16FromAnsi(from.lpszClass);
    // A class given as an atom is a small number in place of a pointer, so it is passed on as it
    // is and not read as text; null is treated the same way.
    to.lpszClass = IS_INTRESOURCE(from.lpszClass) ? reinterpret_cast<LPCWSTR>(from.lpszClass) : clsW->c_str();
  } else {
    if (from.lpszName) *nameA = AnsiFromUtf16(from.lpszName);
    to.lpszName = from.lpszName ? nameA->c_str() : nullptr;
    if (from.lpszClass && !IS_INTRESOURCE(from.lpszClass)) *clsA = AnsiFromUtf16(from.lpszClass);
    to.lpszClass = IS_INTRESOURCE(from.lpszClass) ? reinterpret_cast<LPCSTR>(from.lpszClass) : clsA->c_str();
  }
  return to;
}

// The text of the window as its procedure gives it, in UTF-16.
std::u16string TextThroughProcedure(HWND window, const Target& target) {
  // Asks the procedure directly in its own form, first for the length and then for the text, so
  // that at most one conversion is needed, at the end. A length of 0 or less gives an empty
  // string.
  const LRESULT length = target.proc(window, WM_GETTEXTLENGTH, 0, 0);
  if (length <= 0) return {};
  if (target.unicode) {
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    const LRESULT got = target.proc(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    // The answer is held between 0 and the length asked for, as the text may change between the
    // two calls: with a length of 5, an answer of 3 keeps 3 units and -1 keeps none.
    text.resize(static_cast<size_t>(std::clamp<LRESULT>(got, 0, length)));
    return text;
  }
  std::string text(static_cast<size_t>(length) + 1, '\0');
  const LRESULT got = target.proc(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(std::clamp<LRESULT>(got, 0, length)));
  return Utf16FromAnsi(text);
}

// An item's text of a combo box or a list box, read through the procedure
// in its form, in the sender's: its length, or copied into the sender's
// buffer, which holds that length and the NUL.
LRESULT ItemText(HWND window, const Target& target, UINT message, WPARAM index, LPARAM buffer, bool unicodeSender) {
  const bool list = message == LB_GETTEXT || message == LB_GETTEXTLEN;
  const UINT lengthMessage = list ? LB_GETTEXTLEN : CB_GETLBTEXTLEN;
  const UINT textMessage = list ? LB_GETTEXT : CB_GETLBTEXT;
  // Even a length request reads and converts the text, because the length may differ by form: a
  // character of one UTF-16 unit can take two bytes in a double-byte code page.
  const bool wantsText = message == textMessage;
  const LRESULT length = target.proc(window, lengthMessage, index, 0);
  // A negative length, such as LB_ERR for a bad index, goes back unchanged and leaves the buffer
  // alone.
  if (length < 0) return length;
  std::u16string text;
  if (target.unicode) {
    text.resize(static_cast<size_t>(length) + 1);
    const LRESULT got = target.proc(window, textMessage, index, reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(std::clamp<LRESULT>(got, 0, length)));
  } else {
    std::string ansi(static_cast<size_t>(length) + 1, '\0');
    const LRESULT got = target.proc(window, textMessage, index, reinterpret_cast<LPARAM>(ansi.data()));
    ansi.resize(static_cast<size_t>(std::clamp<LRESULT>(got, 0, length)));
    text = Utf16FromAnsi(ansi);
  }
  if (unicodeSender) {
    if (wantsText && buffer) {
      std::copy(text.begin(), text.end(), reinterpret_cast<char16_t*>(buffer));
      reinterpret_cast<char16_t*>(buffer)[text.size()] = 0;
    }
    return static_cast<LRESULT>(text.size());
  }
  const std::string ansi = AnsiFromUtf16(text);
  if (wantsText && buffer) {
    std::copy(ansi.begin(), ansi.end(), reinterpret_cast<char*>(buffer));
    reinterpret_cast<char*>(buffer)[ansi.size()] = 0;
  }
  return static_cast<LRESULT>(ansi.size());
}

// A text message from a sender of the other form.
LRESULT CallConverted(HWND window, const Target& target, UINT message, WPARAM wParam, LPARAM lParam,
                      bool unicodeSender) {
  switch (message) {
    case CB_GETLBTEXT:
    case CB_GETLBTEXTLEN:
    case LB_GETTEXT:
    case LB_GETTEXTLEN:
      return ItemText(window, target, message, wParam, lParam, unicodeSender);
    case CB_ADDSTRING:
    case CB_INSERTSTRING:
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
    case LB_ADDSTRING:
    case LB_INSERTSTRING:
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
    case WM_SETTEXT: {
      if (!lParam) return target.proc(window, message, wParam, 0);
      if (unicodeSender) {
        // The converted copy lives only until the procedure returns, so a procedure that keeps the
        // text must copy it.
        const std::string text = AnsiFromUtf16(reinterpret_cast<LPCWSTR>(lParam));
        return target.proc(window, message, wParam, reinterpret_cast<LPARAM>(text.c_str()));
      }
      const std::u16string text = Utf16FromAnsi(reinterpret_cast<LPCSTR>(lParam));
      return target.proc(window, message, wParam, reinterpret_cast<LPARAM>(text.c_str()));
    }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
      // The whole text is read even for WM_GETTEXTLENGTH, so that the answer counts units of the
      // sender's form.
      const std::u16string text = TextThroughProcedure(window, target);
      if (unicodeSender) {
        if (message == WM_GETTEXTLENGTH) return static_cast<LRESULT>(text.size());
        // A size of 0 must stop here, since wParam is unsigned and wParam - 1 would wrap to a huge
        // count.
        if (!lParam || wParam == 0) return 0;
        // One place is kept for the NUL: a size of 4 with the text Hello copies 3 units, ends them
        // and returns 3.
        const size_t count = std::min(text.size(), wParam - 1);
        std::copy_n(text.data(), count, reinterpret_cast<LPWSTR>(lParam));
        reinterpret_cast<LPWSTR>(lParam)[count] = 0;
        return static_cast<LRESULT>(count);
      }
      const std::string ansi = AnsiFromUtf16(text);
      if (message == WM_GETTEXTLENGTH) return static_cast<LRESULT>(ansi.size());
      if (!lParam || wParam == 0) return 0;
      const size_t count = std::min(ansi.size(), wParam - 1);
      std::copy_n(ansi.data(), count, reinterpret_cast<LPSTR>(lParam));
      reinterpret_cast<LPSTR>(lParam)[count] = 0;
      return static_cast<LRESULT>(count);
    }
    case WM_NCCREATE:
    case WM_CREATE: {
      // Declared out here because the converted structure points into them while the procedure
      // runs.
      std::u16string nameW, clsW;
      std::string nameA, clsA;
      if (unicodeSender) {
        CREATESTRUCTA create = ConvertCreate<CREATESTRUCTW, CREATESTRUCTA>(
            *reinterpret_cast<const CREATESTRUCTW*>(lParam), &nameW, &nameA, &clsW, &clsA);
        return target.proc(window, message, wParam, reinterpret_cast<LPARAM>(&create));
      }
      CREATESTRUCTW create = ConvertCreate<CREATESTRUCTA, CREATESTRUCTW>(
          *reinterpret_cast<const CREATESTRUCTA*>(lParam), &nameW, &nameA, &clsW, &clsA);
      return target.proc(window, message, wParam, reinterpret_cast<LPARAM>(&create));
    }
    default:
      return target.proc(window, message, wParam, lParam);
  }
}

LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool unicode) {
  // A broadcast returns 1 whatever the windows answer.
  if (window == HWND_BROADCAST) {
    std::vector<HWND> tops;
    {
      std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
      // The loop runs over a copy, because a procedure may create or destroy windows and so change
      // the list.
      tops = WindowState().topLevel;
    }
    for (HWND top : tops) Send(top, message, wParam, lParam, unicode);
    return 1;
  }
  std::shared_ptr<ThreadQueue> queue;
  DWORD thread = 0;
  {
    std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
    Window* w = FindWindowObject(window);
    if (w) {
      thread = w->threadId;
      queue = w->queue.lock();
    }
  }
  // A thread of 0 marks a handle with no local window; it is tried as a remote window and
  // otherwise gives 0.
  if (!thread) return IsRemoteWindow(window) ? SendToRemoteWindow(window, message, wParam, lParam) : 0;
  // A window of this thread is called directly, with no queue and no wait.
  if (thread == GetCurrentThreadId()) return CallProcedure(window, message, wParam, lParam, unicode);
  if (!queue) return Fail(ERROR_INVALID_WINDOW_HANDLE);
  // Shared by both sides, so that it lives as long as either holds it. It carries the sender's
  // form and the sender's queue, on which the reply is awaited.
  auto sent = std::make_shared<SentMessage>(
      SentMessage{window, message, wParam, lParam, unicode, ThreadQueue::OfCurrentThread()});
  if (!queue->Send(sent)) return Fail(ERROR_INVALID_WINDOW_HANDLE);
  return sent->sender->AwaitReply(sent);
}

// With a null window the message goes to the calling thread's own queue. In a broadcast a failed
// window does not stop the others, but the result is then FALSE.
BOOL Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!window) return ThreadQueue::OfCurrentThread()->Post(MSG{nullptr, message, wParam, lParam, 0, POINT{0, 0}});
  std::vector<HWND> targets;
  {
    std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
    if (window == HWND_BROADCAST) {
      targets = WindowState().topLevel;
    } else {
      targets.push_back(window);
    }
  }
  BOOL posted = TRUE;
  for (HWND target : targets) {
    std::shared_ptr<ThreadQueue> queue;
    {
      std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
      Window* w = FindWindowObject(target);
      if (w) queue = w->queue.lock();
    }
    // The remote path is tried only when no local queue is found.
    if (!queue && IsRemoteWindow(target)) {
      if (!PostToRemoteWindow(target, message, wParam, lParam)) posted = FALSE;
      continue;
    }
    if (!queue) {
      posted = Fail(ERROR_INVALID_WINDOW_HANDLE);
      continue;
    }
    if (!queue->Post(MSG{target, message, wParam, lParam, 0, POINT{0, 0}})) posted = FALSE;
  }
  return posted;
}

}  // namespace

// Does not check the thread; Send and DispatchToWindow do so before they call it. Equal forms skip
// the conversion, and a window that is gone gives 0.
LRESULT CallProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool unicodeSender) {
  Target target;
  if (!TargetOf(window, &target)) return 0;
  if (target.unicode == unicodeSender) return target.proc(window, message, wParam, lParam);
  return CallConverted(window, target, message, wParam, lParam, unicodeSender);
}

LRESULT DispatchToWindow(const MSG& message, bool unicodeSender) {
  // A timer callback travels in lParam and runs before the window is looked up, so a thread timer,
  // whose hwnd is null, reaches it too.
  if (message.message == WM_TIMER && message.lParam) {
    reinterpret_cast<TIMERPROC>(message.lParam)(message.hwnd, WM_TIMER, message.wParam, GetTickCount());
    return 0;
  }
  {
    std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
    Window* w = FindWindowObject(message.hwnd);
    if (!w) return 0;
    if (w->threadId != GetCurrentThreadId()) return Fail(ERROR_ACCESS_DENIED);
  }
  return CallProcedure(message.hwnd, message.message, message.wParam, message.lParam, unicodeSender);
}

}  // namespace platform

using namespace platform;

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Send(window, message, wParam, lParam, false);
}
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Send(window, message, wParam, lParam, true);
}
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Post(window, message, wParam, lParam);
}
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Post(window, message, wParam, lParam);
}
BOOL InSendMessage() { return ThreadQueue::OfCurrentThread()->InSentMessage(); }

LRESULT CallWindowProcA(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(window, message, wParam, lParam) : 0;
}
LRESULT CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(window, message, wParam, lParam) : 0;
}

// The last argument tells DefaultProcedure the form of the caller: false for 8-bit, true for
// UTF-16.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefaultProcedure(window, message, wParam, lParam, false);
}
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefaultProcedure(window, message, wParam, lParam, true);
}
