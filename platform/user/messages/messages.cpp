// Messages sent with a time-out, to the windows of the machine, and
// registered messages.
#include "platform/user/messages.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/user/window.h"
#include "platform/user/windows/remote_windows.h"

namespace {

// Every window answers its own thread's sends at once; a window of another
// process is waited for up to the time-out; a window of another thread of
// this process until its owner answers.
LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT timeout, PDWORD_PTR result, bool unicode) {
  if (result) *result = 0;
  // A window of another process is not asked first whether it exists: the
  // send itself finds out (ERROR_INVALID_WINDOW_HANDLE), and the question
  // would cost its owner a connection of its own.
  if (window != HWND_BROADCAST && platform::IsRemoteWindow(window)) {
    LRESULT answer = 0;
    if (!platform::SendToRemoteWindowWithin(window, message, wParam, lParam, timeout, &answer)) return 0;
    if (result) *result = static_cast<DWORD_PTR>(answer);
    return 1;
  }
  if (window != HWND_BROADCAST && !IsWindow(window)) return platform::Fail(ERROR_INVALID_WINDOW_HANDLE);
  const LRESULT answer =
      unicode ? SendMessageW(window, message, wParam, lParam) : SendMessageA(window, message, wParam, lParam);
  if (window == HWND_BROADCAST) return 1;
  if (result) *result = static_cast<DWORD_PTR>(answer);
  return 1;
}

}  // namespace

LRESULT SendMessageTimeoutA(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT, UINT timeout,
                            PDWORD_PTR result) {
  return Send(window, message, wParam, lParam, timeout, result, false);
}

LRESULT SendMessageTimeoutW(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT, UINT timeout,
                            PDWORD_PTR result) {
  return Send(window, message, wParam, lParam, timeout, result, true);
}

namespace {

constexpr UINT kFirstRegisteredMessage = 0xC000;
constexpr UINT kRegisteredMessageCount = 0x4000;

std::mutex registeredLock;
// By the upper-cased UTF-16 name.
std::map<std::u16string, UINT> registeredByName;
std::set<UINT> registeredNumbers;

UINT Register(std::u16string name) {
  if (name.empty()) return platform::Fail(ERROR_INVALID_PARAMETER);
  CharUpperBuffW(name.data(), static_cast<DWORD>(name.size()));
  std::lock_guard<std::mutex> hold(registeredLock);
  if (auto found = registeredByName.find(name); found != registeredByName.end()) return found->second;
  if (registeredNumbers.size() >= kRegisteredMessageCount) return platform::Fail(ERROR_NOT_ENOUGH_MEMORY);
  // FNV-1a of the name, so that the number does not depend on the order of
  // registration.
  uint32_t hash = 2166136261u;
  for (char16_t unit : name) hash = (hash ^ unit) * 16777619u;
  UINT number = kFirstRegisteredMessage + hash % kRegisteredMessageCount;
  while (registeredNumbers.count(number)) {
    number = number + 1 < kFirstRegisteredMessage + kRegisteredMessageCount ? number + 1 : kFirstRegisteredMessage;
  }
  registeredNumbers.insert(number);
  registeredByName.emplace(std::move(name), number);
  return number;
}

}  // namespace

UINT RegisterWindowMessageA(LPCSTR name) {
  if (!name) return platform::Fail(ERROR_INVALID_PARAMETER);
  return Register(platform::Utf16FromAnsi(name));
}

UINT RegisterWindowMessageW(LPCWSTR name) {
  if (!name) return platform::Fail(ERROR_INVALID_PARAMETER);
  return Register(std::u16string(name));
}
