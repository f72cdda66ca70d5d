/*
 * Checks the shared product record in two states: before start-up, when little more than the
 * resource library name is filled in, and after SelectInstalledFileNames has chosen file names
 * from the platform levels. The tests write through MutableProductInfo() and read the result back
 * through ProductInfo.
 */
#include "support/base/ProductInfo.h"

#include <gtest/gtest.h>

#include "platform/base/tstring.h"
#include "tests/support/support_fixture.h"

namespace {

using vqxtest::SupportTest;

TEST_F(SupportTest, BeforeStartUpOnlyTheResourceLibraryNameIsSet) {
  EXPECT_EQ(ProductInfo.Win9xLevel, 0);
  EXPECT_EQ(ProductInfo.NtLevel, 0);
  EXPECT_EQ(ProductInfo.ResourceInstance, nullptr);
  EXPECT_EQ(ProductInfo.AppTitle[0], 0);
  EXPECT_EQ(ProductInfo.Silent, 0u);
  EXPECT_EQ(ProductInfo.DriverFile, nullptr);
  ASSERT_NE(ProductInfo.ResourceLibraryName, nullptr);
  EXPECT_EQ(_tcscmp(ProductInfo.ResourceLibraryName, TEXT("vqxr132.dll")), 0);
}

TEST_F(SupportTest, InstalledFileNamesFollowThePlatformFamily) {
  // Whichever level is nonzero decides the family. Its size makes no difference here: levels 1 and
  // 3 give the same names, as do 1 and 4.
  struct Row {
    int win9xLevel, ntLevel;
    LPCTSTR environment, driver, config, monitor, dispatcher;
  } rows[] = {
      {1, 0, TEXT("Windows 4.0"), TEXT("vqxdr1.drv"), TEXT("vqxdr1.drv"), TEXT("vqxmon1a.dll"), TEXT("vqxdis1a.exe")},
      {3, 0, TEXT("Windows 4.0"), TEXT("vqxdr1.drv"), TEXT("vqxdr1.drv"), TEXT("vqxmon1a.dll"), TEXT("vqxdis1a.exe")},
      {0, 1, TEXT("Windows NT x86"), TEXT("vqxgraf1.dll"), TEXT("vqxint1.dll"), TEXT("vqxmon1.dll"),
       TEXT("vqxdis1.exe")},
      {0, 4, TEXT("Windows NT x86"), TEXT("vqxgraf1.dll"), TEXT("vqxint1.dll"), TEXT("vqxmon1.dll"),
       TEXT("vqxdis1.exe")},
  };
  for (const Row& row : rows) {
    ProductInfoRecord& record = MutableProductInfo();
    // Both levels are set for each row, because the record still holds those of the row before.
    record.Win9xLevel = row.win9xLevel;
    record.NtLevel = row.ntLevel;
    SelectInstalledFileNames(record);
    EXPECT_EQ(_tcscmp(ProductInfo.Environment, row.environment), 0);
    EXPECT_EQ(_tcscmp(ProductInfo.DriverFile, row.driver), 0);
    EXPECT_EQ(_tcscmp(ProductInfo.ConfigFile, row.config), 0);
    EXPECT_EQ(_tcscmp(ProductInfo.MonitorLibrary, row.monitor), 0);
    EXPECT_EQ(_tcscmp(ProductInfo.DispatcherProgram, row.dispatcher), 0);
    // These two names are the same in both families.
    EXPECT_EQ(_tcscmp(ProductInfo.ReaderLibrary, TEXT("vqxdes1a.dll")), 0);
    EXPECT_EQ(_tcscmp(ProductInfo.HandlerLibrary, TEXT("vqxui1a.dll")), 0);
  }
}

}  // namespace
