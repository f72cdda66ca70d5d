// The process's clipboard.
#include "platform/user/clipboard.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/base/memory.h"
#include "platform/kernel/threads.h"
#include "platform/user/display/display.h"

namespace {

// One object serves the whole process. Its mutex guards the fields only for the length of a call,
// while openedBy marks the longer span between OpenClipboard and CloseClipboard.
struct Clipboard {
  std::mutex mutex;
  DWORD openedBy = 0;  // thread id, 0 when closed
  // Owns the blocks by format: Empty frees them all, and SetClipboardData frees one that it
  // replaces.
  std::map<UINT, HANDLE> data;
  bool changed = false;  // emptied or set since it was opened
};

// Allocated once and not deleted, so it can still be used while static objects are destroyed at
// exit.
Clipboard& TheClipboard() {
  static Clipboard* clipboard = new Clipboard;
  return *clipboard;
}

bool OpenHere(const Clipboard& c) { return c.openedBy == GetCurrentThreadId(); }

// The map holds bare handles, so each block is freed before the entries go. The caller holds the
// mutex.
void Empty(Clipboard& c) {
  for (auto& [format, block] : c.data) GlobalFree(block);
  c.data.clear();
}

template <typename Char>
HANDLE Block(const std::basic_string<Char>& text) {
  // The extra character is the NUL that c_str() supplies: u"ab" takes (2 + 1) * 2 = 6 bytes.
  const SIZE_T bytes = (text.size() + 1) * sizeof(Char);
  const HANDLE block = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (!block) return nullptr;
  std::memcpy(GlobalLock(block), text.c_str(), bytes);
  GlobalUnlock(block);
  return block;
}

// The text of a block of characters, up to its first NUL.
template <typename Char>
std::basic_string<Char> TextOf(HANDLE block) {
  const auto* chars = static_cast<const Char*>(GlobalLock(block));
  if (!chars) return {};
  // A block may lack a NUL, so the scan also stops at the number of whole characters that fit: 7
  // bytes hold 3 of char16_t.
  const size_t most = GlobalSize(block) / sizeof(Char);
  size_t length = 0;
  while (length < most && chars[length]) ++length;
  std::basic_string<Char> text(chars, length);
  GlobalUnlock(block);
  return text;
}

// The desktop's clipboard, when another program changed it, becomes this
// one's: its text in both forms, or nothing.
void TakeFromDesktop(Clipboard& c) {
  std::u16string text;
  // With no change on the desktop the process keeps its own data, including formats that are not
  // text.
  if (!platform::DisplayClipboardChanged(&text)) return;
  Empty(c);
  if (text.empty()) return;
  if (HANDLE wide = Block(text)) c.data[CF_UNICODETEXT] = wide;
  if (HANDLE narrow = Block(platform::AnsiFromUtf16(text))) c.data[CF_TEXT] = narrow;
}

// What this process put on the clipboard goes to the desktop's: its text,
// or none (SDL carries no bitmaps).
void GiveToDesktop(Clipboard& c) {
  std::u16string text;
  // UTF-16 goes first because the ANSI form may have lost characters.
  if (auto wide = c.data.find(CF_UNICODETEXT); wide != c.data.end()) {
    text = TextOf<char16_t>(wide->second);
  } else if (auto narrow = c.data.find(CF_TEXT); narrow != c.data.end()) {
    text = platform::Utf16FromAnsi(TextOf<char>(narrow->second));
  }
  platform::DisplaySetClipboardText(text);
}

}  // namespace

BOOL OpenClipboard(HWND) {
  Clipboard& c = TheClipboard();
  std::lock_guard<std::mutex> lock(c.mutex);
  if (c.openedBy && !OpenHere(c)) return platform::Fail(ERROR_ACCESS_DENIED);
  // Opening again from the thread that already has it open skips this, so its data is not replaced
  // midway and an earlier change is still remembered.
  if (!c.openedBy) {
    c.changed = false;
    TakeFromDesktop(c);
  }
  c.openedBy = GetCurrentThreadId();
  return TRUE;
}

BOOL CloseClipboard() {
  Clipboard& c = TheClipboard();
  std::lock_guard<std::mutex> lock(c.mutex);
  if (!OpenHere(c)) return platform::Fail(ERROR_CLIPBOARD_NOT_OPEN);
  // A session that only read leaves the desktop's clipboard alone.
  if (c.changed) GiveToDesktop(c);
  c.openedBy = 0;
  return TRUE;
}

BOOL EmptyClipboard() {
  Clipboard& c = TheClipboard();
  std::lock_guard<std::mutex> lock(c.mutex);
  if (!OpenHere(c)) return platform::Fail(ERROR_CLIPBOARD_NOT_OPEN);
  Empty(c);
  c.changed = true;
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  Clipboard& c = TheClipboard();
  std::lock_guard<std::mutex> lock(c.mutex);
  if (!OpenHere(c)) return platform::Fail(ERROR_CLIPBOARD_NOT_OPEN), nullptr;
  if (!data) return platform::Fail(ERROR_INVALID_PARAMETER), nullptr;
  auto found = c.data.find(format);
  // Setting the same handle again must not free the block that is about to be stored.
  if (found != c.data.end() && found->second != data) GlobalFree(found->second);
  c.data[format] = data;
  c.changed = true;
  return data;
}

// The block still belongs to the clipboard: a later EmptyClipboard or a replacement of the format
// frees it.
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
  // While a thread has the clipboard open its contents stay as they are; only a closed one is
  // refreshed here.
  if (!c.openedBy) TakeFromDesktop(c);
  return c.data.count(format) != 0;
}
