// CPrinter: opening, geometry, DEVMODE setters and ResetDC, bins, the
// spooler records and the stored DEVMODEs.
#include "support/gdi/printer/CPrinter.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/base/error.h"
#include "platform/base/tstring.h"
#include "platform/ddi/printer_dc.h"
#include "platform/gdi/dc.h"
#include "platform/spooler/spooler_model.h"
#include "platform/user/messagebox.h"
#include "support/system/HeapMemory.h"
#include "tests/fixtures/SpoolerSetup.h"
#include "tests/support/gdi/printer/printer_fixture.h"

namespace vqxtest {
namespace {

using Spy = platform::SpoolerCall;

// Opening a missing printer raises no error: IsValid turns false and the getters stay callable
// with fixed answers. Copies and duplex fall back to 1, setters and counts to 0, and the output
// structures are zeroed.
TEST_F(PrinterTest, UnknownPrinterGivesNeutralAnswers) {
  CPrinter printer(TEXT("Nowhere"), kPrinterAccessAll, nullptr, nullptr);
  EXPECT_FALSE(printer.IsValid());
  EXPECT_EQ(nullptr, printer.GetHdc());
  EXPECT_EQ(nullptr, printer.GetDevMode());
  EXPECT_EQ(1, printer.GetCopies());
  EXPECT_EQ(1, printer.GetDuplex());
  // The 7s here and the 1s in the rectangle below are seeds: the zeros expected afterwards prove
  // that the getters write their output even without a printer.
  SIZE size{7, 7};
  printer.GetPhysicalSize(&size);
  EXPECT_EQ(0, size.cx);
  RECT rect{1, 1, 1, 1};
  printer.GetCenteredPrintableRect(&rect);
  EXPECT_EQ(0, rect.right);
  SIZE dots, micrometres;
  EXPECT_EQ(0, printer.GetPaperInfo(&dots, &micrometres));
  EXPECT_EQ(0, printer.SetCopies(2));
  EXPECT_EQ(0, printer.GetBinCount());
}

// The expected numbers follow from Letter paper at 600 dpi: 8.5 in x 600 = 5100 dots across and 11
// in x 600 = 6600 down.
TEST_F(PrinterTest, GeometryFromThePrinterDc) {
  CPrinter printer(TEXT("Office Laser"), kPrinterAccessAll, nullptr, nullptr);
  ASSERT_TRUE(printer.IsValid());
  SIZE resolution, physical, printable, dots, micrometres;
  POINT offset;
  printer.GetResolution(&resolution);
  printer.GetPhysicalSize(&physical);
  printer.GetPhysicalOffset(&offset);
  printer.GetPrintableSize(&printable);
  EXPECT_EQ(600, resolution.cx);
  EXPECT_EQ(5100, physical.cx);
  EXPECT_EQ(150, offset.x);  // left 0.25 in
  EXPECT_EQ(300, offset.y);  // top 0.5 in
  // The 60 is the right margin of 0.1 in, so 5100 - 150 - 60 = 4890 dots remain.
  EXPECT_EQ(5100 - 150 - 60, printable.cx);
  EXPECT_EQ(DMPAPER_LETTER, printer.GetPaperInfo(&dots, &micrometres));
  // Micrometres are inches x 25400: 8.5 in gives 215900 and 11 in gives 279400.
  EXPECT_EQ(215900, micrometres.cx);
  EXPECT_EQ(279400, micrometres.cy);

  RECT paper, centred;
  // The paper rectangle is in DC coordinates, whose origin is the corner of the printable area.
  // The paper's own corner therefore lies at minus the physical offset, and its right edge at 4950
  // instead of 5100.
  printer.GetPaperRect(&paper);
  EXPECT_EQ(-150, paper.left);
  EXPECT_EQ(-300, paper.top);
  EXPECT_EQ(5100 - 150, paper.right);
  // The larger margin of each axis on both sides: left 150 against right
  // 60, top 300 against bottom 120.
  printer.GetCenteredPrintableRect(&centred);
  // Left and top stay 0 because the DC origin already lies 150 and 300 dots inside the paper,
  // which are the larger margins here.
  EXPECT_EQ(0, centred.left);
  EXPECT_EQ(0, centred.top);
  // The right edge is the last dot inside: the paper ends at 4950, less the 150 margin is 4800,
  // less 1 is 4799. The bottom is 5999 in the same way.
  EXPECT_EQ(5100 - 150 - 1 - 150, centred.right);
  EXPECT_EQ(6600 - 300 - 1 - 300, centred.bottom);

  // Reserved space comes off the printable size on top of the hardware margins: 4890 - 100 = 4790
  // across and 6180 - 200 = 5980 down.
  printer.SetReserved(100, 200);
  printer.GetPrintableSize(&printable);
  EXPECT_EQ(5100 - 150 - 60 - 100, printable.cx);
  EXPECT_EQ(6600 - 300 - 120 - 200, printable.cy);
}

TEST_F(PrinterTest, InputDevModeAndSetters) {
  CPrinter first(TEXT("Office Laser"), kPrinterAccessDefault, nullptr, nullptr);
  ASSERT_TRUE(first.IsValid());
  // The copy has to span dmSize plus dmDriverExtra, since the driver's private bytes follow the
  // public structure. Copying only sizeof(DEVMODE) would cut them off while dmDriverExtra still
  // announced them.
  std::vector<BYTE> input(reinterpret_cast<const BYTE*>(first.GetDevMode()),
                          reinterpret_cast<const BYTE*>(first.GetDevMode()) + first.GetDevMode()->dmSize +
                              first.GetDevMode()->dmDriverExtra);
  // This points into the vector, so the edit leaves the DEVMODE held by the first printer alone,
  // and the vector must outlive the constructor call that reads it.
  auto* devMode = reinterpret_cast<DEVMODE*>(input.data());
  devMode->dmOrientation = DMORIENT_LANDSCAPE;
  CPrinter printer(TEXT("Office Laser"), kPrinterAccessDefault, devMode, nullptr);
  SIZE physical;
  printer.GetPhysicalSize(&physical);
  // Landscape swaps the axes: the 11 in side is now the width, 11 x 600 = 6600.
  EXPECT_EQ(6600, physical.cx);

  EXPECT_EQ(99, printer.GetMaxCopies());
  // One above the maximum of 99 is refused, not clamped: the setter returns 0 and the count stays
  // at 1.
  EXPECT_EQ(0, printer.SetCopies(100));
  EXPECT_EQ(1, printer.GetCopies());
  EXPECT_EQ(1, printer.SetCopies(3));
  EXPECT_EQ(3, printer.GetCopies());

  EXPECT_EQ(1, printer.SetPaperSize(DMPAPER_A4));
  printer.GetPhysicalSize(&physical);
  // The long side of A4 is 297 mm: 297 / 25.4 x 600 = 7015.7, rounded to 7016. After the switch to
  // portrait the 210 mm side gives 4960.6, so 4961.
  EXPECT_EQ(7016, physical.cx);  // A4 landscape at 600 dpi
  // Choosing a paper by id must drop the form name bit, or the name of the former paper could
  // contradict the new id.
  EXPECT_EQ(0u, printer.GetDevMode()->dmFields & DM_FORMNAME);
  EXPECT_EQ(1, printer.SetPortrait(true));
  printer.GetPhysicalSize(&physical);
  EXPECT_EQ(4961, physical.cx);
  EXPECT_TRUE(printer.SupportsDuplex());
  EXPECT_EQ(1, printer.SetDuplex(2));
  EXPECT_EQ(2, printer.GetDuplex());
  EXPECT_TRUE(printer.SupportsCollate());
  EXPECT_TRUE(printer.SupportsPostScriptPassthrough());
  EXPECT_FALSE(printer.SupportsClipToPath());
  EXPECT_GT(printer.GetLineHeight(), 0);
}

TEST_F(PrinterTest, SettersApplyThroughResetDcOnlyWhenSomethingChanges) {
  CPrinter printer(TEXT("Office Laser"), kPrinterAccessDefault, nullptr, nullptr);
  ASSERT_TRUE(printer.IsValid());
  // Only differences from this count are compared, so calls made while the printer was being
  // opened do not matter.
  int resets = platform::SpoolerCallCount(Spy::ResetDc);
  EXPECT_EQ(1, printer.SetDefaultSource(7));
  EXPECT_EQ(resets + 1, platform::SpoolerCallCount(Spy::ResetDc));
  // Setting the value already in force reports success without another ResetDC. The same holds for
  // the TrueType option of 0 on the next line.
  EXPECT_EQ(1, printer.SetDefaultSource(7));
  EXPECT_EQ(1, printer.SetTrueTypeOption(0));
  EXPECT_EQ(resets + 1, platform::SpoolerCallCount(Spy::ResetDc));
}

TEST_F(PrinterTest, RefusedResetDcMakesAnOwnedDcAnew) {
  CPrinter printer(TEXT("Office Laser"), kPrinterAccessDefault, nullptr, nullptr);
  int created = platform::SpoolerCallCount(Spy::CreateDc);
  // The next ResetDC fails once. The printer made its own DC, so the setter may replace it with a
  // new one and still return 1; the extra CreateDc call and the landscape width of 6600 show that
  // it did.
  platform::InjectResetDcFailures(1);
  EXPECT_EQ(1, printer.SetOrientation(DMORIENT_LANDSCAPE));
  EXPECT_EQ(created + 1, platform::SpoolerCallCount(Spy::CreateDc));
  SIZE physical;
  printer.GetPhysicalSize(&physical);
  EXPECT_EQ(6600, physical.cx);

  // A DC the caller gave stays his: the setter fails instead.
  HDC given = CreateDC(TEXT("WINSPOOL"), TEXT("Office Laser"), nullptr, nullptr);
  CPrinter adopted(TEXT("Office Laser"), kPrinterAccessDefault, nullptr, given);
  platform::InjectResetDcFailures(1);
  EXPECT_EQ(0, adopted.SetColor(DMCOLOR_MONOCHROME));
  EXPECT_EQ(given, adopted.GetHdc());
  // The caller can still delete the handle, which shows that the failed setter did not free it.
  EXPECT_TRUE(DeleteDC(given));
}

// The printer is deleted through a second handle while the CPrinter is open. The refused ResetDC
// then forces a new DC, which cannot be made, so the setter returns 0 and the object is left
// without a DC.
TEST_F(PrinterTest, PrinterGoneBeforeTheDcIsMadeAnew) {
  CPrinter printer(TEXT("Office Laser"), kPrinterAccessDefault, nullptr, nullptr);
  HANDLE handle = nullptr;
  PRINTER_DEFAULTS all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinter(TEXT("Office Laser"), &handle, &all));
  ASSERT_TRUE(DeletePrinter(handle));
  ClosePrinter(handle);
  platform::InjectResetDcFailures(1);
  EXPECT_EQ(0, printer.SetPaperSize(DMPAPER_A4));
  EXPECT_EQ(nullptr, printer.GetHdc());
  // The DEVMODE is still there, the resolution is not: no -1 micrometres.
  SIZE dots, micrometres;
  // The paper id has already changed to A4 although the setter failed, so a 0 from a setter does
  // not mean that the DEVMODE is as before.
  EXPECT_EQ(DMPAPER_A4, printer.GetPaperInfo(&dots, &micrometres));
  EXPECT_EQ(0, micrometres.cx);
  EXPECT_EQ(0, micrometres.cy);
}

TEST_F(PrinterTest, BinsWithoutLeadingBlanksAndAtMost24Characters) {
  CPrinter printer(TEXT("Office Laser"), kPrinterAccessDefault, nullptr, nullptr);
  ASSERT_EQ(3, printer.GetBinCount());
  WORD id = 0;
  // One character more than kBinNameLength leaves room for the terminator after a name of full
  // length.
  TCHAR name[kBinNameLength + 1];
  EXPECT_EQ(1, printer.GetBin(1, &id, name));
  EXPECT_EQ(7, id);
  EXPECT_EQ(0, _tcscmp(name, TEXT("Automatically select")));
  EXPECT_EQ(1, printer.GetBin(2, &id, name));
  // A to X are 24 letters: a name that fills the limit still arrives terminated.
  EXPECT_EQ(0, _tcscmp(name, TEXT("ABCDEFGHIJKLMNOPQRSTUVWX")));
  // Indexes run from 0 to 2 for three bins, so the count itself and -1 are both refused.
  EXPECT_EQ(0, printer.GetBin(3, &id, name));
  EXPECT_EQ(0, printer.GetBin(-1, &id, name));
}

TEST_F(PrinterTest, PrinterInfoGivesUpOnGrowthSilentlyAndReportsOtherErrors) {
  UseTestStrings();
  HANDLE handle = OpenTestPrinter();
  LPBYTE block = nullptr;
  // The first argument is how many times the record outgrows the buffer, the second an error code
  // to fail with. Using up all attempts makes GetPrinterInfo return false with a null block and no
  // message box.
  platform::InjectGetPrinterFault(kPrinterInfoAttempts, 0);
  platform::ClearMessageBoxLog();
  EXPECT_FALSE(CPrinter::GetPrinterInfo(handle, 2, &block, false));
  EXPECT_EQ(nullptr, block);
  EXPECT_TRUE(platform::MessageBoxLog().empty());

  // With one growth fewer the last attempt succeeds, and the caller then owns the block and frees
  // it with FreeMem.
  platform::InjectGetPrinterFault(kPrinterInfoAttempts - 1, 0);
  ASSERT_TRUE(CPrinter::GetPrinterInfo(handle, 2, &block, false));
  FreeMem(block);

  platform::InjectGetPrinterFault(0, ERROR_NOT_ENOUGH_MEMORY);
  // The last argument suppresses the message box. The same error is injected again below, with the
  // flag false, and then one box naming GetPrinter appears.
  EXPECT_FALSE(CPrinter::GetPrinterInfo(handle, 2, &block, true));
  EXPECT_TRUE(platform::MessageBoxLog().empty());
  platform::InjectGetPrinterFault(0, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_FALSE(CPrinter::GetPrinterInfo(handle, 2, &block, false));
  ASSERT_EQ(1u, platform::MessageBoxLog().size());
  EXPECT_NE(std::string::npos, platform::MessageBoxLog()[0].text.find("GetPrinter"));
  EXPECT_FALSE(CPrinter::GetPrinterInfo(nullptr, 2, &block, false));
  ClosePrinter(handle);
}

TEST_F(PrinterTest, StoredDevModesAndTheirWrites) {
  HANDLE handle = OpenTestPrinter();
  DEVMODE* global = nullptr;
  ASSERT_TRUE(CPrinter::GetGlobalDevMode(handle, &global, true));
  ASSERT_NE(nullptr, global);
  int writes = platform::SpoolerCallCount(Spy::SetPrinter);
  // Writing back a DEVMODE equal to the stored one returns true without calling SetPrinter, so
  // true means that the stored state matches, not that a write took place.
  EXPECT_TRUE(CPrinter::SetGlobalDevMode(handle, global, true));
  EXPECT_TRUE(CPrinter::SetDfltDevMode(handle, global, true));
  EXPECT_EQ(writes, platform::SpoolerCallCount(Spy::SetPrinter));
  // One changed field is enough to make the next store a real write, and the value read back from
  // the user's place confirms it.
  global->dmCopies = 4;
  EXPECT_TRUE(CPrinter::SetUserDevMode(handle, global, false));
  EXPECT_EQ(writes + 1, platform::SpoolerCallCount(Spy::SetPrinter));
  DEVMODE* user = nullptr;
  ASSERT_TRUE(CPrinter::GetUserDevMode(handle, &user, true));
  EXPECT_EQ(4, user->dmCopies);
  FreeMem(user);
  FreeMem(global);
  ClosePrinter(handle);
}

TEST_F(PrinterTest, DefaultDevModeOfARecordWithoutOne) {
  BreakStoredDevMode();
  HANDLE handle = OpenTestPrinter();
  // An invalid marker, not to be dereferenced: it proves that the function itself stores null. A
  // record without a DEVMODE counts as success, so callers must check the pointer as well as the
  // result.
  DEVMODE* devMode = reinterpret_cast<DEVMODE*>(1);
  EXPECT_TRUE(CPrinter::GetDfltDevMode(handle, &devMode, false));
  EXPECT_EQ(nullptr, devMode);
  ClosePrinter(handle);
}

TEST_F(PrinterTest, NoGlobalDevModesBeforeWindows2000) {
  UseProfile(ProfileNamed("nt4"));
  HANDLE handle = OpenTestPrinter();
  // The unchanged read count shows that the global and user calls are refused by Windows version
  // before the spooler is asked. The printer's default DEVMODE remains available there.
  int reads = platform::SpoolerCallCount(Spy::GetPrinter);
  DEVMODE* devMode = nullptr;
  EXPECT_FALSE(CPrinter::GetGlobalDevMode(handle, &devMode, false));
  EXPECT_FALSE(CPrinter::GetUserDevMode(handle, &devMode, false));
  EXPECT_EQ(reads, platform::SpoolerCallCount(Spy::GetPrinter));
  EXPECT_TRUE(CPrinter::GetDfltDevMode(handle, &devMode, false));
  EXPECT_NE(nullptr, devMode);
  FreeMem(devMode);
  ClosePrinter(handle);
}

}  // namespace
}  // namespace vqxtest
