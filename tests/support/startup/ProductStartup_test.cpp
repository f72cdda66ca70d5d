// The start-up of a module: the product record filled from the machine's
// product key, the resource library and the built-in texts, in that order
// of precedence, and the facts of the running system.
#include "support/startup/ProductStartup.h"

#include <gtest/gtest.h>

#include "platform/base/codepage.h"
#include "platform/base/tstring.h"
#include "platform/mfc/module_state.h"
#include "platform/registry/registry.h"
#include "resources/vqxr132_ids.h"
#include "support/base/ProductInfo.h"
#include "support/protocol/DispatcherObjectNames.h"
#include "support/startup/ResourceLibrary.h"
#include "tests/support/startup/startup_fixture.h"

namespace vqxtest {
namespace {

class ProductStartupTest : public StartupTest {
 protected:
  // A module of version 5.1 with a matching library beside it.
  HMODULE InstallMatchingPair() {
    // Both files are put in place before the module is loaded, since start-up looks for the
    // library beside it. They are stored with the ending .so and loaded under the ending .dll.
    Install("vqx_startup_library_51.so", kProgramFolder, "vqxr132.so");
    Install("vqx_startup_module_51.so", kProgramFolder, "vqxui1a.so");
    return Load(std::string(kProgramFolder) + "\\vqxui1a.dll");
  }
};

TEST_F(ProductStartupTest, AProductStringComesFromTheMachineKeyThenTheLibraryThenTheDefault) {
  Install("vqx_startup_library_51.so", kProgramFolder, "library.so");
  HMODULE library = Load(std::string(kProgramFolder) + "\\library.dll");
  ASSERT_NE(library, nullptr);
  PutString(HKEY_LOCAL_MACHINE, kProductKey, "PrinterName", "Machine Printer");
  // This value would show up in the "Library Driver" and "Default" rows if the user's key were
  // consulted.
  PutString(HKEY_CURRENT_USER, kProductKey, "DriverName", "a user's value is not read");

  // The machine's value wins with or without a library. An id of 0 or one the library lacks falls
  // through to the default, and an empty or null default leaves the destination as it was.
  struct Row {
    HINSTANCE resources;
    LPCTSTR value;
    StringId id;
    LPCTSTR defaultText;
    const char* expected;
  } rows[] = {
      {library, TEXT("PrinterName"), kStrPrinterName, TEXT("Default"), "Machine Printer"},
      {nullptr, TEXT("PrinterName"), kStrPrinterName, TEXT("Default"), "Machine Printer"},
      {library, TEXT("DriverName"), kStrDriverName, TEXT("Default"), "Library Driver"},
      {library, TEXT("DriverName"), StringId(0), TEXT("Default"), "Default"},
      {library, TEXT("UrlHome"), StringId(9999), TEXT("Default"), "Default"},
      {nullptr, TEXT("DriverName"), kStrDriverName, TEXT("Default"), "Default"},
      {nullptr, TEXT("DriverName"), kStrDriverName, TEXT(""), "kept"},
      {nullptr, TEXT("DriverName"), kStrDriverName, nullptr, "kept"},
  };
  for (const Row& row : rows) {
    // ReadProductString is given no library; it uses the one in the product record, so each row
    // sets it there.
    MutableProductInfo().ResourceInstance = row.resources;
    TCHAR dest[kProductStringSize];
    // The marker is written again for each row, so "kept" can only mean that this call wrote
    // nothing.
    lstrcpy(dest, TEXT("kept"));
    ReadProductString(dest, row.defaultText, row.id, row.value);
    EXPECT_EQ(Utf8(dest), row.expected) << Utf8(row.value) << " " << row.id.Value();
  }
  MutableProductInfo().ResourceInstance = nullptr;

  // A machine value longer than a product string is cut.
  PutString(HKEY_LOCAL_MACHINE, kProductKey, "AppTitle", std::string(300, 'x'));
  TCHAR dest[kProductStringSize];
  // With no library and a null default, the text can come from the machine key alone.
  ReadProductString(dest, nullptr, kStrAppTitle, TEXT("AppTitle"));
  // The constant counts the terminator, so one character less remains for the text.
  EXPECT_EQ(Utf8(dest), std::string(kProductStringSize - 1, 'x'));
}

TEST_F(ProductStartupTest, StartUpFillsTheRecordFromTheLibraryBesideTheModule) {
  PutString(HKEY_LOCAL_MACHINE, kProductKey, "PrinterName", "Machine Printer");
  // The two Compatibility values have no bit in common, so the result shows whether both were
  // taken.
  PutDword(HKEY_LOCAL_MACHINE, kProductKey, "Compatibility", 0x40);
  PutDword(HKEY_CURRENT_USER, kProductKey, "Compatibility", 0x800);
  PutDword(HKEY_CURRENT_USER, kProductKey, "Silent", 1);
  PutString(HKEY_LOCAL_MACHINE, kProductKey, "AppDir", "C:\\Vellumpage Data");
  HMODULE module = InstallMatchingPair();
  ASSERT_NE(module, nullptr);

  HINSTANCE resources = InitProductInfo(module);
  ASSERT_NE(resources, nullptr);
  // The resources come from the separate library, not from the module itself, which is what a
  // module without a library may fall back to.
  EXPECT_NE(resources, module);
  EXPECT_EQ(ProductInfo.ResourceInstance, resources);
  EXPECT_EQ(AfxGetResourceHandle(), resources) << "the class library loads from it too";
  EXPECT_EQ(ProductInfo.ModuleInstance, module);
  EXPECT_EQ(ProductInfo.NtLevel, 3);
  EXPECT_EQ(ProductInfo.Win9xLevel, 0);

  EXPECT_EQ(Utf8(ProductInfo.AppTitle), "Library Title");
  // The one name with a machine value keeps it, while the texts around it come from the library.
  EXPECT_EQ(Utf8(ProductInfo.PrinterName), "Machine Printer");
  EXPECT_EQ(Utf8(ProductInfo.PortName), "LIB1:");
  EXPECT_EQ(Utf8(ProductInfo.DispatcherTitle), "Library Title Job Dispatcher");
  EXPECT_EQ(Utf8(ProductInfo.UrlHome), "http://library.example/");
  EXPECT_EQ(Utf8(ProductInfo.UrlHomeShort), "library.example/");
  EXPECT_EQ(Utf8(ProductInfo.UrlSupport), "http://library.example/support/");
  EXPECT_EQ(Utf8(ProductInfo.HelpFile), "library.hlp");
  EXPECT_EQ(Utf8(ProductInfo.DefaultFontFace), "Library Sans");
  EXPECT_EQ(ProductInfo.DefaultPaperSize, 1) << "a paper size of 0 becomes Letter";
  EXPECT_EQ(ProductInfo.ProductCode, 42);
  EXPECT_EQ(Utf8(ProductInfo.ProductFolder), "Library Folder");
  EXPECT_EQ(Utf8(ProductInfo.PipeName), "\\\\.\\pipe\\VQX1_Dispatcher");
  EXPECT_EQ(Utf8(ProductInfo.ConfigFile), "vqxint1.dll");
  // Start-up also builds the object names, and after it has found the Windows level: the namespace
  // appears here because NtLevel is 3.
  EXPECT_EQ(Utf8(DispatcherObjectNames.DispEvtGlobalKill), "Global\\VQX1DispEvtGlobalKill");

  // The machine's 0x40 and the user's 0x800 are combined to 0x840; neither replaces the other.
  EXPECT_EQ(ProductInfo.Compatibility, 0x840u);
  // This setting exists in the user's key alone, and that is enough for it to count.
  EXPECT_EQ(ProductInfo.Silent, 1u);
  EXPECT_EQ(Utf8(ProductInfo.AppDir), "C:\\Vellumpage Data");
  // A complete start-up shows the user no message box.
  EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(ProductStartupTest, OnlyALowerCaseWebSchemeIsDroppedFromTheShortHomeAddress) {
  HMODULE module = InstallMatchingPair();
  ASSERT_NE(module, nullptr);
  const struct {
    const char* home;
    const char* shortForm;
  } rows[] = {
      {"http://www.example.test/", "www.example.test/"},
      {"HTTP://www.example.test/", "HTTP://www.example.test/"},
      {"https://www.example.test/", "https://www.example.test/"},
      {"http:/", "http:/"},
      {"http://", ""},
  };
  for (const auto& row : rows) {
    PutString(HKEY_LOCAL_MACHINE, kProductKey, "UrlHome", row.home);
    // The record is cleared so that the short form of the previous row cannot pass for this one's.
    ResetProductInfo();
    ASSERT_NE(InitProductInfo(module), nullptr);
    EXPECT_EQ(Utf8(ProductInfo.UrlHomeShort), row.shortForm) << row.home;
    // The library is freed at the end of each turn, so the next start-up loads it afresh and its
    // handle does not pile up.
    FreeResourceLibrary();
  }
}

TEST_F(ProductStartupTest, WithoutALibraryAModuleStartsOnlyOnItsOwnStrings) {
  // Neither module gets a library beside it. The first has no usable strings of its own, the
  // second has some.
  Install("vqx_startup_module_51.so", kProgramFolder, "vqxui1a.so");
  Install("vqx_startup_module_own_strings.so", kProgramFolder, "vqxdes1a.so");

  HMODULE bare = Load(std::string(kProgramFolder) + "\\vqxui1a.dll");
  ASSERT_NE(bare, nullptr);
  // Null tells the caller that start-up failed and the module must not go on.
  EXPECT_EQ(InitProductInfo(bare), nullptr);
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"Cannot load resource DLL vqxr132.dll."});
  // The name is dropped after the failure; LoadResourceLibrary does nothing while it is null.
  EXPECT_EQ(ProductInfo.ResourceLibraryName, nullptr);
  EXPECT_EQ(Utf8(ProductInfo.AppTitle), "Vellumpage") << "the built-in title of the first pass";
  EXPECT_EQ(ProductInfo.PipeName[0], '\\') << "everything before the library is filled";
  // The product folder is filled after the library step, so its emptiness shows where start-up
  // stopped.
  EXPECT_EQ(ProductInfo.ProductFolder[0], 0) << "nothing after it";

  // The reset clears what the failed start left in the record before the second module is tried.
  ResetProductInfo();
  HMODULE own = Load(std::string(kProgramFolder) + "\\vqxdes1a.dll");
  ASSERT_NE(own, nullptr);
  // The module's own handle serves as the resource instance when it carries the strings itself.
  EXPECT_EQ(InitProductInfo(own), own);
  EXPECT_EQ(ProductInfo.ResourceInstance, own);
  EXPECT_EQ(TakeBoxes().size(), 1u) << "the missing library is still reported";
  EXPECT_EQ(Utf8(ProductInfo.AppTitle), "Module Title");
  EXPECT_EQ(Utf8(ProductInfo.PortName), "VQX1:") << "a string the module lacks keeps its default";
  EXPECT_EQ(Utf8(ProductInfo.DispatcherTitle), "Quillmark Dispatcher");
  EXPECT_EQ(ProductInfo.DefaultPaperSize, 1);
  EXPECT_EQ(ProductInfo.ProductCode, 0);
  EXPECT_EQ(ProductInfo.HelpFile[0], 0);
  FreeResourceLibrary();
  // The resource instance may be the module itself, so FreeResourceLibrary has to tell the two
  // apart and leaves the handle in the record.
  EXPECT_EQ(ProductInfo.ResourceInstance, own) << "a module never frees itself";
}

TEST_F(ProductStartupTest, TheSystemsLanguageAndDoubleByteFactsAreRead) {
  const struct {
    const char* profile;
    bool dbcs;
    WORD languageId;
    const char* language;
  } rows[] = {
      {"winxp", false, 0x0409, "English"},
      {"winxp-932", true, 0x0411, "Japanese"},
  };
  // The module is loaded once for both rows; only the library is loaded and freed on each turn.
  HMODULE module = InstallMatchingPair();
  for (const auto& row : rows) {
    // The machine changes before start-up runs, because the language and the double-byte flag are
    // read during InitProductInfo.
    UseWindows(row.profile);
    ResetProductInfo();
    ASSERT_NE(InitProductInfo(module), nullptr) << row.profile;
    // The flag is an integer in the record, so it is turned into a truth value before it is
    // compared.
    EXPECT_EQ(ProductInfo.DbcsSystem != 0, row.dbcs) << row.profile;
    // The platform's stock interface font is a font of ANSI_CHARSET on every
    // machine, so the interface font is never taken for a double-byte one.
    EXPECT_EQ(ProductInfo.DbcsUiFont, 0) << row.profile;
    EXPECT_EQ(ProductInfo.SystemLanguageId, row.languageId) << row.profile;
    EXPECT_EQ(Utf8(ProductInfo.SystemLanguageName), row.language) << row.profile;
    FreeResourceLibrary();
  }
}

TEST_F(ProductStartupTest, CompatibilitySettingsAreZeroWithoutTheKeys) {
  // The old values show that a missing key writes zeros and an empty text; it does not leave the
  // fields alone.
  MutableProductInfo().Compatibility = 7;
  MutableProductInfo().Silent = 7;
  lstrcpy(MutableProductInfo().AppDir, TEXT("stale"));
  ReadCompatibilitySettings();
  EXPECT_EQ(ProductInfo.Compatibility, 0u);
  EXPECT_EQ(ProductInfo.Silent, 0u);
  EXPECT_EQ(ProductInfo.AppDir[0], 0);

  PutDword(HKEY_LOCAL_MACHINE, kProductKey, "Silent", 2);
  // A text under the name of a number is not converted; the setting stays 0 as if it were absent.
  PutString(HKEY_CURRENT_USER, kProductKey, "Compatibility", "not a number");
  ReadCompatibilitySettings();
  // The machine's value counts by itself when the user has none.
  EXPECT_EQ(ProductInfo.Silent, 2u);
  EXPECT_EQ(ProductInfo.Compatibility, 0u);
}

}  // namespace
}  // namespace vqxtest
