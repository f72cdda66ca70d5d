/*
 * Prepares a machine for installation tests: fixed product names go into the product record, and
 * printers are added on request. Each printer helper installs its driver at the first call and
 * only adds a printer after that. Two flags hold this state, and switching Windows clears them.
 * COM lives inside the registry fixture, so it is initialised after that fixture and closed before
 * it.
 */
#include "tests/support/startup/install/install_fixture.h"

#include "platform/base/codepage.h"
#include "platform/shell/com.h"
#include "platform/shell/shell_folders.h"
#include "support/base/ProductInfo.h"
#include "tests/fixtures/SpoolerSetup.h"

namespace vqxtest {

void InstallTest::SetUp() {
  RegistryTest::SetUp();
  UseInstallWindows("winxp");
  ASSERT_EQ(S_OK, CoInitialize(nullptr));
}

void InstallTest::TearDown() {
  CoUninitialize();
  RegistryTest::TearDown();
}

void InstallTest::UseInstallWindows(const std::string& profile) {
  UseWindows(profile);
  ProductInfoRecord& record = MutableProductInfo();
  SelectInstalledFileNames(record);
  lstrcpy(record.AppTitle, TEXT("Vellumpage"));
  lstrcpy(record.AppTitleFull, TEXT("Quillmark Vellumpage 1"));
  lstrcpy(record.DriverName, TEXT("Vellum PDF Driver"));
  lstrcpy(record.DispatcherTitle, TEXT("Vellumpage Dispatcher"));
  lstrcpy(record.ProductFolder, TEXT("Vellumpage"));
  // Cleared so that the next printer request installs its driver again under the new profile.
  productDriver_ = otherDriver_ = false;
}

void InstallTest::InstallProductPrinter(const std::u16string& name) {
  if (!productDriver_) {
    TestDriver driver;
    // The same text as DriverName in UseInstallWindows and the printer's driver below; change all
    // three together.
    driver.name = u"Vellum PDF Driver";
    driver.dependentFiles = {u"vqxgr1.dll", u"lvqxr12n.dll", u"vqxui1a.dll"};
    InstallDriver(driver);
    productDriver_ = true;
  }
  TestPrinter printer;
  printer.name = name;
  printer.driver = u"Vellum PDF Driver";
  InstallPrinter(printer);
}

void InstallTest::InstallOtherPrinter(const std::u16string& name) {
  if (!otherDriver_) {
    InstallDriver(TestDriver());
    otherDriver_ = true;
  }
  TestPrinter printer;
  printer.name = name;
  InstallPrinter(printer);
}

std::string InstallTest::MakeUserFolder(int csidl) const {
  char path[MAX_PATH];
  EXPECT_EQ(S_OK, SHGetFolderPathA(nullptr, csidl | CSIDL_FLAG_CREATE, nullptr, 0, path));
  return path;
}

}  // namespace vqxtest
