// Windows of another process: found by class, sent WM_COPYDATA and numbers,
// posted a WM_QUIT, and gone with their process.
#include "platform/user/windows/remote_windows.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <cstring>

#include "platform/base/clock.h"
#include "platform/base/error.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/processes.h"
#include "platform/kernel/sync_objects.h"
#include "platform/kernel/waits.h"
#include "platform/user/message_queue.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "tests/platform/kernel/helper_process.h"
#include "tests/platform/kernel/kernel_fixture.h"

namespace vqxtest {
namespace {

// Checks that a window published by one process can be found and messaged from another, and that
// it disappears when it is destroyed or its process ends. StartWindow runs a helper process that
// owns a window of the given class and returns once a named event says it is ready; the caller
// then owns the helper's handle. The tests reach that window by FindWindow and the ordinary send
// and post calls. SocketsPublished looks at the same state from the file system, counting the
// entries under the fixture's root.
class RemoteWindowsTest : public KernelTest {
 protected:
  // Starts the helper's window of `cls` and waits until it is published.
  HANDLE StartWindow(const char* cls) {
    // Created before the helper starts, which gets its name on the command line, so both processes
    // share one event.
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, "WindowReady");
    HANDLE helper = StartHelper(std::string("window ") + cls + " WindowReady");
    EXPECT_NE(helper, nullptr);
    // The helper's own handle is in the wait so that its early death ends the wait at once with
    // index 1, instead of after ten seconds.
    HANDLE both[2] = {ready, helper};
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 10000), WAIT_OBJECT_0) << "the helper's window is ready";
    CloseHandle(ready);
    return helper;
  }

  size_t SocketsPublished() const {
    size_t count = 0;
    // A directory that does not exist counts as no sockets. Names starting with a dot are skipped,
    // which leaves out the directory's own two entries.
    if (DIR* dir = opendir((Root() + "/run/windows").c_str())) {
      while (const dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
      closedir(dir);
    }
    return count;
  }
};

TEST_F(RemoteWindowsTest, AnotherProcessAnswersThroughItsWindow) {
  EXPECT_EQ(FindWindowA("VQX1_TestRemote", nullptr), nullptr);
  HANDLE helper = StartWindow("VQX1_TestRemote");
  HWND window = FindWindowW(u"vqx1_testremote", nullptr);
  ASSERT_NE(window, nullptr) << "found by class, without regard to case";
  EXPECT_EQ(FindWindowA("VQX1_TestRemote", nullptr), window) << "the same handle for the same window";
  EXPECT_TRUE(IsWindow(window));
  EXPECT_EQ(FindWindowA("VQX1_TestRemote", "a title"), nullptr) << "found by class alone";

  unsigned char data[3000];
  // The helper answers with dwData plus the sum of the bytes, so the sum starts at the 1000 passed
  // as dwData. Each byte is i * 7 cut to eight bits (i = 37 gives 259, stored as 3), so lost or
  // altered data would change the answer.
  LRESULT sum = 1000;
  for (size_t i = 0; i < sizeof data; ++i) sum += data[i] = static_cast<unsigned char>(i * 7);
  COPYDATASTRUCT copy{1000, sizeof data, data};
  EXPECT_EQ(SendMessageA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy)), sum);
  // With no bytes the answer is dwData alone, 42, and the null pointer must be accepted.
  COPYDATASTRUCT empty{42, 0, nullptr};
  EXPECT_EQ(SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&empty)), 42);
  EXPECT_EQ(SendMessageA(window, WM_USER, 20, 22), 42);

  SetLastError(0);
  EXPECT_EQ(SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("x")), 0) << "a pointer does not cross";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // WM_COPYDATA lends the sender's buffer for the length of the call, so it can only be sent, not
  // posted.
  EXPECT_FALSE(PostMessageA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MESSAGE_SYNC_ONLY));
  // The claimed size is larger than `data`, as 3000 bytes were accepted above. The size must
  // therefore be refused before the buffer is read.
  COPYDATASTRUCT tooLarge{0, platform::kMaxRemoteCopyData + 1, data};
  EXPECT_EQ(SendMessageA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&tooLarge)), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  // The wParam of WM_QUIT, 7, comes back as the helper's exit code, which shows that the post
  // reached its message loop.
  ASSERT_TRUE(PostMessageA(window, WM_QUIT, 7, 0));
  EXPECT_EQ(ExitCodeOf(helper), 7u);
  CloseHandle(helper);
  // The old handle is kept on purpose: it must turn invalid although this process never destroyed
  // the window.
  EXPECT_FALSE(IsWindow(window));
  SetLastError(0);
  EXPECT_EQ(SendMessageA(window, WM_USER, 1, 1), 0) << "gone with its process";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_EQ(FindWindowA("VQX1_TestRemote", nullptr), nullptr);
}

TEST_F(RemoteWindowsTest, ASendWithATimeOutGivesUpOnAHungWindow) {
  HANDLE helper = StartWindow("VQX1_TestHung");
  HWND window = FindWindowA("VQX1_TestHung", nullptr);
  ASSERT_NE(window, nullptr);
  // Preset to a value neither call should give, so the 42 and later the 0 must both have been
  // written by the calls.
  DWORD_PTR result = 99;
  ASSERT_TRUE(SendMessageTimeoutA(window, WM_USER, 40, 2, SMTO_NORMAL, 5000, &result));
  EXPECT_EQ(result, 42u) << "answered in time";
  const ULONGLONG before = GetTickCount64();
  SetLastError(0);
  EXPECT_EQ(SendMessageTimeoutA(window, WM_USER + 1, 0, 0, SMTO_NORMAL, 100, &result), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
  EXPECT_EQ(result, 0u);
  // Far above the 100 ms limit, to leave room for a slow machine while still catching a sender
  // that stays blocked.
  EXPECT_LT(GetTickCount64() - before, 3000u) << "the sender is let go";
  // The hung window cannot be asked to quit, so its process is ended from outside and waited for
  // before the test returns.
  TerminateProcess(helper, 0);
  WaitForSingleObject(helper, INFINITE);
  CloseHandle(helper);
}

TEST_F(RemoteWindowsTest, AWindowOfThisProcessIsFoundAsItselfAndWithdrawnWhenDestroyed) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.lpszClassName = "VQX1_TestOwn";
  ASSERT_TRUE(RegisterClassA(&windowClass));
  HWND own = CreateWindowExA(0, "VQX1_TestOwn", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(platform::PublishWindow(own));
  // A window of this process comes back as its own handle, not as a second one standing for it.
  EXPECT_EQ(FindWindowA("VQX1_TestOwn", nullptr), own);
  EXPECT_EQ(SocketsPublished(), 1u);
  ASSERT_TRUE(DestroyWindow(own));
  EXPECT_EQ(FindWindowA("VQX1_TestOwn", nullptr), nullptr);
  EXPECT_EQ(SocketsPublished(), 0u) << "its socket is removed";
  // Comes after DestroyWindow, since a class cannot be unregistered while a window of it exists.
  UnregisterClassA("VQX1_TestOwn", nullptr);
}

TEST_F(RemoteWindowsTest, AWindowPublishedWhileAnotherProcessLooksForItStaysFindable) {
  // A process looking for a window while it is being published must never
  // meet its socket before it listens (and take it for one a dead process
  // left): the publisher would fail, or its window could not be found.
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.lpszClassName = "VQX1_TestSought";
  ASSERT_TRUE(RegisterClassA(&windowClass));
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, "SeekerReady");
  HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, "SeekerStop");
  HANDLE seeker = StartHelper("find-window VQX1_TestSought SeekerReady SeekerStop");
  ASSERT_NE(seeker, nullptr);
  // As in StartWindow, a seeker that dies early ends the wait with index 1.
  HANDLE both[2] = {ready, seeker};
  ASSERT_EQ(WaitForMultipleObjects(2, both, FALSE, 10000), WAIT_OBJECT_0) << "the seeker runs";

  // Slow builds (the sanitizers') stop early rather than take minutes.
  const ULONGLONG start = GetTickCount64();
  // Ends after 400 rounds, after three seconds or at the first failure, whichever comes first.
  for (int round = 0; round < 400 && GetTickCount64() - start < 3000 && !HasFailure(); ++round) {
    HWND window = CreateWindowExA(0, "VQX1_TestSought", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(platform::PublishWindow(window)) << "round " << round << ", error " << GetLastError();
    // Exactly one means two things: the socket of the round before is gone, and the seeker has not
    // removed this one.
    EXPECT_EQ(SocketsPublished(), 1u) << "round " << round << ": its socket stays in place";
    DestroyWindow(window);
  }
  // The seeker is stopped only after the last round, so it runs beside every publication. Its exit
  // code, 0, then reports on its own side.
  SetEvent(stop);
  EXPECT_EQ(ExitCodeOf(seeker), 0u);
  CloseHandle(seeker);
  CloseHandle(stop);
  CloseHandle(ready);
  UnregisterClassA("VQX1_TestSought", nullptr);
}

}  // namespace
}  // namespace vqxtest
