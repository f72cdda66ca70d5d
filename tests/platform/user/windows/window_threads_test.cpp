// Sending to windows of other threads: the sender waits for the owner's
// pump, answers what is sent to it meanwhile, and fails instead of hanging
// when the window's thread ends.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/base/error.h"
#include "platform/kernel/threads.h"
#include "platform/user/window.h"
#include "tests/platform/user/window_fixture.h"

namespace vqxtest {
namespace {

constexpr UINT kAsk = WM_USER + 10;
constexpr UINT kAskBack = WM_USER + 11;

std::atomic<DWORD> handledOn{0};
HWND mainWindow = nullptr;

LRESULT Answering(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kAsk) {
    handledOn = GetCurrentThreadId();
    // Asks the sender's thread back while that thread waits for this answer.
    if (lParam) return SendMessageW(mainWindow, kAskBack, wParam, 0) + 1;
    return static_cast<LRESULT>(wParam) * 2;
  }
  if (message == kAskBack) return static_cast<LRESULT>(wParam) * 10;
  return DefWindowProcW(window, message, wParam, lParam);
}

class WindowThreadsTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    WNDCLASSW cls{};
    cls.lpfnWndProc = Answering;
    cls.hInstance = Module();
    cls.lpszClassName = u"second";
    ASSERT_NE(RegisterClassW(&cls), 0);
  }
  static HWND Make() {
    return CreateWindowExW(0, u"second", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, Module(), nullptr);
  }
};

TEST_F(WindowThreadsTest, ASendWaitsForTheOwnersPump) {
  const HWND window = Make();
  ASSERT_NE(window, nullptr);
  std::atomic<LRESULT> result{-1};
  std::thread sender([&] { result = SendMessageW(window, kAsk, 21, 0); });
  MSG message;
  while (result == -1) PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
  sender.join();
  EXPECT_EQ(result, 42);
  EXPECT_EQ(handledOn, GetCurrentThreadId()) << "the procedure ran on the owner's thread";
}

TEST_F(WindowThreadsTest, ASenderAnswersWhatIsSentToItWhileItWaits) {
  mainWindow = Make();
  std::atomic<HWND> other{nullptr};
  std::thread owner([&] {
    other = Make();
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  });
  while (!other) std::this_thread::yield();
  EXPECT_EQ(SendMessageW(other, kAsk, 4, 1), 41);
  PostMessageW(other, WM_QUIT, 0, 0);
  // WM_QUIT posted to a window still ends GetMessage.
  owner.join();
}

TEST_F(WindowThreadsTest, AWindowWhoseThreadEndedFailsInsteadOfHanging) {
  HWND gone = nullptr;
  std::thread owner([&] { gone = Make(); });
  owner.join();
  ASSERT_NE(gone, nullptr);
  EXPECT_FALSE(IsWindow(gone));
  SetLastError(0);
  EXPECT_EQ(SendMessageW(gone, kAsk, 1, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));

  // A sender already waiting when the owner ends is released.
  std::atomic<HWND> window{nullptr};
  std::atomic<bool> release{false};
  std::thread silent([&] {
    window = Make();
    while (!release) std::this_thread::yield();
  });
  while (!window) std::this_thread::yield();
  std::atomic<LRESULT> result{-1};
  std::thread sender([&] { result = SendMessageW(window, kAsk, 1, 0); });
  release = true;
  silent.join();
  sender.join();
  EXPECT_EQ(result, 0);
}

}  // namespace
}  // namespace vqxtest
