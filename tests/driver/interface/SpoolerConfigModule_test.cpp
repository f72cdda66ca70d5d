// The spooler stand-in asking the printer's configuration module vqxint1,
// in both character widths of the printer API.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/kernel/module.h"
#include "platform/spooler/driver_ui.h"
#include "platform/spooler/winspool.h"
#include "support/base/ProductInfo.h"
#include "support/system/paper/Xdm.h"
#include "tests/fixtures/SpoolerSetup.h"
#include "tests/support/support_fixture.h"

namespace vqxtest {
namespace {

// The wide and the narrow spelling must name the same printer, because the tests put questions to
// one installation through both.
constexpr char16_t kPrinter[] = u"Vellum PDF";
constexpr char kPrinterA[] = "Vellum PDF";

class SpoolerConfigModuleTest : public SupportTest {
 protected:
  // The Windows profile is chosen before a test installs its driver and printer, so both are set
  // up under it.
  void SetUp() override {
    SupportTest::SetUp();
    UseWindowsProfile(ProfileNamed("winxp"));
  }

  // The driver goes in first, since the printer refers to it by name. An empty configFile
  // describes a driver without a configuration module.
  static void Install(const std::u16string& configFile) {
    TestDriver driver;
    driver.name = u"Vellum PDF Driver";
    driver.driverPath = u"vqxgraf1.dll";
    driver.configFile = configFile;
    InstallDriver(driver);
    TestPrinter printer;
    printer.name = kPrinter;
    printer.driver = driver.name;
    InstallPrinter(printer);
  }

  // True only if the value exists and fits in 64 bytes; a longer one makes GetPrinterDataW fail
  // and would count as absent.
  static bool HasPrinterData(LPCWSTR name) {
    HANDLE printer = nullptr;
    EXPECT_TRUE(OpenPrinterW(kPrinter, &printer, nullptr));
    std::u16string value = name;
    BYTE data[64];
    DWORD type = 0, needed = 0;
    bool found = GetPrinterDataW(printer, value.data(), &type, data, sizeof data, &needed) == ERROR_SUCCESS;
    ClosePrinter(printer);
    return found;
  }
};

// The test makes no call of its own to initialize anything: installing the printer alone has to
// lead to the module writing these values.
TEST_F(SpoolerConfigModuleTest, AddingThePrinterInitializesItThroughTheModule) {
  Install(u"vqxint1.dll");
  EXPECT_TRUE(HasPrinterData(u"SPLUserModePrinterDriver"));
  EXPECT_TRUE(HasPrinterData(u"DefaultPaperSize"));
}

TEST_F(SpoolerConfigModuleTest, CapabilitiesComeFromTheModuleInBothWidths) {
  Install(u"vqxint1.dll");
  // Without an output buffer the call returns a count or the value itself: 7 resolutions, a
  // landscape rotation of 270 degrees and 620 private DEVMODE bytes.
  EXPECT_EQ(DeviceCapabilitiesW(kPrinter, nullptr, DC_ENUMRESOLUTIONS, nullptr, nullptr), 7);
  EXPECT_EQ(DeviceCapabilitiesA(kPrinterA, nullptr, DC_ORIENTATION, nullptr, nullptr), 270);
  EXPECT_EQ(DeviceCapabilitiesW(kPrinter, nullptr, DC_EXTRA, nullptr, nullptr), 620);

  // Names come in fixed slots of CCHBINNAME characters, so the second one starts at that index and
  // not behind the first name's terminator. The fill of # makes a missing terminator show up in
  // the comparison.
  std::vector<WCHAR> wide(2 * CCHBINNAME, u'#');
  ASSERT_EQ(DeviceCapabilitiesW(kPrinter, nullptr, DC_BINNAMES, wide.data(), nullptr), 2);
  EXPECT_EQ(std::u16string(wide.data() + CCHBINNAME), u"Manual feed");
  std::vector<CHAR> narrow(2 * CCHBINNAME, '#');
  ASSERT_EQ(DeviceCapabilitiesA(kPrinterA, nullptr, DC_BINNAMES, narrow.data(), nullptr), 2);
  EXPECT_STREQ(narrow.data(), "Upper tray");
  EXPECT_STREQ(narrow.data() + CCHBINNAME, "Manual feed");

  int forms = DeviceCapabilitiesA(kPrinterA, nullptr, DC_PAPERNAMES, nullptr, nullptr);
  ASSERT_GT(forms, 1);
  // One character more than the slots need, kept as a guard that must still hold its # after the
  // call.
  std::vector<CHAR> papers(static_cast<size_t>(forms) * CCHPAPERNAME + 1, '#');
  ASSERT_EQ(DeviceCapabilitiesA(kPrinterA, nullptr, DC_PAPERNAMES, papers.data(), nullptr), forms);
  std::vector<WCHAR> widePapers(static_cast<size_t>(forms) * CCHPAPERNAME);
  ASSERT_EQ(DeviceCapabilitiesW(kPrinter, nullptr, DC_PAPERNAMES, widePapers.data(), nullptr), forms);
  // The first and the last slot are enough to show a wrong stride between names in either width.
  for (int i : {0, forms - 1}) {
    std::u16string name(widePapers.data() + i * CCHPAPERNAME);
    EXPECT_EQ(std::string(papers.data() + i * CCHPAPERNAME), std::string(name.begin(), name.end())) << i;
  }
  EXPECT_EQ(papers[static_cast<size_t>(forms) * CCHPAPERNAME], '#') << "nothing past the last slot";
}

TEST_F(SpoolerConfigModuleTest, DocumentPropertiesComeFromTheModuleInBothWidths) {
  Install(u"vqxint1.dll");
  WCHAR device[] = u"Vellum PDF";
  CHAR deviceA[] = "Vellum PDF";
  // 840 is 220 public and 620 private bytes. The narrow form is 64 bytes smaller, 156 and 620,
  // because its device and form names have 32 one-byte characters each.
  EXPECT_EQ(DocumentPropertiesW(nullptr, nullptr, device, nullptr, nullptr, 0), 840);
  EXPECT_EQ(DocumentPropertiesA(nullptr, nullptr, deviceA, nullptr, nullptr, 0), 776);
  EXPECT_EQ(DocumentPropertiesW(nullptr, nullptr, device, nullptr, nullptr, DM_IN_PROMPT), -1) << "no dialog here";

  std::vector<BYTE> wide(900, 0xAB);
  ASSERT_EQ(
      DocumentPropertiesW(nullptr, nullptr, device, reinterpret_cast<DEVMODEW*>(wide.data()), nullptr, DM_OUT_BUFFER),
      1);
  const auto* w = reinterpret_cast<const DEVMODEW*>(wide.data());
  EXPECT_EQ(w->dmSize, sizeof(DEVMODEW));
  EXPECT_EQ(w->dmDriverExtra, 620);
  // The first byte behind the 840 keeps its fill, so the module wrote no further than the size it
  // reported.
  EXPECT_EQ(wide[840], 0xAB);

  std::vector<BYTE> narrow(900, 0xAB);
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterA(kPrinterA, &printer, nullptr));
  // Here an open printer handle is passed, while the wide call above gives none and relies on the
  // device name.
  ASSERT_EQ(DocumentPropertiesA(nullptr, printer, deviceA, reinterpret_cast<DEVMODEA*>(narrow.data()), nullptr,
                                DM_OUT_BUFFER),
            1);
  ClosePrinter(printer);
  const auto* a = reinterpret_cast<const DEVMODEA*>(narrow.data());
  EXPECT_EQ(a->dmSize, sizeof(DEVMODEA));
  EXPECT_EQ(a->dmDriverExtra, 620);
  EXPECT_STREQ(reinterpret_cast<const char*>(a->dmDeviceName), "Vellum PDF");
  WORD signature = 0;
  // The private part has to start at offset 156, not at the wide structure's 220. It is copied
  // out, so the read needs no alignment.
  std::memcpy(&signature, narrow.data() + sizeof(DEVMODEA), sizeof signature);
  EXPECT_EQ(signature, kXdmSignature) << "the private part follows the 8-bit public part";
  EXPECT_EQ(narrow[776], 0xAB);
}

TEST_F(SpoolerConfigModuleTest, WithoutAModuleTheDriverDescriptionAnswers) {
  // An empty name stands for no module at all, the other for one that cannot be loaded. Both must
  // end in the same answers.
  for (const char16_t* module : {u"", u"nosuch.dll"}) {
    SCOPED_TRACE(std::string(module, module + std::char_traits<char16_t>::length(module)));
    Install(module);
    EXPECT_FALSE(HasPrinterData(u"SPLUserModePrinterDriver"));
    // With no module to ask, the capability query fails with -1, while DocumentProperties still
    // reports a size, that of the public DEVMODEW without private bytes.
    EXPECT_EQ(DeviceCapabilitiesW(kPrinter, nullptr, DC_ENUMRESOLUTIONS, nullptr, nullptr), -1);
    WCHAR device[] = u"Vellum PDF";
    EXPECT_EQ(DocumentPropertiesW(nullptr, nullptr, device, nullptr, nullptr, 0), static_cast<LONG>(sizeof(DEVMODEW)));
    HANDLE printer = nullptr;
    // Deleting needs full access. The printer has to go before the next round, which installs one
    // of the same name, and its handle must still be closed afterwards.
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(kPrinter, &printer, &all));
    ASSERT_TRUE(DeletePrinter(printer));
    ClosePrinter(printer);
  }
}

}  // namespace
}  // namespace vqxtest
