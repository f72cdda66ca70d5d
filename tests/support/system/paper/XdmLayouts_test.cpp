/*
 * Checks how the private part of a DEVMODE is recognised, measured and read across its layout
 * versions. Recognition goes by signature, version and private size together, and it is run on a
 * record pointer and on a span of bytes, which must agree. ReadXdmFromBytes is stricter and takes
 * only the current layout, version 5 of 620 bytes. CheckLayout deals with the older layout records
 * themselves: it writes values at known offsets and reads them back through the named fields.
 */
#include "support/system/paper/XdmLayouts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/system/paper/DevModeRecords.h"
#include "tests/support/devmode_fixture.h"
#include "tests/support/support_fixture.h"

namespace {

using vqxtest::DevModeBytes;
using vqxtest::PublicOffsets;
using vqxtest::SupportTest;

// True when TCHAR has two bytes. It selects the expected public size and the expected sizes of
// layouts 0 to 2, which differ between the builds.
constexpr bool kWideBuild = sizeof(TCHAR) == 2;

const DEVMODE* AsDevMode(const DevModeBytes& bytes) { return reinterpret_cast<const DEVMODE*>(bytes.Data()); }

// Versions 0 to 2 are recognised only in the size of the running build, version 3 in both its
// sizes (356 and 680) in either build, and versions 4 and 5 in one size each. A known version with
// the wrong size, such as 5 with 356 bytes, counts as unknown.
TEST_F(SupportTest, PrivateLayoutsAreRecognisedByVersionAndSizeOfTheBuild) {
  const struct {
    int version;
    int driverExtra;
    int sizeA, versionA;  // in the 8-bit build
    int sizeW, versionW;  // in the UTF-16 build
  } rows[] = {
      {5, 620, 620, 5, 620, 5}, {5, 356, 0, -1, 0, -1},   {4, 356, 356, 4, 356, 4},    {4, 680, 0, -1, 0, -1},
      {3, 356, 356, 3, 356, 3}, {3, 680, 680, 3, 680, 3}, {3, 620, 0, -1, 0, -1},      {2, 354, 354, 2, 0, -1},
      {2, 678, 0, -1, 678, 2},  {1, 90, 90, 1, 0, -1},    {1, 154, 0, -1, 154, 1},     {0, 94, 94, 0, 0, -1},
      {0, 158, 0, -1, 158, 0},  {6, 620, 0, -1, 0, -1},   {0xFFFF, 620, 0, -1, 0, -1},
  };
  for (const auto& row : rows) {
    DevModeBytes record(row.driverExtra);
    record.Header(0x5156, static_cast<WORD>(row.version));
    const int size = kWideBuild ? row.sizeW : row.sizeA;
    const int version = kWideBuild ? row.versionW : row.versionA;
    // Starts from 99, a value no row expects, so an output left unwritten shows up. An unknown
    // layout still has to set size 0 and version -1.
    int gotSize = 99;
    int gotVersion = 99;
    // The call succeeds for an unknown layout too, since the record as a whole is valid; only the
    // outputs tell the two cases apart.
    EXPECT_TRUE(GetPrivateDevModeLayout(AsDevMode(record), &gotSize, &gotVersion));
    EXPECT_EQ(gotSize, size) << "version " << row.version << " of " << row.driverExtra << " bytes";
    EXPECT_EQ(gotVersion, version) << "version " << row.version << " of " << row.driverExtra << " bytes";
    gotSize = gotVersion = 99;
    EXPECT_TRUE(GetPrivateDevModeLayoutInBytes(record.Data(), record.Size(), &gotSize, &gotVersion));
    EXPECT_EQ(gotSize, size) << "in bytes: version " << row.version << " of " << row.driverExtra;
    EXPECT_EQ(gotVersion, version) << "in bytes: version " << row.version << " of " << row.driverExtra;
  }
}

TEST_F(SupportTest, WithoutASignedPrivatePartOnlyThePublicPartCounts) {
  DevModeBytes none(0);
  // Three bytes hold the signature word but not the whole version word after it, so the version
  // must not be read.
  DevModeBytes tooShort(3);
  tooShort.PrivateWord(0, 0x5156);
  DevModeBytes foreign(620);
  foreign.Header(0x5157, 5);
  for (const DevModeBytes* record : {&none, &tooShort, &foreign}) {
    int size = 99;
    int version = 99;
    EXPECT_TRUE(GetPrivateDevModeLayout(AsDevMode(*record), &size, &version));
    EXPECT_EQ(size, 0);
    EXPECT_EQ(version, -1);
    // Both outputs are optional.
    EXPECT_TRUE(GetPrivateDevModeLayoutInBytes(record->Data(), record->Size(), nullptr, nullptr));
  }
}

// A wrong public size refuses the whole record, even with a good private header behind it. The
// return value separates this from an unknown layout, because the outputs are 0 and -1 in both
// cases.
TEST_F(SupportTest, RecordsThatAreNotValidAreRefused) {
  DevModeBytes older(620);
  older.Header(0x5156, 5).PublicWord(PublicOffsets::kSize, static_cast<WORD>(PublicOffsets::kPublicSize - 8));
  DevModeBytes otherBuild(620);
  otherBuild.Header(0x5156, 5).PublicWord(PublicOffsets::kSize, kWideBuild ? 156 : 220);
  for (const DevModeBytes* record : {&older, &otherBuild}) {
    int size = 99;
    int version = 99;
    EXPECT_FALSE(IsValidDevMode(AsDevMode(*record)));
    EXPECT_FALSE(GetPrivateDevModeLayout(AsDevMode(*record), &size, &version));
    EXPECT_EQ(size, 0);
    EXPECT_EQ(version, -1);
    // Resets the outputs, otherwise the results of the first call would satisfy the checks after
    // the second.
    size = version = 99;
    EXPECT_FALSE(GetPrivateDevModeLayoutInBytes(record->Data(), record->Size(), &size, &version));
    EXPECT_EQ(size, 0);
    EXPECT_EQ(version, -1);
  }
  EXPECT_FALSE(GetPrivateDevModeLayout(nullptr, nullptr, nullptr));
  // The size claimed for a null span does not count.
  EXPECT_FALSE(GetPrivateDevModeLayoutInBytes(nullptr, 1000, nullptr, nullptr));
}

TEST_F(SupportTest, ASpanMustHoldEveryByteTheRecordClaims) {
  DevModeBytes record(620);
  record.Header(0x5156, 5);
  const struct {
    size_t size;
    bool valid;
  } rows[] = {
      {0, false},
      {PublicOffsets::kPublicSize - 1, false},
      {PublicOffsets::kPublicSize, false},
      {PublicOffsets::kPublicSize + 619, false},
      {PublicOffsets::kPublicSize + 620, true},
  };
  // The record claims 620 private bytes, so the public part alone is not enough and 619 of them
  // are one too few. A refused span still sets the version to -1.
  for (const auto& row : rows) {
    int version = 99;
    EXPECT_EQ(GetPrivateDevModeLayoutInBytes(record.Data(), row.size, nullptr, &version) != 0, row.valid) << row.size;
    EXPECT_EQ(version, row.valid ? 5 : -1) << row.size;
  }
  // The largest claim a record can make, in a span that holds only the
  // public part and a little more.
  DevModeBytes greedy(8);
  greedy.Header(0x5156, 5).PublicWord(PublicOffsets::kDriverExtra, 0xFFFF);
  EXPECT_FALSE(GetPrivateDevModeLayoutInBytes(greedy.Data(), greedy.Size(), nullptr, nullptr));
}

TEST_F(SupportTest, AWholeXdmIsReadFromBytesOnlyInTheCurrentLayout) {
  DevModeBytes record(620);
  record.Header(0x5156, 5).PrivateWord(40, 600).PrivateText(4, "Writer", false);
  // Adds 10 bytes behind the record: a span may be longer than what it holds, and the surplus must
  // not disturb the read.
  std::vector<BYTE> longer = record.Bytes();
  longer.resize(longer.size() + 10, 0xAB);
  XDM xdm;
  // Fills the target with a pattern, so a field that was not copied fails the comparison below.
  std::memset(&xdm, 0xCC, sizeof xdm);
  ASSERT_TRUE(ReadXdmFromBytes(longer.data(), longer.size(), xdm));
  EXPECT_EQ(std::memcmp(&xdm, record.Data(), sizeof xdm), 0);
  EXPECT_EQ(xdm.priv.Resolution, 600);
  EXPECT_STREQ(xdm.priv.XdmAppName, "Writer");

  DevModeBytes version3(356);
  version3.Header(0x5156, 3);
  // The pattern is renewed because the successful read overwrote it; the loop below then detects
  // any byte written by the two refused reads. One span is a byte short, the other is complete but
  // holds version 3.
  std::memset(&xdm, 0xCC, sizeof xdm);
  EXPECT_FALSE(ReadXdmFromBytes(record.Data(), record.Size() - 1, xdm));
  EXPECT_FALSE(ReadXdmFromBytes(version3.Data(), version3.Size(), xdm));
  for (size_t i = 0; i < sizeof xdm; ++i) {
    ASSERT_EQ(reinterpret_cast<const BYTE*>(&xdm)[i], 0xCC) << "a refused read leaves the record as it was";
  }
}

TEST_F(SupportTest, LayoutsKnowTheirSizesAndStringWidths) {
  // Indexed by version. Version 3 also exists with 680 bytes, but asking by version alone gives
  // its 8-bit size of 356.
  const int sizes[] = {kWideBuild ? 158 : 94, kWideBuild ? 154 : 90, kWideBuild ? 678 : 354, 356, 356, 620};
  for (int version = 0; version <= 5; ++version) EXPECT_EQ(GetPrivateLayoutSize(version), sizes[version]);
  EXPECT_EQ(GetPrivateLayoutSize(-1), -1);
  EXPECT_EQ(GetPrivateLayoutSize(6), -1);

  // For version 3 the size decides the string width: 680 is UTF-16, 356 is 8-bit. Versions 0 to 2
  // follow the build, versions 4 and 5 have 8-bit strings, and an unknown layout counts as not
  // wide.
  const struct {
    int size, version;
    bool wide;
  } rows[] = {
      {680, 3, true}, {356, 3, false},           {356, 4, false},           {620, 5, false},
      {0, -1, false}, {sizes[0], 0, kWideBuild}, {sizes[1], 1, kWideBuild}, {sizes[2], 2, kWideBuild},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(PrivateLayoutHasWideStrings(row.size, row.version), row.wide) << row.version << "/" << row.size;
  }
}

// Where each field of an older layout stands; -1 where the layout has none.
struct LayoutOffsets {
  int mask, resolution, marginLeft, marginBottom, showDlg, compression, defaultFont, pathEscapes, units, printerEm,
      resDownSamp;
};

// Fills a private part by the offsets, copies it into the layout record and
// reads every field back by name, by value (unary +), as packed fields must
// be read.
template <typename Layout, typename Char>
void CheckLayout(const LayoutOffsets& at, const char* name) {
  SCOPED_TRACE(name);
  const bool wide = sizeof(Char) == 2;
  DevModeBytes bytes(sizeof(Layout));
  // Version 7 is no real layout. It does no harm here because nothing below recognises the record;
  // the value only has to come back from the version field.
  bytes.Header(0x5156, 7).PrivateDword(at.mask, 0x12345678).PrivateWord(at.resolution, 600);
  // The -5 is stored as the word 0xFFFB and comes back as -5 only if the margin field is signed.
  bytes.PrivateWord(at.marginLeft, static_cast<WORD>(-5)).PrivateWord(at.marginBottom, 1000);
  bytes.PrivateWord(at.showDlg, 3).PrivateText(at.defaultFont, "Courier New", wide);
  // A negative offset means that the layout lacks the field. Fields that appeared together share
  // one test, so PathEscapes goes with Compression and PrinterEm with Units.
  if (at.compression >= 0) bytes.PrivateWord(at.compression, 0x79).PrivateWord(at.pathEscapes, 1);
  if (at.units >= 0) bytes.PrivateWord(at.units, 2).PrivateText(at.printerEm, "LaserJet", wide);
  if (at.resDownSamp >= 0) bytes.PrivateWord(at.resDownSamp, 150);
  alignas(4) Layout layout;
  std::memcpy(&layout, bytes.Data() + PublicOffsets::kPublicSize, sizeof layout);
  // EXPECT_EQ takes its arguments by reference, which cannot be bound to a packed field; the plus
  // sign makes a temporary copy.
  EXPECT_EQ(+layout.XdmSignature, 0x5156);
  EXPECT_EQ(+layout.XdmLayoutVersion, 7);
  EXPECT_EQ(+layout.XdmPrivateMask, 0x12345678u);
  EXPECT_EQ(+layout.Resolution, 600);
  EXPECT_EQ(+layout.MarginLeft, -5);
  EXPECT_EQ(+layout.MarginBottom, 1000);
  EXPECT_EQ(+layout.ShowDlg, 3);
  EXPECT_EQ(std::basic_string<Char>(layout.DefaultFont),
            std::basic_string<Char>({'C', 'o', 'u', 'r', 'i', 'e', 'r', ' ', 'N', 'e', 'w'}));
  // Compiles the checks only for layouts that have the field. Naming a missing member outside such
  // a branch would not compile for version 0.
  if constexpr (requires { layout.Compression; }) {
    EXPECT_EQ(+layout.Compression, 0x79);
    EXPECT_EQ(+layout.PathEscapes, 1);
  }
  if constexpr (requires { layout.Units; }) {
    EXPECT_EQ(+layout.Units, 2);
    EXPECT_EQ(std::basic_string<Char>(layout.PrinterEm),
              std::basic_string<Char>({'L', 'a', 's', 'e', 'r', 'J', 'e', 't'}));
  }
  if constexpr (requires { layout.ResDownSamp; }) {
    EXPECT_EQ(+layout.ResDownSamp, 150);
  }
}

// Strings that stand before a field move it in the UTF-16 layouts. In version 1 the default font
// fills 56 to 88 in 8-bit form and 88 to 152 in UTF-16, 32 bytes against 64. Version 3 adds one
// word at the end of version 2, which takes 354 bytes to 356 and 678 to 680.
TEST(XdmLayoutRecords, OlderLayoutsReadTheirFieldsAtTheirOffsets) {
  CheckLayout<XdmPrivateV0, CHAR>({34, 38, 40, 46, 48, -1, 60, -1, -1, -1, -1}, "version 0");
  CheckLayout<XdmPrivateV1, CHAR>({36, 40, 42, 48, 50, 54, 56, 88, -1, -1, -1}, "version 1");
  CheckLayout<XdmPrivateV2, CHAR>({36, 40, 42, 48, 50, 54, 56, 88, 92, 94, -1}, "version 2");
  CheckLayout<XdmPrivateV3, CHAR>({36, 40, 42, 48, 50, 54, 56, 88, 92, 94, 354}, "versions 3 and 4");
  CheckLayout<XdmPrivateV0W, WCHAR>({66, 70, 72, 78, 80, -1, 92, -1, -1, -1, -1}, "version 0, UTF-16");
  CheckLayout<XdmPrivateV1W, WCHAR>({68, 72, 74, 80, 82, 86, 88, 152, -1, -1, -1}, "version 1, UTF-16");
  CheckLayout<XdmPrivateV2W, WCHAR>({68, 72, 74, 80, 82, 86, 88, 152, 156, 158, -1}, "version 2, UTF-16");
  CheckLayout<XdmPrivateV3W, WCHAR>({68, 72, 74, 80, 82, 86, 88, 152, 156, 158, 678}, "version 3, UTF-16");
}

}  // namespace
