// The process's clipboard.
#include "platform/user/clipboard.h"

#include <map>
#include <mutex>

#include "platform/base/error.h"
#include "platform/base/memory.h"
#include "platform/kernel/threads.h"

namespace {

struct Clipboard {
  std::mutex mutex;
  DWORD openedBy = 0;  // thread id, 0 when closed
  std::map<UINT, HANDLE> data;
};

Clipboard& TheClipboard() {
  static Clipboard* clipboard = new Clipboard;
  return *clipboard;
}

bool OpenHere(const Clipboard& c) { return c.openedBy == GetCurrentThreadId(); }

}  // namespace

BOOL OpenClipboard(HWND) {
  Clipboard& c = TheClipboard();
  std::lock_guard<std::mutex> lock(c.mutex);
  if (c.openedBy && !OpenHere(c)) return platform::Fail(ERROR_ACCESS_DENIED);
  c.openedBy = GetCurrentThreadId();
  return TRUE;
}

BOOL CloseClipboard() {
  Clipboard& c = TheClipboard();
  std::lock_guard<std::mutex> lock(c.mutex);
  if (!OpenHere(c)) return platform::Fail(ERROR_CLIPBOARD_NOT_OPEN);
  c.openedBy = 0;
  return TRUE;
}

BOOL EmptyClipboard() {
  Clipboard& c = TheClipboard();
  std::lock_guard<std::mutex> lock(c.mutex);
  if (!OpenHere(c)) return platform::Fail(ERROR_CLIPBOARD_NOT_OPEN);
  for (auto& [format, block] : c.data) GlobalFree(block);
  c.data.clear();
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  Clipboard& c = TheClipboard();
  std::lock_guard<std::mutex> lock(c.mutex);
  if (!OpenHere(c)) return platform::Fail(ERROR_CLIPBOARD_NOT_OPEN), nullptr;
  if (!data) return platform::Fail(ERROR_INVALID_PARAMETER), nullptr;
  auto found = c.data.find(format);
  if (found != c.data.end() && found->second != data) GlobalFree(found->second);
  c.data[format] = data;
  return data;
}

HANDLE GetClipboardData(UINT format) {
  Clipboard& c = TheClipboard();
  std::lock_guard<std::mutex> lock(c.mutex);
  if (!OpenHere(c)) return platform::Fail(ERROR_CLIPBOARD_NOT_OPEN), nullptr;
  auto found = c.data.find(format);
  return found == c.data.end() ? nullptr : found->second;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  Clipboard& c = TheClipboard();
  std::lock_guard<std::mutex> lock(c.mutex);
  return c.data.count(format) != 0;
}
