/*
 * Checks that fonts are replaced as the [FontSubstitutes] section of win.ini says, both for a
 * whole LOGFONT and for a bare face name. The test writes the section to the file first, then runs
 * one font after another through the code and compares the return value, the face and the
 * character set.
 */
#include "support/system/settings/FontSubstitutes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/base/text/BoundedText.h"
#include "tests/support/registry_fixture.h"

namespace {

using vqxtest::RegistryTest;
using vqxtest::T;
using vqxtest::Utf8;

LOGFONT Font(const char* face, BYTE charset) {
  LOGFONT font{};
  CopyStringBounded(font.lfFaceName, LF_FACESIZE, T(face).c_str());
  font.lfCharSet = charset;
  return font;
}

TEST_F(RegistryTest, FontSubstitutesReplaceFacesAndCharacterSets) {
  // Windows 9x reads these sections from the file itself; NT from the
  // registry (tests/platform/registry/profile_test.cpp).
  UseProfile(vqxtest::ProfileNamed("win98"));
  PutFile("C:\\Windows\\win.ini",
          "[FontSubstitutes]\r\nHelv=MS Sans Serif\r\nArial,238=Arial CE,238\r\nPlain,0=Simple\r\n"
          "Odd,0=Other,999\r\nLong=" +
              std::string(40, 'L') + "\r\n");
  // An entry without a character set matches whatever the font has and leaves it alone, so helv
  // with 161 keeps 161. Arial is listed for 238, so with 0 it stays as it is. The 999 of Odd does
  // not fit a BYTE; the face changes and the character set stays 0.
  const struct {
    const char* face;
    BYTE charset;
    bool replaced;
    const char* newFace;
    BYTE newCharset;
  } rows[] = {
      {"Helv", 0, true, "MS Sans Serif", 0}, {"helv", 161, true, "MS Sans Serif", 161},
      {"Arial", 238, true, "Arial CE", 238}, {"Arial", 0, false, "Arial", 0},
      {"Plain", 0, true, "Simple", 0},       {"Odd", 0, true, "Other", 0},
      {"Courier", 0, false, "Courier", 0},
  };
  for (const auto& row : rows) {
    LOGFONT font = Font(row.face, row.charset);
    EXPECT_EQ(ApplyFontSubstitutes(font), row.replaced) << row.face;
    EXPECT_EQ(Utf8(font.lfFaceName), row.newFace) << row.face;
    EXPECT_EQ(font.lfCharSet, row.newCharset) << row.face;
  }
  TCHAR face[LF_FACESIZE];
  CopyStringBounded(face, LF_FACESIZE, TEXT("Long"));
  // LF_FACESIZE is 32, so 31 of the 40 letters and the terminator remain.
  EXPECT_TRUE(SubstituteFaceName(face));
  EXPECT_EQ(Utf8(face), std::string(31, 'L'));

  // A face name that fills its field without a terminator is read as such.
  LOGFONT full{};
  std::memset(full.lfFaceName, 'H', sizeof(full.lfFaceName));
  EXPECT_FALSE(ApplyFontSubstitutes(full));
}

}  // namespace
