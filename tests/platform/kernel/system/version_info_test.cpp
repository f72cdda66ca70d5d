// Version resources of the project's modules: written by the resource
// compiler into an ELF section, read back by GetFileVersionInfo and
// VerQueryValue.
#include "platform/kernel/version_info.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/kernel/system/elf_section.h"
#include "tests/platform/kernel/kernel_fixture.h"

namespace vqxtest {
namespace {

// Gives the tests the usual two steps of a version query: Block asks for the size and fetches the
// resource, and Text looks up one string in it. Values that VerQueryValue returns point into the
// block, so the vector must outlive them.
class VersionInfoTest : public KernelTest {
 protected:
  // The Windows path of a host file outside the machine root (drive Z:).
  static std::u16string OnZ(const std::string& host) {
    std::u16string path = u"Z:";
    // Each byte becomes one UTF-16 unit, which is right for ASCII paths only.
    for (char c : host) path += c == '/' ? u'\\' : static_cast<char16_t>(c);
    return path;
  }
  // The whole block of a module, in a buffer of the size asked for.
  static std::vector<unsigned char> Block(const std::u16string& path, DWORD* size = nullptr) {
    // Starting at 1 shows that the call itself sets the handle to 0.
    DWORD handle = 1;
    const DWORD needed = GetFileVersionInfoSizeW(path.c_str(), &handle);
    EXPECT_EQ(handle, 0u);
    if (size) *size = needed;
    std::vector<unsigned char> block(needed);
    // The result is empty both when there is no resource and when reading it fails, so callers
    // check for that before they query.
    if (needed && !GetFileVersionInfoW(path.c_str(), 0, needed, block.data())) block.clear();
    return block;
  }
  // A text value through the W form, without its terminator.
  static std::u16string Text(const std::vector<unsigned char>& block, const char16_t* subBlock) {
    LPVOID value = nullptr;
    UINT length = 0;
    // The length of a text includes its terminator. Length 0 is caught here because the minus one
    // below would wrap around.
    if (!VerQueryValueW(block.data(), subBlock, &value, &length) || length == 0) return u"(none)";
    return std::u16string(static_cast<const char16_t*>(value), length - 1);
  }
};

TEST_F(VersionInfoTest, TheResourceLibraryTellsItsVersion) {
  const std::vector<unsigned char> block = Block(OnZ(BinFolder() + "/vqxr132.dll"));
  ASSERT_FALSE(block.empty());
  LPVOID value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &value, &length));
  // Binary values are measured in bytes: one pair of two WORDs is 4.
  ASSERT_EQ(length, 4u);
  // The low word is the language 0x0409 and the high word the code page 0x04E4, which is 1252. The
  // table names below put the language first: "040904e4".
  EXPECT_EQ(*static_cast<const DWORD*>(value), 0x04E40409u);
  EXPECT_EQ(Text(block, u"\\StringFileInfo\\040904e4\\ProductName"), u"Quillmark Vellumpage");
  EXPECT_EQ(Text(block, u"\\stringfileinfo\\040904E4\\companyname"), u"Quillmark Software") << "keys without case";
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", &value, &length));
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
  EXPECT_EQ(fixed->dwSignature, static_cast<DWORD>(VS_FFI_SIGNATURE));
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00010001u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0u);
  EXPECT_FALSE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040904e4\\Missing", &value, &length));
  // A failed query also resets the length, which was still the size of the fixed info.
  EXPECT_EQ(length, 0u);
  EXPECT_FALSE(VerQueryValueW(block.data(), u"\\StringFileInfo\\04070000\\ProductName", &value, &length));
}

TEST_F(VersionInfoTest, AModuleInTheSystemFolderGivesItsTextsInBothForms) {
  // The ELF module is stored under a .dll name, and the query below finds it in another case.
  std::filesystem::copy_file(BinFolder() + "/vqx_version_module.so", HostPath("C:\\Windows\\System32\\user32.dll"));
  const std::vector<unsigned char> block = Block(u"C:\\Windows\\System32\\USER32.DLL");
  ASSERT_FALSE(block.empty());
  EXPECT_EQ(Text(block, u"\\StringFileInfo\\040704E4\\CompanyName"), u"M\u00FCller & S\u00F6hne");
  LPVOID value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", &value, &length));
  EXPECT_EQ(static_cast<const VS_FIXEDFILEINFO*>(value)->dwFileVersionMS, 0x00050001u);
  // A version is four words in two DWORDs: 0x00050001 holds 5 and 1, and this one 2600 and 5512,
  // so together 5.1.2600.5512.
  EXPECT_EQ(static_cast<const VS_FIXEDFILEINFO*>(value)->dwFileVersionLS, (2600u << 16) | 5512u);

  // The A forms: texts in the ANSI code page, in the block's second half.
  std::vector<unsigned char> ansi(GetFileVersionInfoSizeA("C:\\Windows\\System32\\user32.dll", nullptr));
  ASSERT_TRUE(
      GetFileVersionInfoA("C:\\Windows\\System32\\user32.dll", 0, static_cast<DWORD>(ansi.size()), ansi.data()));
  ASSERT_TRUE(VerQueryValueA(ansi.data(), "\\StringFileInfo\\040704E4\\ProductName", &value, &length));
  // The literal is split because the "f" after \xFC would be read as another hex digit. The
  // returned length counts the terminator, so the expected string carries one as well.
  const std::string expected = std::string("Pr\xFC") + "fmodul" + '\0';
  EXPECT_EQ(std::string(static_cast<const char*>(value), length), expected);
  // The converted text must lie in the second half; writing it over the UTF-16 original would
  // spoil the wide query that follows.
  EXPECT_GE(static_cast<unsigned char*>(value), ansi.data() + ansi.size() / 2);
  EXPECT_EQ(Text(ansi, u"\\StringFileInfo\\040704E4\\ProductName"), u"Pr\u00FCfmodul") << "the tree is intact";

  // A block filled with the tree alone still answers binary queries.
  std::vector<unsigned char> half(ansi.size());
  // Half the size holds the tree but leaves no room for converted text. The translation is
  // returned as it stands in the tree, while the text query has to fail.
  ASSERT_TRUE(
      GetFileVersionInfoA("C:\\Windows\\System32\\user32.dll", 0, static_cast<DWORD>(half.size() / 2), half.data()));
  EXPECT_TRUE(VerQueryValueA(half.data(), "\\VarFileInfo\\Translation", &value, &length));
  EXPECT_FALSE(VerQueryValueA(half.data(), "\\StringFileInfo\\040704E4\\ProductName", &value, &length));
}

TEST_F(VersionInfoTest, TheSectionIsWhatTheBinaryToolsSee) {
  const std::string module = BinFolder() + "/vqx_version_module.so";
  const std::string dumped = Root() + "/section.bin";
  const std::string command =
      "objcopy -O binary --only-section=.vqx_version '" + module + "' '" + dumped + "' 2>/dev/null";
  // Without the tool there is nothing to compare with, so the test is skipped and does not fail.
  if (std::system(command.c_str()) != 0) GTEST_SKIP() << "objcopy is not installed";
  std::ifstream in(dumped, std::ios::binary);
  std::stringstream expected;
  expected << in.rdbuf();
  std::string read;
  ASSERT_EQ(platform::ReadElfSection(module, ".vqx_version", &read), platform::ElfRead::Found);
  EXPECT_EQ(read, expected.str());
}

TEST_F(VersionInfoTest, FilesWithoutAGoodResourceAreRefused) {
  PutFile("C:\\notes.txt", "no module");
  const std::string module = BinFolder() + "/vqx_version_module.so";
  std::ifstream in(module, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  std::string damaged = bytes.str();
  // The key is "VS_VERSION_INFO" in UTF-16, 15 characters of two bytes. The explicit 30 is needed
  // because the string would otherwise end at the first zero byte.
  const std::string key("V\0S\0_\0V\0E\0R\0S\0I\0O\0N\0_\0I\0N\0F\0O\0", 30);
  const size_t root = damaged.find(key);
  ASSERT_NE(root, std::string::npos);
  // Three WORDs stand before the key: length, value length and type. Six bytes back is therefore
  // the block's length, which becomes 0xFFFF or 65535.
  damaged[root - 6] = '\xFF';
  damaged[root - 5] = '\xFF';  // a length that leaves the section
  PutFile("C:\\damaged.dll", damaged);
  // The first 200 bytes still begin like an ELF file but lack the rest, and get the same error as
  // plain text.
  PutFile("C:\\truncated.dll", bytes.str().substr(0, 200));
  struct Case {
    std::u16string path;
    DWORD error;
  } cases[] = {
      {u"C:\\missing.dll", ERROR_FILE_NOT_FOUND},
      {u"C:\\nowhere\\x.dll", ERROR_PATH_NOT_FOUND},
      {u"C:\\notes.txt", ERROR_RESOURCE_DATA_NOT_FOUND},
      {u"C:\\truncated.dll", ERROR_RESOURCE_DATA_NOT_FOUND},
      {u"C:\\damaged.dll", ERROR_INVALID_DATA},
      {OnZ(BinFolder() + "/vqx_test_module.so"), ERROR_RESOURCE_TYPE_NOT_FOUND},
  };
  // The errors tell the causes apart: no file, no folder, no complete module, a broken resource,
  // and a sound module without a version resource.
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(GetFileVersionInfoSizeW(c.path.c_str(), nullptr), 0u) << platform::Utf8FromUtf16(c.path);
    EXPECT_EQ(GetLastError(), c.error) << platform::Utf8FromUtf16(c.path);
  }
}

}  // namespace
}  // namespace vqxtest
