/*
 * Lets a test act on a dialog while the call that opened it is still blocked. WhileModal stores
 * one action per thread and starts a timer; the dialog's own message loop dispatches that timer,
 * which runs the action once, and the other functions find, read, fill and click controls from
 * there.
 */
#include "tests/support/ui/dialogs/modal_driver.h"

#include <sys/stat.h>

#include <string>

#include "platform/base/codepage.h"
#include "platform/user/controls.h"
#include "platform/user/painting.h"
#include "platform/user/window.h"

namespace vqxtest {
namespace {

std::function<void()>& Pending() {
  static thread_local std::function<void()> pending;
  return pending;
}

void RunPending(HWND, UINT, UINT_PTR id, DWORD) {
  // A timer repeats until it is killed, so this comes first: the action may run a message loop of
  // its own, where the timer would fire again.
  KillTimer(nullptr, id);
  // The slot is emptied before the action runs, so the action can itself call WhileModal for a
  // further dialog without its entry being wiped.
  std::function<void()> action = std::move(Pending());
  Pending() = nullptr;
  if (action) action();
}

}  // namespace

void WhileModal(std::function<void()> action) {
  Pending() = std::move(action);
  SetTimer(nullptr, 0, 0, RunPending);
}

std::string Utf8Of(LPCTSTR text) {
#ifdef UNICODE
  return platform::Utf8FromUtf16(text);
#else
  return platform::Utf8FromAnsi(text);
#endif
}

HWND WindowCaptioned(const char* caption) { return FindWindowA(nullptr, caption); }

std::string DialogItemText(HWND dialog, int id) {
  WCHAR text[512];
  const int length = GetWindowTextW(GetDlgItem(dialog, id), text, 512);
  return platform::Utf8FromUtf16(std::u16string_view(text, static_cast<size_t>(length)));
}

void SetDialogItemText(HWND dialog, int id, const char* utf8) {
  const std::u16string text = platform::Utf16FromUtf8(utf8);
  SetWindowTextW(GetDlgItem(dialog, id), text.c_str());
}

void ClickDialogItem(HWND dialog, int id) { SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

bool WriteTestPicture(HWND window, const std::string& name) {
  const std::string folder = VQX_TEST_PICTURES;
  // The result is ignored because the folder usually exists already; a folder that cannot be used
  // shows when the picture is written.
  mkdir(folder.c_str(), 0755);
#ifdef UNICODE
  const std::string path = folder + "/" + name + "_w.png";
#else
  const std::string path = folder + "/" + name + "_a.png";
#endif
  if (!platform::WriteWindowPng(window, path.c_str())) return false;
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && info.st_size > 100;
}

}  // namespace vqxtest
