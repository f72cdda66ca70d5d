// Version resources: the fields of a file's or module's resource, what is
// left empty without one, and the Windows version that the system's
// user32.dll gives.
#include "support/system/VersionInfo.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/module.h"
#include "support/base/text/PathText.h"
#include "support/system/SystemInfo.h"
#include "tests/support/file_fixture.h"

namespace vqxtest {
namespace {

class VersionInfoTest : public FileTest {};

// Must equal the company name in the test module's resource and stay longer than kVersionTextSize;
// if it were shorter, the comparison would no longer show that the text is cut.
const char kCompany[] =
    "Müller & Söhne Prüfgeräte, ein Name weit länger als jeder Puffer, der ihn aufnehmen soll: 0123456789 "
    "0123456789 0123456789 0123456789 0123456789 0123456789 0123456789 0123456789 0123456789 0123456789 0123456789 "
    "0123456789 0123456789 0123456789 0123456789 0123456789 0123456789 0123456789 0123456789";

// Holds one variable for each out parameter of GetFileVersionFields. A new object starts with
// non-zero contents, so Empty() can only become true when a call has cleared every one of them.
struct Fields {
  TCHAR productName[kVersionTextSize];
  TCHAR productVersion[kVersionTextSize];
  TCHAR companyName[kVersionTextSize];
  WORD major = 0, minor = 0, combined = 0;
  DWORD fileVersion = 0;

  // Every out filled with something the call must clear.
  Fields() {
    for (LPTSTR text : {productName, productVersion, companyName}) text[0] = 'x', text[1] = 0;
    major = minor = combined = 0xEEEE;
    fileVersion = 0xEEEEEEEE;
  }
  void Read(const std::string& path) {
    GetFileVersionFields(T(path).c_str(), productName, productVersion, &major, &minor, companyName, &fileVersion,
                         &combined);
  }
  // A text counts as empty when its first character is the terminator; what follows it in the
  // buffer does not matter.
  bool Empty() const {
    return !productName[0] && !productVersion[0] && !companyName[0] && major == 0 && minor == 0 && combined == 0 &&
           fileVersion == 0;
  }
};

TEST_F(VersionInfoTest, TheFieldsComeFromTheFirstTranslation) {
  PutFile("C:\\Tools\\fields.dll", ModuleBytes("vqx_version_fields.so"));
  Fields fields;
  fields.Read("C:\\Tools\\fields.dll");
  EXPECT_EQ(Utf8(fields.productName), "Prüfmodul");
  EXPECT_EQ(Utf8(fields.productVersion), "7.258");
  EXPECT_EQ(fields.major, 7);
  EXPECT_EQ(fields.minor, 258);
  // The major number is in the high word and the minor in the low word: 258 is 0x0102, which gives
  // 0x00070102.
  EXPECT_EQ(fields.fileVersion, 0x00070102u);
  // The combined number has one byte for each part. 258 does not fit into a byte and keeps only
  // 258 - 256 = 2, so the result is 1794 and not 7 * 256 + 258.
  EXPECT_EQ(fields.combined, 7 * 256 + 2) << "the low byte of the minor number";
  // Both sides are compared as TCHAR text, so the cut is counted in TCHARs and not in the UTF-8
  // bytes of the literal. One place is kept for the terminator.
  EXPECT_EQ(tstring(fields.companyName), T(kCompany).substr(0, kVersionTextSize - 1)) << "cut to the buffer";

  // Only what is asked.
  WORD major = 0;
  // Each out parameter may be null and is then skipped.
  GetFileVersionFields(TEXT("C:\\Tools\\fields.dll"), nullptr, nullptr, &major, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(major, 7);

  HMODULE module = LoadLibrary(TEXT("vqx_version_fields.dll"));  // from the build folder
  ASSERT_NE(module, nullptr);
  Fields ofModule;
  // The same resource read through a loaded module, so the module must stay loaded until the
  // fields are taken.
  GetModuleVersionInfo(module, ofModule.productName, ofModule.productVersion, &ofModule.major, &ofModule.minor);
  EXPECT_EQ(Utf8(ofModule.productName), "Prüfmodul");
  EXPECT_EQ(ofModule.minor, 258);
  FreeLibrary(module);
}

TEST_F(VersionInfoTest, WithoutAResourceOrItsTranslationsNothingIsRead) {
  std::string withoutTranslation = ModuleBytes("vqx_version_fields.so");
  // The eleven letters of "Translation" as UTF-16 take 22 bytes. The length is given explicitly
  // because the string would otherwise end at its first zero byte.
  const std::string key("T\0r\0a\0n\0s\0l\0a\0t\0i\0o\0n\0", 22);
  const size_t at = withoutTranslation.find(key);
  ASSERT_NE(at, std::string::npos);
  // Offset 20 is the low byte of the eleventh letter, 10 * 2. Replacing one letter by another
  // moves nothing, so only the lookup by name fails.
  withoutTranslation[at + 20] = 'x';  // "Translatiox": the tree stays whole
  PutFile("C:\\Tools\\untranslated.dll", withoutTranslation);
  PutFile("C:\\Tools\\notes.txt", "not a module");
  PutFile("C:\\Tools\\plain.dll", ModuleBytes("vqx_test_module.so"));
  for (const char* path :
       {"C:\\Tools\\untranslated.dll", "C:\\Tools\\notes.txt", "C:\\Tools\\plain.dll", "C:\\Tools\\missing.dll"}) {
    // Made anew for each path: fields cleared by the previous read would hide a call that clears
    // nothing.
    Fields fields;
    fields.Read(path);
    EXPECT_TRUE(fields.Empty()) << path;
  }
  Fields program;
  // A null module means the running program itself.
  GetModuleVersionInfo(nullptr, program.productName, program.productVersion, &program.major, &program.minor);
  EXPECT_EQ(program.productName[0], 0) << "the test program has no version resource";
  EXPECT_EQ(program.major, 0);
  EXPECT_TRUE(TakeBoxes().empty()) << "version reads never report";
}

// The version found in user32.dll replaces only the major and minor numbers. In the first row they
// become 6.1 while nt stays at the 4 expected for the profile.
TEST_F(VersionInfoTest, TheSystemsUser32NamesTheWindowsVersion) {
  const struct {
    const char* profile;
    const char* module;  // installed as the system folder's user32.dll
    int win9x, nt;
    WORD major, minor;
  } cases[] = {
      {"winxp", "vqx_version_windows7.so", 0, 4, 6, 1},
      {"win98", "vqx_version_me.so", 3, 0, 4, 90},
      {"win2000", "vqx_version_zero.so", 0, 2, 5, 0},  // 0.0 replaces nothing
      {"win2000", nullptr, 0, 2, 5, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.profile) + " " + (c.module ? c.module : "without user32.dll"));
    UseProfile(ProfileNamed(c.profile));
    TCHAR user32[MAX_PATH];
    // Asked after UseProfile, so that the path belongs to the system folder of the profile now in
    // use.
    MakeSystemDirPath(TEXT("user32.dll"), user32);
    if (c.module) PutFile(Utf8(user32), ModuleBytes(c.module));
    // No row expects -1, so a matching 0 must have been written by the call.
    int win9x = -1, nt = -1;
    WORD major = 0, minor = 0;
    GetOsVersion(&win9x, &nt, &major, &minor);
    EXPECT_EQ(win9x, c.win9x);
    EXPECT_EQ(nt, c.nt);
    EXPECT_EQ(major, c.major);
    EXPECT_EQ(minor, c.minor);
  }
}

}  // namespace
}  // namespace vqxtest
