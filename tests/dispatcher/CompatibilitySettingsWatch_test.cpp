// The compatibility settings as the job queue reads them before each record:
// a change to either product key is seen, also across the deletion and
// re-creation of a key, and keys that did not change are not read again.
#include "dispatcher/CompatibilitySettingsWatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "platform/registry/registry.h"
#include "support/base/ProductInfo.h"
#include "support/system/settings/CMachineSettingsKey.h"
#include "support/system/settings/CUserSettingsKey.h"
#include "support/system/settings/SettingsStore.h"
#include "tests/dispatcher/dispatcher_fixture.h"

namespace {

using vqxtest::DispatcherMachineTest;

// Refreshes until `seen` holds (the registry reports a change a moment
// after the write), at most five seconds.
bool RefreshUntil(CCompatibilitySettingsWatch& watch, const std::function<bool()>& seen) {
  for (int i = 0; i < 500; ++i) {
    watch.Refresh();
    if (seen()) return true;
    // In real time: the test clock's Sleep does not wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST_F(DispatcherMachineTest, TheSettingsAreReadAgainWhenEitherProductKeyChanges) {
  {
    CMachineSettingsKey machine(1);
    CUserSettingsKey user(1);
    ASSERT_TRUE(machine.SetDword("Compatibility", 1));
    ASSERT_TRUE(user.SetDword("Silent", 0));
  }
  CCompatibilitySettingsWatch watch;
  watch.Refresh();
  EXPECT_EQ(ProductInfo.Compatibility, 1u);
  EXPECT_EQ(ProductInfo.Silent, 0u);
  // Nothing changed: the keys are not read again.
  MutableProductInfo().Compatibility = 77;
  watch.Refresh();
  EXPECT_EQ(ProductInfo.Compatibility, 77u);

  ASSERT_TRUE(CUserSettingsKey(1).SetDword("Silent", 1));
  EXPECT_TRUE(RefreshUntil(watch, [] { return ProductInfo.Silent == 1; }));
  EXPECT_EQ(ProductInfo.Compatibility, 1u) << "read whole again";
  ASSERT_TRUE(CMachineSettingsKey(1).SetDword("Compatibility", 4));
  EXPECT_TRUE(RefreshUntil(watch, [] { return ProductInfo.Compatibility == 4; }));

  // The user's key goes, and comes back: each is seen.
  ASSERT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, kProductKeyPath), ERROR_SUCCESS);
  EXPECT_TRUE(RefreshUntil(watch, [] { return ProductInfo.Silent == 0; }));
  ASSERT_TRUE(CUserSettingsKey(1).SetDword("Silent", 1));
  EXPECT_TRUE(RefreshUntil(watch, [] { return ProductInfo.Silent == 1; }));
  ASSERT_TRUE(CMachineSettingsKey(1).SetDword("Compatibility", 2));
  EXPECT_TRUE(RefreshUntil(watch, [] { return ProductInfo.Compatibility == 2; }));
}

}  // namespace
