// Change notification within one process: what wakes a watch.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/kernel/sync_objects.h"
#include "platform/kernel/waits.h"
#include "platform/registry/registry.h"
#include "tests/common/machine_fixture.h"
#include "tests/platform/registry/registry_test_util.h"

namespace vqxtest {
namespace {

class RegistryNotifyTest : public MachineTest {
 protected:
  // Starts a synchronous watch on its own thread; `poke` is then repeated
  // (never a sleep) until the watch returns, at most `limit` times.
  LONG WatchWhile(HKEY key, BOOL subtree, DWORD filter, const std::function<void()>& poke, int limit = 20000) {
    std::atomic<bool> done{false};
    LONG result = -1;
    std::thread watcher([&] {
      result = RegNotifyChangeKeyValue(key, subtree, filter, nullptr, FALSE);
      done = true;
    });
    for (int i = 0; i < limit && !done; ++i) {
      poke();
      std::this_thread::yield();
    }
    if (!done) RegCloseKey(key);  // ends the watch so the thread can be joined
    watcher.join();
    return result;
  }
};

TEST_F(RegistryNotifyTest, AValueWrittenWakesAValueWatch) {
  HKEY key = MakeKey(HKEY_CURRENT_USER, u"Software\\Watched");
  DWORD n = 0;
  EXPECT_EQ(ERROR_SUCCESS, WatchWhile(key, FALSE, REG_NOTIFY_CHANGE_LAST_SET, [&] { PutDword(key, u"v", ++n); }));
  RegCloseKey(key);
}

TEST_F(RegistryNotifyTest, ASubkeyMadeDeepBelowWakesASubtreeNameWatch) {
  HKEY key = MakeKey(HKEY_CURRENT_USER, u"Software\\Tree");
  int n = 0;
  const auto makeDeepKey = [&] {
    const std::u16string path = u"A\\B\\C" + std::u16string(1, static_cast<char16_t>(u'0' + n++ % 10));
    RegCloseKey(MakeKey(key, path.c_str()));
  };
  EXPECT_EQ(ERROR_SUCCESS, WatchWhile(key, TRUE, REG_NOTIFY_CHANGE_NAME, makeDeepKey));
  RegCloseKey(key);
}

TEST_F(RegistryNotifyTest, AValueWrittenInANewSubkeyWakesASubtreeValueWatch) {
  HKEY key = MakeKey(HKEY_CURRENT_USER, u"Software\\Tree2");
  HKEY sub = nullptr;
  EXPECT_EQ(ERROR_SUCCESS, WatchWhile(key, TRUE, REG_NOTIFY_CHANGE_LAST_SET, [&] {
              if (!sub) sub = MakeKey(key, u"Later");
              PutDword(sub, u"v", 1);
            }));
  RegCloseKey(sub);
  RegCloseKey(key);
}

TEST_F(RegistryNotifyTest, ClosingTheHandleEndsTheWatch) {
  HKEY key = MakeKey(HKEY_CURRENT_USER, u"Software\\Closed");
  // The watcher takes one fresh handle after another; a handle closed before
  // its watch was set only makes the watcher take the next one.
  std::atomic<HKEY> offered{nullptr};
  std::atomic<bool> ended{false};
  std::thread watcher([&] {
    while (!ended) {
      const HKEY handle = offered.exchange(nullptr);
      if (!handle) {
        std::this_thread::yield();
        continue;
      }
      if (RegNotifyChangeKeyValue(handle, FALSE, REG_NOTIFY_CHANGE_LAST_SET, nullptr, FALSE) == ERROR_SUCCESS) {
        ended = true;
      }
    }
  });
  // The next handle is opened before the last one is closed, so that a
  // late look-up of a closed handle value never finds the next key object.
  HKEY next = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(key, nullptr, 0, KEY_READ, &next));
  for (int round = 0; round < 2000 && !ended; ++round) {
    const HKEY handle = next;
    offered = handle;
    while (offered.load() && !ended) std::this_thread::yield();
    for (int spin = 0; spin < round; ++spin) std::this_thread::yield();
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(key, nullptr, 0, KEY_READ, &next));
    RegCloseKey(handle);
  }
  RegCloseKey(next);
  const bool endedByClose = ended;
  if (!ended) PutDword(key, u"release", 1);  // frees the watcher of a failed test
  watcher.join();
  EXPECT_TRUE(endedByClose);
  RegCloseKey(key);
}

TEST_F(RegistryNotifyTest, AnAsynchronousWatchSetsItsEventOnce) {
  HKEY key = MakeKey(HKEY_CURRENT_USER, u"Software\\Evented");
  HKEY other = MakeKey(HKEY_CURRENT_USER, u"Software\\Unrelated");
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_EQ(ERROR_SUCCESS, RegNotifyChangeKeyValue(key, FALSE, REG_NOTIFY_CHANGE_LAST_SET, event, TRUE));
  PutDword(other, u"v", 1);
  PutDword(key, u"v", 1);
  EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
  ResetEvent(event);
  PutDword(key, u"v", 2);
  // Set once: a second change without a new watch leaves it alone. The
  // watcher has looked once more when this synchronous watch returns.
  EXPECT_EQ(ERROR_SUCCESS, WatchWhile(key, FALSE, REG_NOTIFY_CHANGE_LAST_SET, [&] { PutDword(key, u"w", 3); }));
  EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));

  // Another process's change; the caller's handle closed meanwhile.
  ASSERT_EQ(ERROR_SUCCESS, RegNotifyChangeKeyValue(key, FALSE, REG_NOTIFY_CHANGE_NAME, event, TRUE));
  HANDLE kept = nullptr;
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), event, GetCurrentProcess(), &kept, 0, FALSE, DUPLICATE_SAME_ACCESS));
  CloseHandle(event);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    HKEY sub = MakeKey(key, u"Child");
    _exit(sub ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(WaitForSingleObject(kept, INFINITE), WAIT_OBJECT_0);

  // Closing the key sets the event too.
  ResetEvent(kept);
  ASSERT_EQ(ERROR_SUCCESS, RegNotifyChangeKeyValue(other, TRUE, REG_NOTIFY_CHANGE_NAME, kept, TRUE));
  RegCloseKey(other);
  EXPECT_EQ(WaitForSingleObject(kept, INFINITE), WAIT_OBJECT_0);
  CloseHandle(kept);
  RegCloseKey(key);
}

TEST_F(RegistryNotifyTest, BadRequestsAreRefused) {
  HKEY key = MakeKey(HKEY_CURRENT_USER, u"Software\\Refused");
  EXPECT_EQ(ERROR_INVALID_PARAMETER, RegNotifyChangeKeyValue(key, FALSE, 0, nullptr, FALSE));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, RegNotifyChangeKeyValue(key, FALSE, 0x100, nullptr, FALSE));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, RegNotifyChangeKeyValue(key, FALSE, REG_NOTIFY_CHANGE_NAME, nullptr, TRUE));
  HANDLE notAnEvent = CreateMutexW(nullptr, FALSE, nullptr);
  EXPECT_EQ(ERROR_INVALID_HANDLE, RegNotifyChangeKeyValue(key, FALSE, REG_NOTIFY_CHANGE_NAME, notAnEvent, TRUE));
  CloseHandle(notAnEvent);
  HKEY queryOnly = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(key, nullptr, 0, KEY_QUERY_VALUE, &queryOnly));
  EXPECT_EQ(ERROR_ACCESS_DENIED, RegNotifyChangeKeyValue(queryOnly, FALSE, REG_NOTIFY_CHANGE_NAME, nullptr, FALSE));
  RegCloseKey(queryOnly);
  RegCloseKey(key);
}

}  // namespace
}  // namespace vqxtest
