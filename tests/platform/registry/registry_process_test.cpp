// Several processes on one registry: concurrent writers, a writer killed in
// the middle of its writes, and a change seen by another process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/base/machine.h"
#include "platform/registry/registry.h"
#include "tests/common/machine_fixture.h"
#include "tests/platform/registry/registry_test_util.h"

namespace vqxtest {
namespace {

class RegistryProcessTest : public MachineTest {};

// With i % 5 choosing the key, each process puts 30 values in each of the five keys, and both
// together leave 300.
constexpr int kWrites = 150;

// Writes kWrites values named <prefix><i> = i, spread over five keys that
// the other process creates and writes at the same time; returns the number
// of calls that failed or read back wrong.
int WriteMany(const std::u16string& prefix) {
  int failures = 0;
  for (int i = 0; i < kWrites; ++i) {
    const std::u16string path = u"SOFTWARE\\Shared\\K" + std::u16string(1, static_cast<char16_t>(u'0' + i % 5));
    HKEY key = nullptr;
    // Opens the key if the other process has already made it, so it does not matter who comes
    // first.
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
      // Failures are counted, not asserted: in the forked child a gtest failure would not reach
      // the parent's results.
      ++failures;
      continue;
    }
    const std::u16string name = prefix + platform::Utf16FromUtf8(std::to_string(i));
    const DWORD value = static_cast<DWORD>(i);
    // The read-back fallback 0xDEADBEEF lies outside 0 to 149, so a failed read also counts as a
    // mismatch.
    if (RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4) != ERROR_SUCCESS ||
        ReadDword(key, name.c_str()) != value) {
      ++failures;
    }
    RegCloseKey(key);
  }
  return failures;
}

TEST_F(RegistryProcessTest, TwoProcessesWritingTheSameKeysLoseNothing) {
  RegCloseKey(MakeKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Shared"));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // _exit ends the child without running the test runner's exit handlers; the exit code is the
  // only result it passes back.
  if (child == 0) _exit(WriteMany(u"child") == 0 ? 0 : 1);
  EXPECT_EQ(0, WriteMany(u"parent"));
  int status = 0;
  // The child must have ended before the values are counted, or its last writes could be missing
  // from the total.
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));

  int found = 0;
  for (int k = 0; k < 5; ++k) {
    const std::u16string path = u"SOFTWARE\\Shared\\K" + std::u16string(1, static_cast<char16_t>(u'0' + k));
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key));
    for (const std::u16string& name : ValueNames(key)) {
      // Cuts off "child" (5 letters) or "parent" (6), so "child12" and "parent12" both give 12,
      // the number that was stored.
      const std::string digits = platform::Utf8FromUtf16(name.substr(name[0] == u'c' ? 5 : 6));
      EXPECT_EQ(static_cast<DWORD>(std::stoi(digits)), ReadDword(key, name.c_str()));
      ++found;
    }
    RegCloseKey(key);
  }
  EXPECT_EQ(2 * kWrites, found);
}

TEST_F(RegistryProcessTest, AWriterKilledMidwayLeavesEachValueOldOrNew) {
  constexpr int kValues = 8;
  constexpr size_t kSize = 4096;
  int ready[2];
  // The pipe lets the child tell the parent that its values exist, so no sleep is needed.
  ASSERT_EQ(0, pipe(ready));
  RegCloseKey(MakeKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Killed"));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    HKEY key = MakeKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Killed");
    for (int round = 1;; ++round) {
      // A block holds one repeated byte, the round, so parts of two rounds in one value can be
      // told apart.
      const std::string data(kSize, static_cast<char>(round));
      for (int v = 0; v < kValues; ++v) {
        const char16_t name[] = {u'v', static_cast<char16_t>(u'0' + v), 0};
        // Killed midway: the parent checks what stayed.
        (void)RegSetValueExW(key, name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(data.data()), kSize);
      }
      // After three rounds all eight values exist. The child writes on without a pause, so the
      // kill lands somewhere in a later round.
      if (round == 3) (void)!write(ready[1], "r", 1);
    }
  }
  char byte = 0;
  ASSERT_EQ(1, read(ready[0], &byte, 1));
  kill(child, SIGKILL);
  int status = 0;
  // Reaping the child makes sure it is gone before its values are read.
  ASSERT_EQ(child, waitpid(child, &status, 0));
  close(ready[0]);
  close(ready[1]);

  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Killed", 0, KEY_READ, &key));
  for (int v = 0; v < kValues; ++v) {
    const char16_t name[] = {u'v', static_cast<char16_t>(u'0' + v), 0};
    // One spare byte lets a value of 4097 bytes be read and then caught by the size check.
    std::string data(kSize + 1, '\0');
    DWORD size = static_cast<DWORD>(data.size());
    ASSERT_EQ(ERROR_SUCCESS,
              RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()), &size));
    ASSERT_EQ(kSize, size);
    // Which round survived is left open; only a block whose bytes differ from its first one fails.
    EXPECT_EQ(std::string(kSize, data[0]), data.substr(0, kSize)) << "value " << v << " is a mix";
  }
  RegCloseKey(key);

  sqlite3* db = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open((Root() + "/registry.db").c_str(), &db));
  sqlite3_stmt* check = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr));
  ASSERT_EQ(SQLITE_ROW, sqlite3_step(check));
  EXPECT_STREQ("ok", reinterpret_cast<const char*>(sqlite3_column_text(check, 0)));
  sqlite3_finalize(check);
  sqlite3_close(db);
}

TEST_F(RegistryProcessTest, AWatchSeesAChangeMadeByAnotherProcess) {
  HKEY key = MakeKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Watched");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child watches through the handle it inherited from the fork and blocks until a change
  // arrives.
  if (child == 0) _exit(RegNotifyChangeKeyValue(key, FALSE, REG_NOTIFY_CHANGE_LAST_SET, nullptr, FALSE) == 0 ? 0 : 1);
  int status = 0;
  pid_t ended = 0;
  // The parent cannot tell when the watch is set, and a write made before that may go unseen. It
  // therefore keeps writing new numbers until waitpid, which returns 0 while the child runs,
  // reports its end.
  for (DWORD n = 0; n < 100000 && ended == 0; ++n) {
    PutDword(key, u"v", n);
    ended = waitpid(child, &status, WNOHANG);
  }
  // The child is still blocked here, so it is killed and reaped before the test fails.
  if (ended == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << "the other process never saw the change";
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));
  RegCloseKey(key);
}

}  // namespace
}  // namespace vqxtest
