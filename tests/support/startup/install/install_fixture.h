// A test of the installation code: a Windows XP machine (or another), COM
// initialised, the product record filled as start-up fills it, and the
// product's driver and printers when a test asks for them.
#pragma once

#include <string>

#include "tests/support/registry_fixture.h"

namespace vqxtest {

class InstallTest : public RegistryTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The machine's Windows (a ProfileNamed name), the product record's
  // levels and installed-file names with it.
  void UseInstallWindows(const std::string& profile);
  // The product's driver (named ProductInfo.DriverName, with a shared
  // library among its dependent files) and a printer of it.
  void InstallProductPrinter(const std::u16string& name);
  // A printer of another vendor's driver.
  void InstallOtherPrinter(const std::u16string& name);
  // The shell folder `name` of HKEY_CURRENT_USER, made (SHGetFolderPath
  // with CSIDL_FLAG_CREATE), as UTF-8.
  std::string MakeUserFolder(int csidl) const;

 private:
  bool productDriver_ = false;
  bool otherDriver_ = false;
};

}  // namespace vqxtest
