// The clipboard and environment services.
#include "support/system/SystemServices.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "platform/base/codepage.h"
#include "platform/base/memory.h"
#include "platform/base/tstring.h"
#include "platform/kernel/environment.h"
#include "platform/shell/shell_execute.h"
#include "platform/user/clipboard.h"
#include "platform/user/show_commands.h"
#include "platform/user/window.h"
#include "support/system/CBusyCursor.h"
#include "support/system/ErrorReporter.h"
#include "support/system/OwnedHandles.h"

namespace {

// TCHAR decides which overload a build calls; the other stays unused, hence the attribute. Both
// give 8-bit text, as CF_TEXT needs.
[[maybe_unused]] std::string AnsiText(LPCSTR text) { return text; }
[[maybe_unused]] std::string AnsiText(LPCWSTR text) { return platform::AnsiFromUtf16(text); }

}  // namespace

// The block is filled before the clipboard is opened, so other programs are locked out only
// briefly. A null `text` is copied as an empty one.
bool CopyTextToClipboard(LPCTSTR text) {
  const std::string ansi = AnsiText(text ? text : TEXT(""));
  OwnedGlobal block(GlobalAlloc(GMEM_MOVEABLE, ansi.size() + 1));
  if (!block) return false;
  void* bytes = GlobalLock(block.get());
  if (!bytes) return false;
  std::memcpy(bytes, ansi.c_str(), ansi.size() + 1);
  GlobalUnlock(block.get());
  if (!OpenClipboard(nullptr)) {
    ShowApiError(TEXT("OpenClipboard"));
    return false;
  }
  // Tells who owns the block. A failed close is reported but does not change it, since the
  // clipboard already has the data.
  bool taken = false;
  if (EmptyClipboard() && SetClipboardData(CF_TEXT, block.get())) {
    (void)block.release();  // the clipboard's now
    taken = true;
  } else {
    ShowApiError(TEXT("SetClipboardData"));
  }
  if (!CloseClipboard()) ShowApiError(TEXT("CloseClipboard"));
  return taken;
}

DWORD ExpandEnvironmentInPlace(LPTSTR text, DWORD size) {
  // ExpandEnvironmentStrings needs separate source and destination buffers, hence the copy.
  const std::unique_ptr<TCHAR[]> copy(new (std::nothrow) TCHAR[_tcslen(text) + 1]);
  if (!copy) {
    ShowInternalError(TEXT("_tcsdup failed"));
    return 0;
  }
  _tcscpy(copy.get(), text);
  // A result above `size` means the expansion did not fit, so callers must compare the two.
  return ExpandEnvironmentStrings(copy.get(), text, size);
}

bool ShellOpenFile(LPCTSTR file, HWND owner) {
  CBusyCursor busy;
  // EnableWindow answers whether the window was disabled before.
  const bool wasDisabled = owner && EnableWindow(owner, FALSE);
  HINSTANCE result = ShellExecute(nullptr, TEXT("open"), file, nullptr, nullptr, SW_SHOWNORMAL);
  // An owner that was already disabled, say by a modal dialog, must stay so.
  if (owner) (void)EnableWindow(owner, wasDisabled ? FALSE : TRUE);
  // ShellExecute's result is a number in a handle's type: values up to 32 are errors, such as 2
  // for a file not found.
  return reinterpret_cast<ULONG_PTR>(result) > 32;
}
