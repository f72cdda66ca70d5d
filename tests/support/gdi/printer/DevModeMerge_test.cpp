// The DEVMODE merge: private layouts, public fields and custom papers, the
// registry values of a printer, the order of the sources, and NT's own
// DEVMODE places.
#include "support/system/paper/DevModeMerge.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/base/tstring.h"
#include "platform/kernel/module.h"
#include "platform/registry/registry.h"
#include "platform/spooler/winspool.h"
#include "platform/user/messagebox.h"
#include "support/base/ProductInfo.h"
#include "support/gdi/printer/CPrinter.h"
#include "support/gdi/printer/DevModeValues.h"
#include "support/system/paper/CCustomPaperForms.h"
#include "support/system/settings/SettingsStore.h"
#include "tests/support/devmode_fixture.h"
#include "tests/support/gdi/printer/printer_fixture.h"

namespace vqxtest {
namespace {

using P = PublicOffsets;
constexpr size_t kCS = sizeof(TCHAR);  // the character size of layouts 0-2 in this build

// Where a layout keeps its fields: `cs` is the size of its characters.
struct Layout {
  const char* what;
  WORD version;
  // The size in bytes of the private part, which is handed to DevModeBytes.
  int size;
  size_t cs;
  // Byte offsets within the private part. A 0 means that the layout lacks the field, and the test
  // below relies on this both when writing the source and when choosing what to expect.
  size_t mask, resolution, showDlg, compression, defaultFont, autoEm, printerEm, resDownSamp;
};

// Layouts 0 to 2 shift with the character size. In version 1 the mask lies at 4 + 32 = 36 with
// one-byte characters and at 4 + 64 = 68 with two-byte ones, the same places as in the two layouts
// of version 3. Those two share a version number, so the version alone does not tell them apart.
const Layout kLayouts[] = {
    {"version 0", 0, kCS == 1 ? 94 : 158, kCS, 2 + 32 * kCS, 6 + 32 * kCS, 16 + 32 * kCS, 0, 28 + 32 * kCS, 0, 0, 0},
    {"version 1", 1, kCS == 1 ? 90 : 154, kCS, 4 + 32 * kCS, 8 + 32 * kCS, 18 + 32 * kCS, 22 + 32 * kCS, 24 + 32 * kCS,
     0, 0, 0},
    {"version 2", 2, kCS == 1 ? 354 : 678, kCS, 4 + 32 * kCS, 8 + 32 * kCS, 18 + 32 * kCS, 22 + 32 * kCS, 24 + 32 * kCS,
     26 + 64 * kCS, 30 + 64 * kCS, 0},
    {"version 3 of 356 bytes", 3, 356, 1, 36, 40, 50, 54, 56, 90, 94, 354},
    {"version 3 of 680 bytes", 3, 680, 2, 68, 72, 82, 86, 88, 154, 158, 678},
    {"version 4", 4, 356, 1, 36, 40, 50, 54, 56, 90, 94, 354},
    {"version 5", 5, 620, 1, 36, 40, 50, 54, 56, 90, 94, 354},
};

// Starts from the usual defaults but clears both field masks and the application name, so whatever
// bit or name is present after a merge was put there by the merge. The values themselves keep
// their defaults.
XDM DefaultXdm() {
  XDM xdm;
  InitDefaultDevMode(TEXT("Office Laser"), xdm);
  xdm.dm.dmFields = 0;
  xdm.priv.XdmPrivateMask = 0;
  std::memset(xdm.priv.XdmAppName, 0, sizeof xdm.priv.XdmAppName);
  return xdm;
}

// Only a view of the bytes: the pointer is good for as long as the DevModeBytes object lives.
const DEVMODE* AsDevMode(const DevModeBytes& bytes) { return reinterpret_cast<const DEVMODE*>(bytes.Data()); }

TEST_F(PrinterTest, EveryPrivateLayoutMergesItsOwnFields) {
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(layout.what);
    DevModeBytes source(layout.size);
    source.Header(kXdmSignature, layout.version);
    // The mask claims all of these fields for each layout, including ones the layout has no room
    // for. The merge must accept a bit only where the layout really holds the field.
    DWORD mask = XDMF_RESOLUTION | XDMF_SHOWDLG | XDMF_DEFAULTFONT | XDMF_COMPRESSION | XDMF_AUTOEM | XDMF_RESDOWNSAMP |
                 XDMF_JPEGQUALITY;
    source.PrivateDword(layout.mask, mask).PrivateWord(layout.resolution, 1200).PrivateWord(layout.showDlg, 0);
    // Without this guard an offset of 0 would write over the start of the private part. The same
    // applies to the fields guarded below.
    if (layout.compression) source.PrivateWord(layout.compression, 0x11);
    if (layout.autoEm) {
      source.PrivateWord(layout.autoEm, 1);
      source.PrivateText(layout.printerEm, "Far Printer", layout.cs == 2);
    }
    if (layout.resDownSamp) source.PrivateWord(layout.resDownSamp, 99);
    // The application name sits at offset 4 from version 1 on; version 0 has none, so the name is
    // expected to stay empty there.
    if (layout.version >= 1) source.PrivateText(4, "client", layout.cs == 2);

    XDM xdm = DefaultXdm();
    // Font and quality get values that differ from what a merge would bring, so a field that was
    // left alone can be told from one that was taken.
    strcpy(xdm.priv.DefaultFont, "Kept Font");
    xdm.priv.JpegQuality = 10;
    MergeDevMode(AsDevMode(source), xdm);
    const DWORD got = xdm.priv.XdmPrivateMask;
    EXPECT_EQ(1200, xdm.priv.Resolution);
    EXPECT_EQ(1, xdm.priv.ShowDlg);  // 0 becomes 1
    EXPECT_TRUE(got & XDMF_SHOWDLG);
    // An empty default font is not taken, even with its bit.
    EXPECT_STREQ("Kept Font", xdm.priv.DefaultFont);
    EXPECT_FALSE(got & XDMF_DEFAULTFONT);
    // From here on the expected bit depends on the layout: a bit announced by the source but
    // without a place in its layout must not reach the result.
    EXPECT_EQ(layout.compression != 0, (got & XDMF_COMPRESSION) != 0);
    EXPECT_EQ(layout.autoEm != 0, (got & XDMF_AUTOEM) != 0);
    EXPECT_STREQ(layout.autoEm ? "Far Printer" : "", xdm.priv.PrinterEm);
    EXPECT_EQ(layout.resDownSamp != 0, (got & XDMF_RESDOWNSAMP) != 0);
    EXPECT_EQ(layout.version == 5, (got & XDMF_JPEGQUALITY) != 0);
    // Only version 5 carries a quality, and its stored 0 is replaced by 75. In the other layouts
    // the bit is ignored and the earlier 10 survives.
    EXPECT_EQ(layout.version == 5 ? 75 : 10, xdm.priv.JpegQuality);  // 0 becomes 75
    EXPECT_STREQ(layout.version >= 1 ? "client" : "", xdm.priv.XdmAppName);
  }
}

TEST_F(PrinterTest, ClientProcessNamesAndUnknownLayoutsAreNotTaken) {
  DevModeBytes source(620);
  // A name such as "explorer" is rejected as application name, yet the rest of the same private
  // part still counts: the resolution of 150 is taken.
  source.Header(kXdmSignature, 5).PrivateText(4, "explorer", false).PrivateDword(36, XDMF_RESOLUTION);
  source.PrivateWord(40, 150);
  XDM xdm = DefaultXdm();
  MergeDevMode(AsDevMode(source), xdm);
  EXPECT_STREQ("", xdm.priv.XdmAppName);
  EXPECT_EQ(150, xdm.priv.Resolution);

  DevModeBytes foreign(620);
  // Same layout and values as above, but with another signature. The private part is then ignored
  // as a whole, so the resolution stays 300 and the mask stays empty.
  foreign.Header(0x1234, 5).PrivateDword(36, XDMF_RESOLUTION).PrivateWord(40, 150);
  XDM untouched = DefaultXdm();
  untouched.priv.Resolution = 300;
  MergeDevMode(AsDevMode(foreign), untouched);
  EXPECT_EQ(300, untouched.priv.Resolution);
  EXPECT_EQ(0u, untouched.priv.XdmPrivateMask);

  // Here the public part declares a dmSize of 100. Its fields are not used either, so not even the
  // copies bit with its value of 9 gets through. The target can be reused because the merge before
  // left its masks at 0.
  DevModeBytes broken(0);
  broken.PublicWord(P::kSize, 100).PublicDword(P::kFields, DM_COPIES).PublicWord(P::kCopies, 9);
  MergeDevMode(AsDevMode(broken), untouched);
  EXPECT_EQ(0u, untouched.dm.dmFields);
}

TEST_F(PrinterTest, PublicFieldsAndStandardPapers) {
  DevModeBytes source(0);
  // There is no private part here, so only public fields can change. Five bits are announced, and
  // the result shows that they are treated differently.
  source.PublicDword(P::kFields, DM_PAPERSIZE | DM_ORIENTATION | DM_COPIES | DM_SCALE | DM_COLLATE)
      .PublicWord(P::kPaperSize, DMPAPER_A4)
      .PublicWord(P::kOrientation, 3)
      .PublicWord(P::kCopies, 4)
      .PublicWord(P::kScale, 50)
      .PublicWord(P::kCollate, 1);
  XDM xdm = DefaultXdm();
  xdm.dm.dmOrientation = DMORIENT_PORTRAIT;
  // A snapshot to compare byte for byte at the end: a source without a private part must not
  // disturb the private values already collected.
  XdmPrivate before = xdm.priv;
  MergeDevMode(AsDevMode(source), xdm);
  EXPECT_EQ(DMPAPER_A4, xdm.dm.dmPaperSize);
  // The source gave only the id. The merge supplies the form name of a standard paper itself and
  // sets DM_FORMNAME to match.
  EXPECT_EQ(0, _tcscmp(reinterpret_cast<LPCTSTR>(xdm.dm.dmFormName), TEXT("A4")));
  // Orientation is missing because its value was invalid, and the scale and collate bits are not
  // passed on.
  EXPECT_EQ(static_cast<DWORD>(DM_PAPERSIZE | DM_FORMNAME | DM_COPIES), xdm.dm.dmFields);
  EXPECT_EQ(DMORIENT_PORTRAIT, xdm.dm.dmOrientation);  // 3 is no orientation
  EXPECT_EQ(4, xdm.dm.dmCopies);
  EXPECT_EQ(50, xdm.dm.dmScale);  // taken without its bit
  EXPECT_EQ(0, std::memcmp(&before, &xdm.priv, sizeof before));
}

// Custom papers are stored in micrometres and merged in dots. At 300 dpi the 100 mm card is 100 /
// 25.4 x 300 = 1181 dots wide and the 200 mm banner 2362.
TEST_F(PrinterTest, CustomPapersByNameBeforeId) {
  PaperForm first{}, second{};
  _tcscpy(first.name, TEXT("Card"));
  first.width = 100000;  // 100 mm
  first.height = 150000;
  first.units = kPaperUnitsMillimetres;
  _tcscpy(second.name, TEXT("Banner"));
  second.width = 200000;
  second.height = 900000;
  second.units = kPaperUnitsMillimetres;
  ASSERT_TRUE(CustomPaperForms.Save(first));
  ASSERT_TRUE(CustomPaperForms.Save(second));
  // The count is asserted first because the lookups below dereference the result of FindByName
  // directly.
  ASSERT_EQ(2, CustomPaperForms.Load());
  // The ids are looked up after loading instead of being written down as numbers, so the cases do
  // not depend on how the store hands them out.
  const int cardId = CustomPaperForms.FindByName(TEXT("Card"))->id;
  const int bannerId = CustomPaperForms.FindByName(TEXT("Banner"))->id;

  struct Case {
    const char* what;
    int id;
    const char* name;  // null: no DM_FORMNAME
    bool lengths;
    // An id of 0 means that the paper was not taken. An unknown paper with its own sizes keeps its
    // id and its width of 777; without sizes nothing remains to describe it.
    int expectId, expectWidth;
  } cases[] = {
      {"found by id", cardId, nullptr, false, cardId, 1181},
      {"the name wins over a shifted id", cardId, "Banner", false, bannerId, 2362},
      {"unknown id, no sizes", 400, nullptr, false, 0, 0},
      {"unknown name with sizes", 400, "Gone", true, 400, 777},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DevModeBytes source(0);
    DWORD fields = DM_PAPERSIZE | (c.name ? DM_FORMNAME : 0) | (c.lengths ? DM_PAPERWIDTH | DM_PAPERLENGTH : 0);
    source.PublicDword(P::kFields, fields).PublicWord(P::kPaperSize, static_cast<WORD>(c.id));
    // The sizes are written in each case, but their bits are set only when the case asks for them.
    // The third case therefore proves that the bits decide, not the values lying in the structure.
    source.PublicWord(P::kPaperWidth, 777).PublicWord(P::kPaperLength, 888);
    if (c.name) source.PublicText(P::kFormName, c.name);
    XDM xdm = DefaultXdm();
    // Clearing the default paper makes a refused one show up as 0 instead of as the former
    // default.
    xdm.dm.dmPaperSize = 0;
    xdm.priv.Resolution = 300;
    MergePublicDevMode(AsDevMode(source), xdm, 300);
    EXPECT_EQ(c.expectId, xdm.dm.dmPaperSize);
    EXPECT_EQ(c.expectWidth, xdm.dm.dmPaperWidth);
  }
}

// --- Registry values ----------------------------------------------------------

HKEY CreateValuesKey(bool fixed) {
  TCHAR path[MAX_PATH + 32];
  // EXPECT rather than ASSERT, as a fatal assertion returns without a value and cannot be used in
  // a function that returns one.
  EXPECT_NE(0, GetPrinterKeyPath(TEXT("Office Laser"), path));
  if (!fixed) _tcscat(path, TEXT("\\PrinterDriverData"));
  HKEY key = nullptr;
  EXPECT_EQ(ERROR_SUCCESS,
            RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  return key;
}

// Saves a set of values, looks at two of them directly in the registry and reads all back. The raw
// look is needed because the reader alone could hide how a value was stored.
TEST_F(PrinterTest, ValuesRoundTripPerField) {
  XDM written = DefaultXdm();
  written.dm.dmFields = DM_PAPERSIZE | DM_FORMNAME | DM_PAPERWIDTH | DM_ORIENTATION | DM_BITSPERPEL;
  written.dm.dmPaperSize = 300;
  _tcscpy(reinterpret_cast<LPTSTR>(written.dm.dmFormName), TEXT("Card"));
  written.dm.dmPaperWidth = 1181;
  written.dm.dmOrientation = 2;
  // Wider than 16 bits on purpose: reading it back whole shows that this field is not cut to a
  // WORD as the paper size is.
  written.dm.dmBitsPerPel = 0x12345;
  // The printer name set below has no bit in this mask, and neither has it after reading, yet its
  // text must survive the round trip.
  written.priv.XdmPrivateMask =
      XDMF_RESOLUTION | XDMF_MARGINLEFT | XDMF_MARGINBOTTOM | XDMF_DEFAULTFONT | XDMF_JPEGQUALITY | XDMF_EXEC;
  written.priv.Resolution = 600;
  written.priv.MarginLeft = -125;
  written.priv.MarginBottom = 500;
  strcpy(written.priv.DefaultFont, "Courier New");
  written.priv.JpegQuality = 0;
  strcpy(written.priv.PrinterEm, "Far Printer");
  strcpy(written.priv.Exec, "C:\\Tools\\after.exe");
  // A paper height left from before is deleted: its bit is clear.
  HKEY key = CreateValuesKey(false);
  DWORD stale = 999;
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueEx(key, TEXT("PaperHeight"), 0, REG_DWORD, reinterpret_cast<BYTE*>(&stale), 4));
  SaveDevModeValues(TEXT("Office Laser"), written);
  DWORD margin = 0, size = 4;
  ASSERT_EQ(ERROR_SUCCESS,
            RegQueryValueEx(key, TEXT("MarginLeft"), nullptr, nullptr, reinterpret_cast<BYTE*>(&margin), &size));
  // -125 is FF83 in 16 bits and must fill the upper half with ones. Stored as 0x0000FF83 it would
  // read as 65411 to anyone taking the whole DWORD.
  EXPECT_EQ(0xFFFFFF83u, margin);  // sign-extended
  EXPECT_NE(ERROR_SUCCESS, RegQueryValueEx(key, TEXT("PaperHeight"), nullptr, nullptr, nullptr, nullptr));
  RegCloseKey(key);

  XDM read;
  ReadDevModeValues(HKEY_CURRENT_USER, TEXT("Office Laser"), kDevModeValuesOnlyFound, read);
  // The last two bits were not in what was saved. They come from the private resolution of 600,
  // which the reader also places in dmPrintQuality and dmYResolution.
  EXPECT_EQ(static_cast<DWORD>(DM_PAPERSIZE | DM_FORMNAME | DM_PAPERWIDTH | DM_ORIENTATION | DM_BITSPERPEL |
                               DM_YRESOLUTION | DM_PRINTQUALITY),
            read.dm.dmFields);
  EXPECT_EQ(300, read.dm.dmPaperSize);
  EXPECT_EQ(0, _tcscmp(reinterpret_cast<LPCTSTR>(read.dm.dmFormName), TEXT("Card")));
  EXPECT_EQ(1181, read.dm.dmPaperWidth);
  EXPECT_EQ(0x12345u, read.dm.dmBitsPerPel);
  EXPECT_EQ(600, read.dm.dmPrintQuality);
  EXPECT_EQ(600, read.dm.dmYResolution);
  // The private mask returns unchanged, although the JPEG quality that was saved as 0 is read back
  // as 75.
  EXPECT_EQ(written.priv.XdmPrivateMask, read.priv.XdmPrivateMask);
  EXPECT_EQ(-125, read.priv.MarginLeft);
  EXPECT_EQ(500, read.priv.MarginBottom);
  EXPECT_STREQ("Courier New", read.priv.DefaultFont);
  EXPECT_EQ(75, read.priv.JpegQuality);
  EXPECT_STREQ("Far Printer", read.priv.PrinterEm);
  EXPECT_STREQ("C:\\Tools\\after.exe", read.priv.Exec);
}

TEST_F(PrinterTest, ValuesAsOutsideInput) {
  XDM read;
  // A printer without stored values gives two empty masks, so the caller can tell that nothing was
  // found.
  ReadDevModeValues(HKEY_CURRENT_USER, TEXT("Office Laser"), kDevModeValuesOnlyFound, read);
  EXPECT_EQ(0u, read.dm.dmFields);
  EXPECT_EQ(0u, read.priv.XdmPrivateMask);

  HKEY key = CreateValuesKey(false);
  // Exactly as long as the field leaves no room for the terminator: not
  // read. One shorter: read.
  std::basic_string<TCHAR> full(32, 'F'), fits(31, 'F');
  ASSERT_EQ(ERROR_SUCCESS,
            RegSetValueEx(key, TEXT("DefaultFont"), 0, REG_SZ, reinterpret_cast<const BYTE*>(full.c_str()),
                          static_cast<DWORD>(full.size() * sizeof(TCHAR))));
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueEx(key, TEXT("Exec"), 0, REG_SZ, reinterpret_cast<const BYTE*>(fits.c_str()),
                                         static_cast<DWORD>((fits.size() + 1) * sizeof(TCHAR))));
  // Eight bytes do not fit a numeric field of at most four, so the value is ignored even though
  // its first bytes would read as 1.
  BYTE wide[8] = {1, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueEx(key, TEXT("ShowDlg"), 0, REG_BINARY, wide, sizeof wide));
  // A shorter binary value is accepted: the bytes 7, 0 are read in little-endian order as 7,
  // whatever the registry type says.
  BYTE two[2] = {7, 0};
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueEx(key, TEXT("Units"), 0, REG_BINARY, two, sizeof two));
  // The upper half is cut off for a 16-bit field: 0x00010002 becomes 2.
  DWORD big = 0x00010002;
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueEx(key, TEXT("PaperSize"), 0, REG_DWORD, reinterpret_cast<BYTE*>(&big), 4));
  RegCloseKey(key);
  ReadDevModeValues(HKEY_CURRENT_USER, TEXT("Office Laser"), kDevModeValuesOnlyFound, read);
  EXPECT_FALSE(read.priv.XdmPrivateMask & XDMF_DEFAULTFONT);
  EXPECT_TRUE(read.priv.XdmPrivateMask & XDMF_EXEC);
  EXPECT_EQ(std::string(31, 'F'), read.priv.Exec);
  EXPECT_FALSE(read.priv.XdmPrivateMask & XDMF_SHOWDLG);  // more than 4 bytes
  EXPECT_EQ(7, read.priv.Units);
  EXPECT_EQ(2, read.dm.dmPaperSize);  // the low 16 bits
}

TEST_F(PrinterTest, FixedValuesWinAndAMissingHiveIsReportedOnce) {
  MutableProductInfo().ResourceInstance = LoadLibraryA("vqxr132.dll");
  // The fixed place is the printer's own key, not its subkey. Its 600 must beat the 300 that the
  // application's DEVMODE asks for below.
  HKEY fixed = CreateValuesKey(true);
  DWORD resolution = 600;
  ASSERT_EQ(ERROR_SUCCESS,
            RegSetValueEx(fixed, TEXT("Resolution"), 0, REG_DWORD, reinterpret_cast<BYTE*>(&resolution), 4));
  RegCloseKey(fixed);
  DevModeBytes application(620);
  // Offsets 36 and 40 are the mask and the resolution of layout version 5, as in kLayouts.
  application.Header(kXdmSignature, 5).PrivateDword(36, XDMF_RESOLUTION).PrivateWord(40, 300);
  platform::ClearMessageBoxLog();
  XDM xdm;
  // The SID names a user whose hive is not loaded. The merge reports this but carries on, and the
  // fixed value stored under HKEY_CURRENT_USER still applies.
  BuildMergedDevMode(nullptr, TEXT("S-1-5-21-NOT-LOADED"), TEXT("Office Laser"), AsDevMode(application), xdm);
  EXPECT_EQ(600, xdm.priv.Resolution);
  // The winning resolution is also copied to both public resolution fields, so the two parts of
  // the result agree.
  EXPECT_EQ(600, xdm.dm.dmPrintQuality);
  EXPECT_EQ(600, xdm.dm.dmYResolution);
  // Two loads, one box each.
  ASSERT_EQ(2u, platform::MessageBoxLog().size());
  EXPECT_NE(std::string::npos, platform::MessageBoxLog()[0].text.find("cannot find a subkey in HKEY_USERS"));
}

TEST_F(PrinterTest, SpoolerDevModesByWindowsLevel) {
  // Distinct copies in the printer's global (level 8) and the user's
  // (level 9) DEVMODE; NT 4.0 reads the printer's default (level 2).
  HANDLE handle = OpenTestPrinter();
  DEVMODE* devMode = nullptr;
  ASSERT_TRUE(CPrinter::GetGlobalDevMode(handle, &devMode, true));
  devMode->dmCopies = 2;
  HANDLE admin = nullptr;
  PRINTER_DEFAULTS all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  // The global DEVMODE is written through a handle with full access, while the user's own is
  // written through the ordinary test handle.
  ASSERT_TRUE(OpenPrinter(TEXT("Office Laser"), &admin, &all));
  ASSERT_TRUE(CPrinter::SetGlobalDevMode(admin, devMode, true));
  // The same block is reused with another count, so the number of copies alone reveals which place
  // a merge has read.
  devMode->dmCopies = 3;
  ASSERT_TRUE(CPrinter::SetUserDevMode(handle, devMode, true));
  free(devMode);

  // The two newer systems must give the user's 3 and not the global 2. NT 4.0 gives 2, which shows
  // that the global write also reached the printer's default DEVMODE.
  const struct {
    const char* profile;
    int copies;
  } cases[] = {{"winxp", 3}, {"win2000", 3}, {"nt4", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.profile);
    UseWindows(c.profile);
    XDM xdm;
    BuildMergedDevMode(handle, nullptr, TEXT("Office Laser"), nullptr, xdm);
    EXPECT_EQ(c.copies, xdm.dm.dmCopies);
  }
  // On Windows 98 the DEVMODEs of the spooler are not consulted despite the valid handle, so the
  // count equals that of a freshly initialised DEVMODE.
  UseWindows("win98");
  XDM xdm, defaults;
  BuildMergedDevMode(handle, nullptr, TEXT("Office Laser"), nullptr, xdm);
  InitDefaultDevMode(TEXT("Office Laser"), defaults);
  EXPECT_EQ(defaults.dm.dmCopies, xdm.dm.dmCopies);
  ClosePrinter(admin);
  ClosePrinter(handle);
}

// StoreDevMode is given an ANSI DEVMODE and must reach two places: the user's value under
// DevModes2, kept in wide form, and the printer's global DEVMODE.
TEST_F(PrinterTest, StoreDevModeWritesNtsPlaces) {
  HKEY perUser = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, u"Printers\\DevModes2", 0, nullptr, 0, KEY_ALL_ACCESS,
                                           nullptr, &perUser, nullptr));
  // The second element only provides memory for the 40 bytes, which start directly after the first
  // structure.
  DEVMODEA devMode[2] = {};  // the public part and 40 private bytes after it
  devMode[0].dmSize = sizeof(DEVMODEA);
  devMode[0].dmDriverExtra = 40;
  strcpy(reinterpret_cast<char*>(devMode[0].dmDeviceName), "Office Laser");
  strcpy(reinterpret_cast<char*>(devMode[0].dmFormName), "A4");
  devMode[0].dmCopies = 6;
  // Marks the last private byte, so that a copy which is one byte short or shifted would be
  // noticed.
  reinterpret_cast<BYTE*>(devMode)[sizeof(DEVMODEA) + 39] = 0x77;
  StoreDevMode(TEXT("Office Laser"), devMode, true, true);

  BYTE stored[400];
  DWORD size = sizeof stored;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(perUser, u"Office Laser", nullptr, nullptr, stored, &size));
  // The public part grows to 220 bytes when its two names become wide, while the 40 private bytes
  // are copied as they are. The marker therefore moves to 220 + 39 = 259.
  EXPECT_EQ(220u + 40u, size);
  const auto* wide = reinterpret_cast<const DEVMODEW*>(stored);
  EXPECT_EQ(std::u16string(u"Office Laser"), wide->dmDeviceName);
  EXPECT_EQ(std::u16string(u"A4"), wide->dmFormName);
  EXPECT_EQ(6, wide->dmCopies);
  EXPECT_EQ(0x77, stored[259]);
  RegCloseKey(perUser);
  HANDLE handle = OpenTestPrinter();
  DEVMODE* global = nullptr;
  ASSERT_TRUE(CPrinter::GetGlobalDevMode(handle, &global, true));
  EXPECT_EQ(6, global->dmCopies);
  free(global);

  UseWindows("win98");
  // A different count makes a wrongly performed write visible. Under Windows 98 the call must
  // change nothing, and the profile is switched back to read the global DEVMODE, which still holds
  // 6.
  devMode[0].dmCopies = 9;
  StoreDevMode(TEXT("Office Laser"), devMode, true, true);
  UseWindows("winxp");
  ASSERT_TRUE(CPrinter::GetGlobalDevMode(handle, &global, true));
  EXPECT_EQ(6, global->dmCopies);
  free(global);
  ClosePrinter(handle);
}

}  // namespace
}  // namespace vqxtest
