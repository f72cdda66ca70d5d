/*
 * Checks the default printer record and the functions that edit or copy it. Most tests fill a
 * record with InitDefaultDevMode, which takes its paper and font from the product record, then
 * change a few fields, call one function and compare the result. Product settings therefore have
 * to be changed before the record is built. Buffers are often filled with a known byte first, so
 * that a byte left unwritten, or written by mistake, can be seen. Several expectations differ
 * between the wide and the 8-bit build, because the name fields of DEVMODE hold characters of
 * either width.
 */
#include "support/system/paper/Xdm.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/base/tstring.h"
#include "support/base/ProductInfo.h"
#include "support/base/text/BoundedText.h"
#include "tests/support/devmode_fixture.h"
#include "tests/support/file_fixture.h"
#include "tests/support/support_fixture.h"

namespace {

using vqxtest::DevModeBytes;
using vqxtest::PublicOffsets;
using vqxtest::SupportTest;
using vqxtest::T;
using vqxtest::Utf8;

constexpr bool kWideBuild = sizeof(TCHAR) == 2;

LPCTSTR DeviceName(const XDM& xdm) { return reinterpret_cast<LPCTSTR>(xdm.dm.dmDeviceName); }
LPCTSTR FormName(const XDM& xdm) { return reinterpret_cast<LPCTSTR>(xdm.dm.dmFormName); }

// The limit is the field's size in characters, so the same call is right in both builds; a byte
// count would be twice too large in the wide one.
void SetFormName(XDM& xdm, const std::string& name) {
  CopyStringBounded(reinterpret_cast<LPTSTR>(xdm.dm.dmFormName), CCHFORMNAME, T(name).c_str());
}

class XdmTest : public SupportTest {
 protected:
  // The font is set after the base SetUp, so nothing done there can replace it. The layout test
  // relies on it when it expects "Arial" at private offset 56.
  void SetUp() override {
    SupportTest::SetUp();
    CopyStringBounded(MutableProductInfo().DefaultFontFace, 32, TEXT("Arial"));
  }
};

TEST_F(XdmTest, TheDefaultRecordHasThePublishedLayout) {
  XDM xdm;
  // A byte that InitDefaultDevMode leaves unset, padding included, keeps 0xCC and shows up in the
  // byte comparison below.
  std::memset(&xdm, 0xCC, sizeof xdm);
  InitDefaultDevMode(TEXT("Vellum"), xdm);
  // The private part takes 620 bytes in both builds. DEVMODE adds 220 with wide names and 156 with
  // 8-bit names, since its two 32-character fields differ by 32 bytes each: 840 and 776.
  ASSERT_EQ(sizeof(XDM), kWideBuild ? 840u : 776u);

  // The whole record, built byte by byte from the published offsets.
  using P = PublicOffsets;
  DevModeBytes expected(620);
  // The field mask has no bits for scale, copies or form name, though all three are filled in. A
  // change to the defaults has to keep the mask and the values in step with this list.
  expected.PublicText(0, "Vellum")
      .PublicWord(P::kDriverVersion, 0x0140)
      .PublicDword(P::kFields, 0x00066E03)
      .PublicWord(P::kOrientation, 1)
      .PublicWord(P::kPaperSize, 1)
      .PublicWord(P::kScale, 100)
      .PublicWord(P::kCopies, 1)
      .PublicWord(P::kDefaultSource, 1)
      .PublicWord(P::kPrintQuality, 300)
      .PublicWord(P::kColor, 2)
      .PublicWord(P::kYResolution, 300)
      .PublicWord(P::kTTOption, 3)
      .PublicText(P::kFormName, "Letter")
      .PublicWord(P::kLogPixels, 300)
      .PublicDword(P::kBitsPerPel, 24);
  // Offsets here count from the start of the private part. The application name is that of the
  // running test program, taken from glibc, so the test does not depend on what its binary is
  // called.
  expected.Header(0x5156, 5)
      .PrivateText(4, program_invocation_short_name, false)
      .PrivateDword(36, 0x7EFF)
      .PrivateWord(40, 300)
      .PrivateWord(42, 250)
      .PrivateWord(44, 250)
      .PrivateWord(46, 250)
      .PrivateWord(48, 250)
      .PrivateWord(50, 1)
      .PrivateWord(54, 0x71)
      .PrivateText(56, "Arial", false)
      .PrivateWord(88, 1)
      .PrivateWord(92, 1)
      .PrivateWord(354, 96)
      .PrivateWord(356, 75)
      .PrivateWord(358, 1);
  const DevModeBytes actual(&xdm, sizeof xdm);
  // The loop indexes both buffers with one counter, so it may run only when the sizes agree;
  // ASSERT stops the test otherwise.
  ASSERT_EQ(actual.Size(), expected.Size());
  // Comparing byte by byte instead of with memcmp lets the failure name the first offset that
  // differs.
  for (size_t i = 0; i < actual.Size(); ++i) {
    ASSERT_EQ(actual.Bytes()[i], expected.Bytes()[i])
        << "byte " << i << " (private part from " << P::kPublicSize << ")";
  }
}

// Only the server is taken off a network name: "\\server\share\deep" keeps "share\deep", and a
// server with nothing behind it gives an empty name. Forty letters are cut to 31, because the 32nd
// place holds the NUL.
TEST_F(XdmTest, TheDeviceNameIsThePrinterPartCutToTheField) {
  const std::string forty(40, 'p');
  const struct {
    const char* printer;  // null: none
    std::string device;
  } rows[] = {
      {nullptr, ""},
      {"", ""},
      {"Local printer", "Local printer"},
      {"\\\\server\\Office printer", "Office printer"},
      {"\\\\server\\share\\deep", "share\\deep"},
      {"\\\\server", ""},
      {forty.c_str(), forty.substr(0, 31)},
  };
  for (const auto& row : rows) {
    XDM xdm;
    // The converted string has to outlive the call that gets its pointer. A row without a printer
    // passes a real null, which is a different case from the empty string.
    const vqxtest::tstring printer = row.printer ? T(row.printer) : vqxtest::tstring();
    InitDefaultDevMode(row.printer ? printer.c_str() : nullptr, xdm);
    EXPECT_EQ(Utf8(DeviceName(xdm)), row.device) << (row.printer ? row.printer : "(null)");
  }
}

TEST_F(XdmTest, ACutDeviceNameNeverEndsInHalfACharacter) {
  UseJapaneseSystem();
  // 30 letters, then "タ" (two bytes in code page 932) and one more letter:
  // the 8-bit field holds 31 bytes, which would end on the lead byte.
  const std::string name = std::string(30, 'a') + "\xE3\x82\xBF" + "b";
  XDM xdm;
  InitDefaultDevMode(T(name).c_str(), xdm);
  // In the wide build the character is one unit, so 30 + 1 fills the 31 places and just the "b" is
  // lost. The 8-bit build has one byte left for a two-byte character and drops it whole.
  EXPECT_EQ(Utf8(DeviceName(xdm)), kWideBuild ? std::string(30, 'a') + "\xE3\x82\xBF" : std::string(30, 'a'));
}

// The folder and the extension come off before the name is compared, so "CSRSS.EXE" is recognised
// and "spoolsv" is kept. The dot in "report.v2" belongs to a folder and must not be taken for the
// start of an extension.
TEST_F(XdmTest, TheApplicationNameIsLeftEmptyForClientProcesses) {
  const std::string longName(40, 'n');
  const struct {
    std::string path;
    std::string appName;
  } rows[] = {
      {"C:\\WINDOWS\\system32\\CSRSS.EXE", ""},
      {"C:\\Windows\\explorer.exe", ""},
      {"C:\\Windows\\System32\\RunDll32.exe", ""},
      {"C:\\Windows\\System32\\spoolss", ""},
      {"C:\\Windows\\System32\\spoolsv.exe", "spoolsv"},
      {"C:\\Program Files\\Writer\\Writer.exe", "Writer"},
      {"C:\\Tools\\report.v2\\prog", "prog"},
      {"C:\\Tools\\" + longName + ".exe", longName.substr(0, 31)},
  };
  for (const auto& row : rows) {
    XdmPrivate priv;
    std::memset(&priv, 0xCC, sizeof priv);
    SetXdmAppName(priv, T(row.path).c_str());
    EXPECT_EQ(std::string(priv.XdmAppName), row.appName) << row.path;
    EXPECT_EQ(priv.XdmAppName[31], 0) << "the field is cleared first";
  }
  XdmPrivate priv;
  // A non-zero fill shows that a null path still clears the name instead of leaving the field as
  // it was.
  std::memset(&priv, 'x', sizeof priv);
  SetXdmAppName(priv, nullptr);
  EXPECT_STREQ(priv.XdmAppName, "");
}

// The whole name has to match: an extension or a trailing blank makes it a different name, so the
// caller strips the path and extension first.
TEST_F(XdmTest, ClientProcessNamesCompareWithoutCase) {
  const struct {
    const char* name;
    bool client;
  } rows[] = {
      {"csrss", true},    {"EXPLORER", true},      {"RunDll32", true}, {"spoolSS", true},
      {"spoolsv", false}, {"explorer.exe", false}, {"csrss ", false},  {"", false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(IsClientProcessName(row.name), row.client) << row.name;
    // Widening char by char is correct only because the names in the table are ASCII.
    const std::u16string wide(row.name, row.name + std::strlen(row.name));
    EXPECT_EQ(IsClientProcessName(wide.c_str()), row.client) << row.name;
  }
  // The casts choose the overload; a bare nullptr would fit both and not compile.
  EXPECT_FALSE(IsClientProcessName(static_cast<LPCSTR>(nullptr)));
  EXPECT_FALSE(IsClientProcessName(static_cast<LPCWSTR>(nullptr)));
}

TEST_F(XdmTest, DefaultsComeFromTheProductRecord) {
  MutableProductInfo().DefaultPaperSize = 9;
  // 31 letters are the longest name that fits 32 places with its NUL, so the font has to arrive
  // uncut.
  CopyStringBounded(MutableProductInfo().DefaultFontFace, 32, T(std::string(31, 'f')).c_str());
  XDM xdm;
  InitDefaultDevMode(TEXT("P"), xdm);
  EXPECT_EQ(xdm.dm.dmPaperSize, 9);
  EXPECT_EQ(Utf8(FormName(xdm)), "A4");
  EXPECT_EQ(std::string(xdm.priv.DefaultFont), std::string(31, 'f'));
}

TEST_F(XdmTest, TheFormNameFollowsAStandardPaperId) {
  const struct {
    DWORD fields;
    SHORT paper;
    const char* formName;
  } rows[] = {
      {DM_PAPERSIZE, 9, "A4"},
      {DM_PAPERSIZE, 41, "German Legal Fanfold"},
      {DM_PAPERSIZE, 55, "Maximum 11.7 x 17.7"},
      {DM_PAPERSIZE, 56, ""},
      {DM_PAPERSIZE, 0, ""},
      {DM_PAPERSIZE, -3, ""},
      {DM_PAPERSIZE, 257, ""},
      {0, 9, ""},
  };
  for (const auto& row : rows) {
    XDM xdm;
    InitDefaultDevMode(TEXT("P"), xdm);
    // The flag starts out opposite to the expected result, so the rows prove that it is both set
    // and cleared. The last row has no DM_PAPERSIZE, so its paper 9 must not be turned into "A4".
    xdm.dm.dmFields = row.fields | (*row.formName ? 0 : DM_FORMNAME);
    xdm.dm.dmPaperSize = row.paper;
    SetFormName(xdm, "Left over from before the change");
    SetFormNameFromPaperSize(xdm);
    EXPECT_EQ(Utf8(FormName(xdm)), row.formName) << row.paper;
    EXPECT_EQ((xdm.dm.dmFields & DM_FORMNAME) != 0, *row.formName != 0) << row.paper;
    const BYTE* name = reinterpret_cast<const BYTE*>(xdm.dm.dmFormName);
    // Starts behind the new name, counted in bytes: for "A4" that is byte 2 in the 8-bit build and
    // byte 4 in the wide one.
    for (size_t i = std::strlen(row.formName) * sizeof(TCHAR); i < sizeof xdm.dm.dmFormName; ++i) {
      ASSERT_EQ(name[i], 0) << "nothing of the old name stays, byte " << i;
    }
  }
}

// Id 256 already counts as custom, while standard id 9 stays. A default paper of 0 means none is
// set and gives 1, "Letter". Without DM_PAPERSIZE the id is left alone, 300 here, but the sizes
// and the form name are still cleared.
TEST_F(XdmTest, ResettingACustomPaperFallsBackToTheDefaultPaper) {
  const struct {
    int defaultPaper;
    DWORD fields;
    SHORT paper;
    SHORT resultPaper;
    const char* formName;
  } rows[] = {
      {0, DM_PAPERSIZE, 258, 1, "Letter"},
      {9, DM_PAPERSIZE, 258, 9, "A4"},
      {9, DM_PAPERSIZE, 256, 9, "A4"},
      {0, DM_PAPERSIZE, 9, 9, "A4"},
      {0, 0, 300, 300, ""},
  };
  for (const auto& row : rows) {
    MutableProductInfo().DefaultPaperSize = row.defaultPaper;
    XDM xdm;
    InitDefaultDevMode(TEXT("P"), xdm);
    // The length, width and form name flags are there to be dealt with by the reset;
    // DM_ORIENTATION is there to show that unrelated flags survive.
    xdm.dm.dmFields = row.fields | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_FORMNAME | DM_ORIENTATION;
    xdm.dm.dmPaperSize = row.paper;
    xdm.dm.dmPaperWidth = 1181;
    xdm.dm.dmPaperLength = 1772;
    SetFormName(xdm, "My paper");
    ResetCustomPaper(xdm);
    EXPECT_EQ(xdm.dm.dmPaperSize, row.resultPaper) << row.paper;
    EXPECT_EQ(xdm.dm.dmPaperWidth, 0);
    EXPECT_EQ(xdm.dm.dmPaperLength, 0);
    EXPECT_EQ(xdm.dm.dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH), 0u);
    EXPECT_TRUE(xdm.dm.dmFields & DM_ORIENTATION) << "other fields stay";
    EXPECT_EQ(Utf8(FormName(xdm)), row.formName) << row.paper;
  }
}

// Holds a source record and an output buffer 16 bytes longer than it needs, filled with 0xEE, so
// that a write past the end is caught by UntouchedFrom.
class CopyToCallerTest : public XdmTest {
 protected:
  void SetUp() override {
    XdmTest::SetUp();
    InitDefaultDevMode(TEXT("P"), xdm);
    // No word of the default private part is 600, so a copy of this record cannot be confused with
    // freshly built defaults.
    xdm.priv.Resolution = 600;
    out.assign(sizeof(XDM) + 16, 0xEE);
  }
  // The bytes of `out` from `from` on are still the fill.
  bool UntouchedFrom(size_t from) const {
    for (size_t i = from; i < out.size(); ++i) {
      if (out[i] != 0xEE) return false;
    }
    return true;
  }

  XDM xdm;
  std::vector<BYTE> out;
};

TEST_F(CopyToCallerTest, ACallerOfTheCurrentLayoutOrNoneGetsTheWholeRecord) {
  XDM caller;
  InitDefaultDevMode(TEXT("Caller"), caller);
  for (const DEVMODE* callerDevMode : {static_cast<const DEVMODE*>(nullptr), static_cast<const DEVMODE*>(&caller.dm)}) {
    // The pass before has written to the buffer, so the fill is renewed or UntouchedFrom would
    // judge old bytes.
    out.assign(out.size(), 0xEE);
    EXPECT_EQ(CopyDevModeToCaller(out.data(), out.size(), xdm, callerDevMode), sizeof(XDM));
    EXPECT_EQ(std::memcmp(out.data(), &xdm, sizeof(XDM)), 0);
    EXPECT_TRUE(UntouchedFrom(sizeof(XDM)));
  }
}

// Each caller fails a different condition: an older version with a 356-byte private part, a
// foreign signature, and a public size of 148 behind an otherwise matching header.
TEST_F(CopyToCallerTest, AnyOtherCallerGetsThePublicPartAlone) {
  DevModeBytes version3(356);
  version3.Header(0x5156, 3);
  DevModeBytes foreign(620);
  foreign.Header(0x1234, 5);
  DevModeBytes invalid(620);
  invalid.Header(0x5156, 5).PublicWord(PublicOffsets::kSize, 148);
  for (const DevModeBytes* caller : {&version3, &foreign, &invalid}) {
    out.assign(out.size(), 0xEE);
    EXPECT_EQ(CopyDevModeToCaller(out.data(), out.size(), xdm, reinterpret_cast<const DEVMODE*>(caller->Data())),
              sizeof(DEVMODE));
    DevModeBytes copy(out.data(), sizeof(DEVMODE));
    EXPECT_EQ(copy.PublicWordAt(PublicOffsets::kDriverExtra), 0);
    EXPECT_EQ(copy.PublicWordAt(PublicOffsets::kSize), sizeof(DEVMODE));
    // The public part is compared in two pieces around dmDriverExtra, the one field that differs
    // from the source: it is zero in the copy, because no private bytes follow it.
    EXPECT_EQ(std::memcmp(out.data(), &xdm, offsetof(DEVMODE, dmDriverExtra)), 0);
    EXPECT_EQ(std::memcmp(out.data() + offsetof(DEVMODE, dmFields), &xdm.dm.dmFields,
                          sizeof(DEVMODE) - offsetof(DEVMODE, dmFields)),
              0);
    EXPECT_TRUE(UntouchedFrom(sizeof(DEVMODE)));
  }
}

TEST_F(CopyToCallerTest, NothingIsWrittenIntoABufferThatIsTooSmall) {
  EXPECT_EQ(CopyDevModeToCaller(out.data(), sizeof(XDM) - 1, xdm, nullptr), 0u);
  EXPECT_TRUE(UntouchedFrom(0));
  // For an older layout the public part is all that is needed, so the limit is sizeof(DEVMODE):
  // one byte less returns 0, the exact size succeeds.
  EXPECT_EQ(CopyDevModeForLayout(out.data(), sizeof(DEVMODE) - 1, xdm, 356, 3), 0u);
  EXPECT_TRUE(UntouchedFrom(0));
  EXPECT_EQ(CopyDevModeForLayout(out.data(), sizeof(DEVMODE), xdm, 356, 3), sizeof(DEVMODE));
}

}  // namespace
