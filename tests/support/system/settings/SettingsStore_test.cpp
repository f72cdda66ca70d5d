/*
 * Checks how the product's settings are found in the registry and written there, by free functions
 * for single values and by key classes for the machine, the user, a printer and a destination
 * printer. The tests put values in place with the fixture and read them through the code, or write
 * through the code and look at the registry. The key classes share one rule for their mode
 * argument: 0 opens, 1 creates and 2 leaves the object without a handle. Printer names become key
 * names by way of the path functions, which is why those are tested on their own.
 */
#include "support/system/settings/SettingsStore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "support/system/settings/CDestPrinterSettingsKey.h"
#include "support/system/settings/CMachineSettingsKey.h"
#include "support/system/settings/CPrinterSettingsKey.h"
#include "support/system/settings/CUserSettingsKey.h"
#include "tests/support/registry_fixture.h"

namespace {

using vqxtest::RegistryTest;
using vqxtest::T;
using vqxtest::Utf8;

const char kProduct[] = "Software\\Quillmark Software\\Vellumpage";
const char kCustom[] = "Software\\Quillmark Software\\Vellumpage\\CustomSettings";

TEST_F(RegistryTest, OverridesOfTheMachineShadowThoseOfTheUser) {
  // The machine's value decides as soon as it exists, whatever its type. In MachineText it is a
  // string, so the result is the default 99 and not the user's 2.
  const struct {
    const char* name;
    int machine;  // -1 absent, -2 a REG_SZ, else a REG_DWORD
    int user;
    DWORD result;
  } rows[] = {
      {"BothSet", 1, 2, 1},     {"MachineText", -2, 2, 99}, {"UserOnly", -1, 3, 3},
      {"UserText", -1, -2, 99}, {"Neither", -1, -1, 99},
  };
  for (const auto& row : rows) {
    const struct {
      HKEY root;
      int value;
    } places[] = {{HKEY_LOCAL_MACHINE, row.machine}, {HKEY_CURRENT_USER, row.user}};
    for (const auto& place : places) {
      // A row value of -1 writes nothing at that root, which leaves the setting absent there.
      if (place.value >= 0) PutDword(place.root, kCustom, row.name, static_cast<DWORD>(place.value));
      if (place.value == -2) PutString(place.root, kCustom, row.name, "5");
    }
    EXPECT_EQ(GetCustomSettingDword(T(row.name).c_str(), 99), row.result) << row.name;
  }
}

TEST_F(RegistryTest, ProductSettingsComeOnlyFromTheTwoProductKeys) {
  PutDword(HKEY_LOCAL_MACHINE, kProduct, "Level", 4);
  PutString(HKEY_LOCAL_MACHINE, kProduct, "Folder", "%SystemRoot%\\Vq", REG_EXPAND_SZ);
  PutDword(HKEY_USERS, std::string(".DEFAULT\\") + kProduct, "Level", 8);
  EXPECT_EQ(GetMachineSettingDword(TEXT("Level"), 0), 4u);
  // The user has no Level, and the machine's 4 does not stand in for it: the default comes back.
  EXPECT_EQ(GetProductSettingDword(HKEY_CURRENT_USER, TEXT("Level"), 0), 0u);
  EXPECT_EQ(GetProductSettingDword(HKEY_USERS, TEXT("Level"), 7), 7u) << "no other root";
  TCHAR text[MAX_PATH] = TEXT("x");
  // The result is the length without the terminator: 12 characters for the variable and 3 for the
  // rest.
  EXPECT_EQ(GetMachineSettingString(TEXT("Folder"), text, MAX_PATH), 15);
  EXPECT_EQ(Utf8(text), "%SystemRoot%\\Vq") << "not expanded";
  // The buffer still holds the folder from the call before. A failed read has to empty it, so that
  // a caller who ignores the 0 does not use old text.
  EXPECT_EQ(GetProductSettingString(HKEY_USERS, TEXT("Folder"), text, MAX_PATH), 0);
  EXPECT_EQ(Utf8(text), "");
  EXPECT_EQ(GetMachineSettingString(TEXT("Level"), text, MAX_PATH), 0) << "a number is no text";
}

TEST_F(RegistryTest, PrinterKeyNamesHaveCommasForBackslashes) {
  TCHAR path[MAX_PATH];
  // A backslash would start a new key level, so every one in a name is turned into a comma: two in
  // front of the server and one behind it. An empty name gives the key above, without a backslash
  // at the end.
  const struct {
    const char* printer;
    const char* destination;  // null: the per-printer path
    const char* expected;
  } rows[] = {
      {"\\\\server\\Laser", nullptr, "Software\\Quillmark Software\\Vellumpage\\Zezerorizazs\\,,server,Laser"},
      {"", nullptr, "Software\\Quillmark Software\\Vellumpage\\Zezerorizazs"},
      {"Pdf", "\\\\srv\\Ink", "Software\\Quillmark Software\\Vellumpage\\Zezerorizazs\\Pdf\\DestPrinters\\,,srv,Ink"},
      {"Pdf", "", "Software\\Quillmark Software\\Vellumpage\\Zezerorizazs\\Pdf\\DestPrinters"},
  };
  for (const auto& row : rows) {
    const int length = row.destination ? GetDestPrinterKeyPath(T(row.printer).c_str(), T(row.destination).c_str(), path)
                                       : GetPrinterKeyPath(T(row.printer).c_str(), path);
    EXPECT_EQ(Utf8(path), row.expected) << row.printer;
    EXPECT_EQ(length, static_cast<int>(std::strlen(row.expected))) << row.printer;
  }
  // Too long for a key path: no path rather than a cut one.
  const std::string longName(230, 'p');
  // The fixed part takes 38 + 14 characters, and with the 230 of the name that makes 282, more
  // than the 260 of MAX_PATH. A cut path could name another printer's key.
  EXPECT_EQ(GetPrinterKeyPath(T(longName).c_str(), path), 0);
  EXPECT_EQ(path[0], 0);
  // Mode 1 would create the key, so this shows that nothing is created when there is no path.
  CPrinterSettingsKey key(T(longName).c_str(), 1);
  EXPECT_EQ(key.GetHandle(), nullptr);
  EXPECT_FALSE(HasKey(HKEY_CURRENT_USER, std::string(kProduct) + "\\Zezerorizazs\\" + longName.substr(0, 150)));
}

TEST_F(RegistryTest, ATrailByteThatLooksLikeABackslashStays) {
  UseJapaneseSystem();
  // "\\srv\" then U+8868 (0x95 0x5C in code page 932).
  const std::string printer = "\\\\srv\\\xE8\xA1\xA8";
  TCHAR path[MAX_PATH];
  // In a build with 8-bit characters, replacing byte by byte would turn the second byte of this
  // character into a comma and break the name.
  GetPrinterKeyPath(T(printer).c_str(), path);
  EXPECT_EQ(Utf8(path), std::string(kProduct) + "\\Zezerorizazs\\,,srv,\xE8\xA1\xA8");
}

TEST_F(RegistryTest, APrinterNameWithPercentOpensExactlyItsKey) {
  const std::string printer = "100%s Laser %d";
  PutDword(HKEY_CURRENT_USER, std::string(kProduct) + "\\Zezerorizazs\\" + printer, "Copies", 3);
  // Mode 0 opens nothing but an existing key. If the name were used as a format, %s and %d would
  // be filled in and the key with Copies would not be found.
  CPrinterSettingsKey key(T(printer).c_str(), 0);
  ASSERT_NE(key.GetHandle(), nullptr);
  EXPECT_EQ(key.GetDword(TEXT("Copies"), 0), 3u);
}

TEST_F(RegistryTest, KeyClassesOpenOrCreateByMode) {
  {
    // The order matters: the key must be missing for the first object and present for the third,
    // which gets no handle although there is now a key to open.
    CMachineSettingsKey missing(0);
    EXPECT_EQ(missing.GetHandle(), nullptr);
    CMachineSettingsKey created(1);
    EXPECT_NE(created.GetHandle(), nullptr);
    CMachineSettingsKey neither(2);
    EXPECT_EQ(neither.GetHandle(), nullptr);
  }
  EXPECT_TRUE(HasKey(HKEY_LOCAL_MACHINE, kProduct));
  CUserSettingsKey user(1);
  EXPECT_TRUE(user.SetDword(TEXT("x"), 1));
  CUserSettingsKey other(HKEY_USERS, 0);
  EXPECT_EQ(other.GetHandle(), nullptr) << "no product key directly below HKEY_USERS";
  CPrinterSettingsKey printer(HKEY_CURRENT_USER, TEXT("Pdf"), 1);
  EXPECT_TRUE(HasKey(HKEY_CURRENT_USER, std::string(kProduct) + "\\Zezerorizazs\\Pdf"));
}

TEST_F(RegistryTest, DestinationPrintersKeepTheirDevmodeMarginAndTrays) {
  // The path for an empty destination is that of DestPrinters itself, so creating it would put one
  // printer's settings into the key above them all. The object stays without a handle, and its
  // getters answer null or 0.
  CDestPrinterSettingsKey none(TEXT("Pdf"), TEXT(""), 1);
  EXPECT_EQ(none.GetHandle(), nullptr) << "no key for an empty destination";
  EXPECT_EQ(none.GetDevmode(), nullptr);
  EXPECT_EQ(none.GetAddMargin().cx, 0);
  EXPECT_EQ(none.CreateKey(HKEY_CURRENT_USER, TEXT("Pdf"), TEXT("")), 0);

  CDestPrinterSettingsKey key(TEXT("Pdf"), TEXT("\\\\srv\\Ink"), 1);
  ASSERT_NE(key.GetHandle(), nullptr);
  // A DEVMODE is followed directly by the driver's private bytes, dmDriverExtra of them. The mark
  // in the last of the 12 shows that they are stored and read back to the end.
  struct {
    DEVMODE devmode;
    BYTE extra[12];
  } stored{};
  stored.devmode.dmSize = sizeof(DEVMODE);
  stored.devmode.dmDriverExtra = 12;
  stored.devmode.dmOrientation = 2;
  stored.extra[11] = 0xAB;
  EXPECT_TRUE(key.SetDevmode(&stored.devmode));
  const DEVMODE* back = key.GetDevmode();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->dmOrientation, 2);
  EXPECT_EQ(reinterpret_cast<const BYTE*>(back)[sizeof(DEVMODE) + 11], 0xAB);
  const std::string destination = std::string(kProduct) + "\\Zezerorizazs\\Pdf\\DestPrinters\\,,srv,Ink";
  std::string bytes;
  ASSERT_TRUE(HasValue(HKEY_CURRENT_USER, destination, "Devmode", nullptr, &bytes));
  EXPECT_EQ(bytes.size(), sizeof(DEVMODE) + 12);

  // Stored bytes that do not hold the DEVMODE they announce are no DEVMODE.
  stored.devmode.dmDriverExtra = 200;
  // The header now announces 200 private bytes where 12 are stored. Handing it out would let a
  // caller read past the end of the data.
  Put(HKEY_CURRENT_USER, destination, "Devmode", REG_BINARY, &stored, sizeof(stored));
  EXPECT_EQ(key.GetDevmode(), nullptr);
  // 20 bytes end within the device name, ahead of the size fields, so the length has to be checked
  // before those fields are read.
  Put(HKEY_CURRENT_USER, destination, "Devmode", REG_BINARY, &stored, 20);
  EXPECT_EQ(key.GetDevmode(), nullptr);
  // A null DEVMODE deletes the value.
  EXPECT_TRUE(key.SetDevmode(nullptr));
  EXPECT_FALSE(HasValue(HKEY_CURRENT_USER, destination, "Devmode"));

  // One number is given and comes back as both the width and the height.
  EXPECT_TRUE(key.SetAddMargin(25));
  const SIZE margin = key.GetAddMargin();
  EXPECT_EQ(margin.cx, 25);
  EXPECT_EQ(margin.cy, 25);
  EXPECT_TRUE(key.SetTrays(7, 0xFFFF));
  // Just the low word of the stored number is the tray: 0x00030007 is read as 7.
  PutDword(HKEY_CURRENT_USER, destination, "Tray1", 0x00030007);
  WORD tray1 = 0, tray2 = 0;
  key.GetTrays(&tray1, &tray2);
  EXPECT_EQ(tray1, 7);
  EXPECT_EQ(tray2, 0xFFFF);
}

}  // namespace
