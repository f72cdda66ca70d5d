// A machine with one printer for the printer tests.
#include "tests/support/gdi/printer/printer_fixture.h"

#include <gtest/gtest.h>

#include "platform/registry/registry.h"
#include "platform/spooler/winspool.h"
#include "support/base/ProductInfo.h"
#include "support/system/SystemInfo.h"
#include "tests/fixtures/SpoolerSetup.h"

namespace vqxtest {

void PrinterTest::SetUp() {
  SupportTest::SetUp();
  UseWindows("winxp");
  TestDriver driver;
  driver.model.privateSize = 40;
  driver.model.resolution = 600;
  // Left, top, right and bottom, in thousandths of an inch.
  driver.model.margins[0] = 250;
  driver.model.margins[1] = 500;
  driver.model.margins[2] = 100;
  driver.model.margins[3] = 200;
  driver.model.maxCopies = 99;
  driver.model.duplex = true;
  // Added with |= so that the fields the model has by default stay set.
  driver.model.fields |= DM_DUPLEX | DM_COLLATE;
  // The names try the edges of the 24-character bin name field: one starts with blanks, and one
  // fills all 24 so that no terminating zero fits.
  driver.model.bins = {{1, u"Upper tray"}, {7, u"  Automatically select"}, {15, u"ABCDEFGHIJKLMNOPQRSTUVWX"}};
  driver.model.escapes = {4115};
  InstallDriver(driver);
  InstallPrinter(TestPrinter());
}

void PrinterTest::UseWindows(const std::string& profile) {
  UseProfile(ProfileNamed(profile));
  // The product record holds its own copy of the levels, which a change of profile alone would
  // leave stale.
  GetOsVersion(&MutableProductInfo().Win9xLevel, &MutableProductInfo().NtLevel, nullptr, nullptr);
}

HANDLE PrinterTest::OpenTestPrinter() {
  HANDLE handle = nullptr;
  EXPECT_TRUE(OpenPrinter(TEXT("Office Laser"), &handle, nullptr));
  return handle;
}

// The qualification is needed, since the plain name would find this member, which takes no
// argument.
void PrinterTest::BreakStoredDevMode() { vqxtest::BreakStoredDevMode(u"Office Laser"); }

}  // namespace vqxtest
