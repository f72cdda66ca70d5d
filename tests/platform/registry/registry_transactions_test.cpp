// Registry transactions: all of their changes or none, seen by others only
// after the commit.
#include "platform/registry/transactions.h"

#include <gtest/gtest.h>

#include "platform/kernel/handles.h"
#include "platform/registry/registry.h"
#include "tests/common/machine_fixture.h"
#include "tests/platform/registry/registry_test_util.h"

namespace vqxtest {
namespace {

class RegistryTransactionsTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    HKEY key = MakeKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Old\\Entries");
    PutDword(key, u"First", 1);
    PutDword(key, u"Second", 2);
    RegCloseKey(key);
  }

  static HANDLE Begin() {
    const HANDLE transaction = CreateTransaction(nullptr, nullptr, 0, 0, 0, 0, nullptr);
    EXPECT_NE(INVALID_HANDLE_VALUE, transaction);
    return transaction;
  }

  // The old entries as one outside the transaction reads them.
  static void ExpectOldEntries() {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Old\\Entries", 0, KEY_READ, &key));
    EXPECT_EQ(1u, ReadDword(key, u"First"));
    EXPECT_EQ(2u, ReadDword(key, u"Second"));
    EXPECT_EQ(2u, ValueNames(key).size());
    RegCloseKey(key);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\New", 0, KEY_READ, &key));
  }

  // Rewrites the entries through the transaction's root handle: one value
  // changed, one deleted, a new key with a value below it; keys opened
  // below the transacted handle with the ordinary functions belong to it.
  static void Rewrite(HKEY root) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(root, u"SOFTWARE\\Old\\Entries", 0, KEY_ALL_ACCESS, &key));
    PutDword(key, u"First", 10);
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteValueW(key, u"Second"));
    RegCloseKey(key);
    key = MakeKey(root, u"SOFTWARE\\New\\Inner");
    PutDword(key, u"Third", 3);
    RegCloseKey(key);
  }
};

TEST_F(RegistryTransactionsTest, ChangesAreSeenByOthersOnlyAfterTheCommit) {
  const HANDLE transaction = Begin();
  HKEY root = nullptr;
  ASSERT_EQ(ERROR_SUCCESS,
            RegOpenKeyTransactedW(HKEY_LOCAL_MACHINE, nullptr, 0, KEY_ALL_ACCESS, &root, transaction, nullptr));
  Rewrite(root);
  // Inside, the transaction sees its own changes.
  HKEY inside = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(root, u"SOFTWARE\\New\\Inner", 0, KEY_READ, &inside));
  EXPECT_EQ(3u, ReadDword(inside, u"Third"));
  ExpectOldEntries();

  ASSERT_TRUE(CommitTransaction(transaction));
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Old\\Entries", 0, KEY_READ, &key));
  EXPECT_EQ(10u, ReadDword(key, u"First"));
  EXPECT_EQ(std::vector<std::u16string>{u"First"}, ValueNames(key));
  RegCloseKey(key);
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\New\\Inner", 0, KEY_READ, &key));
  EXPECT_EQ(3u, ReadDword(key, u"Third"));
  RegCloseKey(key);

  // The transaction's keys are finished with it; a second commit fails.
  EXPECT_EQ(ERROR_TRANSACTION_NOT_ACTIVE, RegQueryValueExW(inside, u"Third", nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(ERROR_TRANSACTION_NOT_ACTIVE,
            RegCreateKeyExW(root, u"SOFTWARE\\Late", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  EXPECT_FALSE(CommitTransaction(transaction));
  EXPECT_EQ(static_cast<DWORD>(ERROR_TRANSACTION_NOT_ACTIVE), GetLastError());
  RegCloseKey(inside);
  RegCloseKey(root);
  CloseHandle(transaction);
}

// A write that fails halfway through (an injected fault on the last key)
// and the rollback leave the old entries whole; so does a transaction whose
// handle is closed without a commit.
TEST_F(RegistryTransactionsTest, AFailureMidwayRolledBackLeavesTheOldEntriesWhole) {
  for (const bool closeOnly : {false, true}) {
    SCOPED_TRACE(closeOnly ? "closed without a commit" : "rolled back");
    const HANDLE transaction = Begin();
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyTransactedW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Old\\Entries", 0, nullptr, 0,
                                                     KEY_ALL_ACCESS, nullptr, &key, nullptr, transaction, nullptr));
    PutDword(key, u"First", 10);
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteValueW(key, u"Second"));
    platform::InjectRegistryFault(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Old\\Entries\\Last", platform::RegistryFault::Open,
                                  ERROR_CANTWRITE);
    HKEY last = nullptr;
    EXPECT_EQ(ERROR_CANTWRITE, RegCreateKeyExW(key, u"Last", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &last, nullptr));
    platform::ClearRegistryFaults();
    RegCloseKey(key);
    if (closeOnly) {
      CloseHandle(transaction);
    } else {
      ASSERT_TRUE(RollbackTransaction(transaction));
      CloseHandle(transaction);
    }
    ExpectOldEntries();
  }
}

TEST_F(RegistryTransactionsTest, KeysDeletedInATransactionComeBackWithTheRollback) {
  const HANDLE transaction = Begin();
  EXPECT_EQ(ERROR_SUCCESS,
            RegDeleteKeyTransactedW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Old\\Entries", 0, 0, transaction, nullptr));
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS,
            RegOpenKeyTransactedW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Old", 0, KEY_READ, &key, transaction, nullptr));
  EXPECT_TRUE(SubKeyNames(key).empty()) << "gone inside the transaction";
  RegCloseKey(key);
  ExpectOldEntries();
  ASSERT_TRUE(RollbackTransaction(transaction));
  ExpectOldEntries();
  EXPECT_FALSE(RollbackTransaction(transaction));
  CloseHandle(transaction);
  EXPECT_FALSE(CommitTransaction(transaction));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
}

}  // namespace
}  // namespace vqxtest
