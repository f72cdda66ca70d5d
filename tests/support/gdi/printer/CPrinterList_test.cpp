// The printer list from the registry and from EnumPrinters, its selection
// and callback, the product's own printers, and the driver lists.
#include "support/gdi/printer/CPrinterList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/base/tstring.h"
#include "platform/registry/registry.h"
#include "support/base/ProductInfo.h"
#include "support/gdi/printer/COwnPrinterList.h"
#include "support/system/spooler/CDriverList.h"
#include "tests/fixtures/SpoolerSetup.h"
#include "tests/support/gdi/printer/printer_fixture.h"

namespace vqxtest {
namespace {

// Cuts each character to a char, which is enough for the plain ASCII names used here. A null text
// gives an empty string.
std::string Narrow(LPCTSTR text) {
  std::string out;
  for (; text && *text; ++text) out += static_cast<char>(*text);
  return out;
}

// An entry as text: name|driver|file|port|server.
std::string Describe(const PrinterListEntry* entry) {
  // Only the server tells null apart from empty, shown as "-"; a null in another field would look
  // like an empty one.
  return Narrow(entry->name) + "|" + Narrow(entry->driver) + "|" + Narrow(entry->driverFile) + "|" +
         Narrow(entry->port) + "|" + (entry->server ? Narrow(entry->server) : "-");
}

// Makes the separate readers callable, so that a test can run one source by itself instead of
// whichever one the list would choose.
class ListReaders : public CPrinterList {
 public:
  using CPrinterList::EnumPrintersFallback;
  using CPrinterList::ReadNtPrinters;
  using CPrinterList::ReadWin9xPrinters;
  std::vector<std::string> Entries() const {
    std::vector<std::string> out;
    for (int i = 0; i < GetCount(); ++i) out.push_back(Describe(GetAt(i)));
    return out;
  }
};

class PrinterListTest : public PrinterTest {
 protected:
  void SetUp() override {
    PrinterTest::SetUp();
    TestDriver old;
    // This driver keeps the default name, so that name exists in two versions. The printers using
    // it must still report testlaser, not oldlaser.
    old.version = 2;
    old.driverPath = u"C:\\old\\oldlaser.dll";
    InstallDriver(old);
    TestDriver own;
    own.name = u"Vellumpage PDF";
    // The base name vqxgraf1 is what the own-printer test relies on when the driver's name does
    // not match.
    own.driverPath = u"C:\\Windows\\System32\\spool\\drivers\\w32x86\\3\\vqxgraf1.dll";
    InstallDriver(own);
    TestDriver other;
    other.name = u"Other Inkjet";
    other.driverPath = u"C:\\drivers\\inkjet.dll";
    InstallDriver(other);
    InstallPrinter({u"PDF Writer", u"Vellumpage PDF", u"LPT2:", u"", 0});
    InstallPrinter({u"Inkjet", u"Other Inkjet", u"COM1:", u"", 0});
    InstallConnection(u"SERVER1", u"Plotter", u"Test Laser", u"\\\\SERVER1\\plot", u"plot");
  }

  // Removes the Port value but leaves the printer's key, so the printer is still listed, only
  // incomplete. A failed ASSERT leaves just this helper, and the calling test runs on.
  void RemovePort(const char16_t* printer) {
    HKEY key = nullptr;
    std::u16string path = std::u16string(u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\") + printer;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_ALL_ACCESS, &key));
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteValueW(key, u"Port"));
    RegCloseKey(key);
  }
};

TEST_F(PrinterListTest, RegistryAndEnumPrintersAgree) {
  ListReaders registry, enumeration;
  ASSERT_TRUE(registry.ReadNtPrinters());
  ASSERT_TRUE(enumeration.EnumPrintersFallback());
  // Both in the order of the printers' keys, connections last.
  const std::vector<std::string> expected = {
      "Inkjet|Other Inkjet|inkjet|COM1:|-",
      "Office Laser|Test Laser|testlaser|LPT1:|-",
      "PDF Writer|Vellumpage PDF|vqxgraf1|LPT2:|-",
      "\\\\SERVER1\\Plotter|Test Laser|testlaser|\\\\SERVER1\\plot|SERVER1",
  };
  // Both sources must reduce a driver path to its bare name, C:\drivers\inkjet.dll to inkjet, and
  // a server to its name without backslashes.
  EXPECT_EQ(expected, registry.Entries());
  EXPECT_EQ(expected, enumeration.Entries());
}

TEST_F(PrinterListTest, AMissingPortFallsBackOnEnumPrinters) {
  RemovePort(u"Inkjet");
  ListReaders registry;
  EXPECT_FALSE(registry.ReadNtPrinters());
  CPrinterList list;
  // A new list has all its printers selected, so this also counts the entries. The incomplete
  // printer stays in it with an empty port.
  ASSERT_EQ(4, list.GetSelectedCount());
  EXPECT_EQ("Inkjet|Other Inkjet|inkjet||-", Describe(list.GetAt(0)));
}

TEST_F(PrinterListTest, ALocalPrinterOnAServerPortHasThatServer) {
  InstallPrinter({u"Remote Port", u"Test Laser", u"\\\\SERVER2\\queue", u"", 0});
  ListReaders enumeration;
  ASSERT_TRUE(enumeration.EnumPrintersFallback());
  // Index 3 follows from the key order: Inkjet, Office Laser, PDF Writer, Remote Port, and the
  // connection after them. The server is taken from the port, as the printer itself names none.
  EXPECT_EQ("Remote Port|Test Laser|testlaser|\\\\SERVER2\\queue|SERVER2", enumeration.Entries()[3]);

  UseWindows("win98");
  // Windows 9x keeps its drivers in a layout of its own.
  for (const char16_t* name : {u"Test Laser", u"Vellumpage PDF", u"Other Inkjet"}) {
    TestDriver driver;
    driver.name = name;
    driver.driverPath = u"C:\\Windows\\System\\laser9x.drv";
    InstallDriver(driver);
  }
  ListReaders registry;
  ASSERT_TRUE(registry.ReadWin9xPrinters());
  const std::vector<std::string> entries = registry.Entries();
  EXPECT_NE(entries.end(),
            std::find(entries.begin(), entries.end(), "Remote Port|Test Laser|laser9x|\\\\SERVER2\\queue|SERVER2"));
}

TEST_F(PrinterListTest, SelectionAndTheCallback) {
  CPrinterList list;
  list.SelectNone();
  EXPECT_EQ(0, list.GetSelectedCount());
  // Names compare without regard to case, and each call adds to the selection: two printers by
  // driver, then one by file, make three.
  EXPECT_EQ(2, list.SelectByDriver(TEXT("test laser")));
  EXPECT_EQ(1, list.SelectByDriverFile(TEXT("INKJET")));
  EXPECT_EQ(3, list.GetSelectedCount());
  EXPECT_EQ(-1, list.FindSelected(TEXT("PDF Writer")));
  // The result is a position among the selected printers, not in the whole list: with PDF Writer
  // left out, Inkjet is 0, Office Laser 1 and the connection 2.
  EXPECT_EQ(0, list.FindSelected(TEXT("inkjet")));
  EXPECT_EQ(1, list.FindSelected(TEXT("office laser")));
  LPCTSTR name = nullptr, port = nullptr, server = nullptr;
  ASSERT_TRUE(list.GetSelected(2, &name, &port, &server));
  EXPECT_EQ("SERVER1", Narrow(server));
  EXPECT_FALSE(list.GetSelected(3, &name, &port, &server));
  EXPECT_EQ(nullptr, name);
  // The return value equals the length of the whole list, not the two printers dropped or the one
  // left; the next line checks what remains selected.
  EXPECT_EQ(4, list.DeselectByDriver(TEXT("Test Laser")));
  EXPECT_EQ(1, list.GetSelectedCount());
  EXPECT_EQ(1, list.SelectOnlyDriver(TEXT("Vellumpage PDF"), &name, &port));
  EXPECT_EQ("PDF Writer", Narrow(name));
  EXPECT_EQ("LPT2:", Narrow(port));

  struct Counting : CPrinterList {
    std::vector<int> calls;
    int OnPrinter(int index, LPCTSTR, LPCTSTR, LPCTSTR) override {
      calls.push_back(index);
      // Returning 0 stops the walk, so of four selected printers only the first two are visited,
      // and ForEachSelected passes that 0 on.
      return calls.size() < 2 ? 1 : 0;
    }
  } counting;
  EXPECT_EQ(0, counting.ForEachSelected());
  EXPECT_EQ((std::vector<int>{0, 1}), counting.calls);
  ASSERT_NE(nullptr, counting.GetFirstSelected());
  // GetFirstSelected has already delivered one printer, so the count starts at 1.
  int walked = 1;
  while (counting.GetNextSelected()) ++walked;
  EXPECT_EQ(4, walked);
}

TEST_F(PrinterListTest, TheProductsOwnPrinters) {
  _tcscpy(MutableProductInfo().DriverName, TEXT("No Such Name"));
  COwnPrinterList own;
  // Found by its driver file, whatever its driver is called.
  ASSERT_EQ(1, own.GetSelectedCount());
  LPCTSTR name = nullptr;
  ASSERT_TRUE(own.GetSelected(0, &name, nullptr, nullptr));
  EXPECT_EQ("PDF Writer", Narrow(name));
  _tcscpy(MutableProductInfo().DriverName, TEXT("Other Inkjet"));
  // The changed driver name takes effect with Reset. PDF Writer still matches by its file and
  // Inkjet now matches by its driver name, which makes two.
  own.Reset();
  EXPECT_EQ(2, own.GetSelectedCount());

  EXPECT_TRUE(IsPrinterInstalled(TEXT("pdf writer")));
  EXPECT_TRUE(IsPrinterInstalled(TEXT("\\\\SERVER1\\Plotter")));
  EXPECT_FALSE(IsPrinterInstalled(TEXT("Nowhere")));
}

TEST_F(PrinterListTest, DriverLists) {
  CNtDriverList drivers;
  EXPECT_EQ(4, drivers.GetCount());
  // Version 0 accepts a driver of any version, while other numbers must match exactly: the
  // product's driver is found as 3 but not as 2.
  EXPECT_TRUE(drivers.HasDriver(0, TEXT("test laser")));
  EXPECT_TRUE(drivers.HasDriver(2, TEXT("Test Laser")));
  EXPECT_TRUE(drivers.HasDriver(3, TEXT("Vellumpage PDF")));
  EXPECT_FALSE(drivers.HasDriver(2, TEXT("Vellumpage PDF")));
  int walked = 0;
  for (const DRIVER_INFO_3* driver = drivers.GetFirst(); driver; driver = drivers.GetNext()) ++walked;
  EXPECT_EQ(4, walked);
  CWin9xDriverList none;
  // The drivers were installed in the NT layout, so the Windows 9x list finds none, and GetFirst
  // on an empty list gives null.
  EXPECT_EQ(0, none.GetCount());
  EXPECT_EQ(nullptr, none.GetFirst());

  // The version is looked up under the product's driver name, so the name must be set before the
  // call.
  _tcscpy(MutableProductInfo().DriverName, TEXT("Vellumpage PDF"));
  EXPECT_EQ(0, _tcscmp(GetInstalledDriverVersionText(), TEXT("3")));
}

}  // namespace
}  // namespace vqxtest
