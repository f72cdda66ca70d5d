/*
 * Tests how Windows paths are normalised, translated to host paths and back, and used by the
 * directory and drive queries. A path is first made absolute against the current directory, then
 * mapped below the machine root: a drive becomes a lower-case folder, a share goes under unc, and
 * Z: stands for the host's own root. Lookups ignore case by searching for existing entries. The
 * current directory is state shared by the relative forms and tied to the machine root, so tests
 * that depend on it set it first.
 */
#include "platform/kernel/paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/kernel/files.h"
#include "tests/platform/kernel/kernel_fixture.h"

namespace {

using vqxtest::KernelTest;

// Turns the result into one comparable string, with failures as "<error N>". On success the
// returned length excludes the terminator; a length of MAX_PATH or more means that the buffer was
// too small.
std::string FullPath(const std::string& path) {
  char16_t buffer[MAX_PATH];
  const std::u16string wide = platform::Utf16FromUtf8(path);
  const DWORD length = GetFullPathNameW(wide.c_str(), MAX_PATH, buffer, nullptr);
  if (length == 0 || length >= MAX_PATH) return "<error " + std::to_string(GetLastError()) + ">";
  return platform::Utf8FromUtf16(buffer);
}

TEST_F(KernelTest, FullPathsAreNormalisedAsOnWindows) {
  PutFolder("C:\\Work");
  PutFolder("C:\\Work\\Dir");
  ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\Work\\Dir"));
  // The rows show that the drive letter keeps its case, repeated separators collapse and a final
  // one stays. ".." stops at the drive or at the share, and dots and spaces at the end of a part
  // are dropped. "C:y" uses the current directory because C: is the current drive, whereas "D:y"
  // starts at the root of D:. Nothing has to exist, and wildcards pass through.
  const struct {
    const char* path;
    const char* full;
  } cases[] = {
      {"C:\\a\\b", "C:\\a\\b"},
      {"c:/a//b/", "c:\\a\\b\\"},
      {"C:\\a\\.\\b\\..\\c", "C:\\a\\c"},
      {"C:\\..\\..\\x", "C:\\x"},
      {"\\\\srv\\share\\x\\..\\..\\y", "\\\\srv\\share\\y"},
      {"x\\y", "C:\\Work\\Dir\\x\\y"},
      {"..\\y", "C:\\Work\\y"},
      {".", "C:\\Work\\Dir"},
      {"\\y", "C:\\y"},
      {"C:y", "C:\\Work\\Dir\\y"},
      {"D:y", "D:\\y"},
      {"C:\\a\\name. . ", "C:\\a\\name"},
      {"C:\\a.\\b", "C:\\a\\b"},
      {"C:\\a\\*.txt", "C:\\a\\*.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(FullPath(c.path), c.full) << c.path;
  EXPECT_EQ(FullPath(""), "<error 3>");
  // A server without a share is no complete root, so it is refused as a bad path.
  EXPECT_EQ(FullPath("\\\\server"), "<error 161>");
}

TEST_F(KernelTest, FullPathReportsTheFilePartAndTheSizeNeeded) {
  char16_t wide[MAX_PATH];
  LPWSTR widePart = nullptr;
  // 3 for "C:\", 4 for "dir\" and 8 for "file.txt" make 15, without the terminator.
  ASSERT_EQ(GetFullPathNameW(u"C:\\dir\\file.txt", MAX_PATH, wide, &widePart), 15u);
  EXPECT_EQ(std::u16string(widePart), u"file.txt");
  ASSERT_GT(GetFullPathNameW(u"C:\\dir\\", MAX_PATH, wide, &widePart), 0u);
  // A path that ends in a separator has no file part, and the pointer is reset instead of keeping
  // its earlier value.
  EXPECT_EQ(widePart, nullptr);

  // The ANSI file part counts bytes of the code page.
  char ansi[MAX_PATH];
  LPSTR ansiPart = nullptr;
  // The accented letter is one byte in the code page, giving 3 + 4 + 1 + 5 = 13; counted as UTF-8
  // it would be 14, and the file part would point one byte too far.
  ASSERT_EQ(GetFullPathNameA("C:\\caf\xe9\\x.txt", MAX_PATH, ansi, &ansiPart), 13u);
  EXPECT_STREQ(ansi, "C:\\caf\xe9\\x.txt");
  EXPECT_STREQ(ansiPart, "x.txt");

  char small[4] = "abc";
  // When the buffer is too small the result is the size needed with the terminator, 15 + 1 = 16,
  // so it can be used directly for a second call.
  EXPECT_EQ(GetFullPathNameA("C:\\dir\\file.txt", sizeof small, small, nullptr), 16u);
  EXPECT_STREQ(small, "abc") << "nothing is written when it does not fit";
}

TEST_F(KernelTest, WindowsPathsMapUnderTheRoot) {
  // The fourth row climbs further than its drive is deep and still ends below the folder c, so
  // ".." cannot lead out of a drive. Z: alone reaches host paths outside the machine root.
  const struct {
    const char* windows;
    std::string host;
  } cases[] = {
      {"C:\\Windows\\Temp\\x.tmp", Root() + "/c/Windows/Temp/x.tmp"},
      {"d:\\x", Root() + "/d/x"},
      {"\\\\Srv\\Share\\a/b", Root() + "/unc/Srv/Share/a/b"},
      {"C:\\a\\..\\..\\..\\b", Root() + "/c/b"},
      {"Z:\\usr\\lib", "/usr/lib"},
      {"Z:\\", "/"},
  };
  for (const auto& c : cases) {
    std::string host;
    ASSERT_TRUE(platform::HostPathFromWindows(W(c.windows), &host)) << c.windows;
    EXPECT_EQ(host, c.host) << c.windows;
  }
}

TEST_F(KernelTest, LookupsIgnoreCaseAndKeepTheGivenSpellingForNewNames) {
  PutFolder("C:\\Data");
  PutFile("C:\\Data\\MixedCase.TXT", "content");
  std::string host;
  ASSERT_TRUE(platform::HostPathFromWindows(u"c:\\DATA\\mixedcase.txt", &host));
  EXPECT_EQ(host, Root() + "/c/Data/MixedCase.TXT");
  ASSERT_TRUE(platform::HostPathFromWindows(u"C:\\data\\New\\File.txt", &host));
  // The existing folder takes its spelling from the disk ("Data"), while the parts that do not
  // exist yet keep the caller's ("New", "File.txt"). The call succeeds for missing files, as it
  // must for creating them.
  EXPECT_EQ(host, Root() + "/c/Data/New/File.txt");

  HANDLE file = vqxtest::OpenFile("C:\\DATA\\MIXEDCASE.txt", GENERIC_READ, OPEN_EXISTING);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(vqxtest::ReadAll(file), "content");
  CloseHandle(file);

  // An exact match wins over one that differs in case.
  PutFile("C:\\Data\\mixedcase.txt", "exact");
  ASSERT_TRUE(platform::HostPathFromWindows(u"C:\\Data\\mixedcase.txt", &host));
  EXPECT_EQ(host, Root() + "/c/Data/mixedcase.txt");
}

// Besides the reserved punctuation, the list has control characters (01 and a tab, the latter in
// the middle of a path), a wildcard in a server name and a digit used as a drive letter.
TEST_F(KernelTest, NamesWindowsRefusesAreInvalid) {
  const char* names[] = {"C:\\a<b", "C:\\a>b",    "C:\\a:b",        "C:\\a\"b",          "C:\\a|b", "C:\\a?b",
                         "C:\\a*b", "C:\\a\x01z", "C:\\x\\a\tb\\c", "\\\\s?v\\share\\x", "1:\\file"};
  for (const char* name : names) {
    std::string host;
    SetLastError(0);
    EXPECT_FALSE(platform::HostPathFromWindows(W(name), &host)) << name;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME)) << name;
  }
  std::string host;
  // The limit applies to a single name, not to the path: 255 characters are accepted and 256 are
  // not.
  EXPECT_FALSE(platform::HostPathFromWindows(W("C:\\" + std::string(256, 'n')), &host));
  EXPECT_TRUE(platform::HostPathFromWindows(W("C:\\" + std::string(255, 'n')), &host));
}

TEST_F(KernelTest, AnsiNamesAreUtf8OnTheHost) {
  // The byte E9 is converted from the code page, and the file must be found under the UTF-8 bytes
  // C3 A9. Without conversion the host name would not be valid UTF-8.
  HANDLE file = CreateFileA("C:\\caf\xe9.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  EXPECT_TRUE(Exists("C:\\caf\xc3\xa9.txt"));
}

TEST_F(KernelTest, HostPathsMapBackToWindowsPaths) {
  // Host paths are tidied on the way back: doubled slashes and "." parts disappear. A drive folder
  // itself maps to its root with the separator, and a relative path has no counterpart and gives
  // an empty result.
  const struct {
    std::string host;
    const char* windows;
  } cases[] = {
      {Root() + "/c/Windows", "C:\\Windows"},
      {Root() + "/c", "C:\\"},
      {Root() + "/unc/srv/share/a", "\\\\srv\\share\\a"},
      {"/usr//lib/./x.so", "Z:\\usr\\lib\\x.so"},
      {"/", "Z:\\"},
      {"relative/path", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::Utf8FromUtf16(platform::WindowsPathFromHost(c.host)), c.windows);
  // Outside the drives, the root itself is reached through Z: and maps back.
  std::string host;
  // machine.ini lies in the root but in none of the drive folders, so it is expressed through Z:;
  // translating that path again must lead to the same file.
  ASSERT_TRUE(platform::HostPathFromWindows(platform::WindowsPathFromHost(Root() + "/machine.ini"), &host));
  EXPECT_EQ(host, Root() + "/machine.ini");
}

TEST_F(KernelTest, CurrentDirectoryMustExistAndBelongsToTheRoot) {
  char buffer[MAX_PATH];
  ASSERT_EQ(GetCurrentDirectoryA(MAX_PATH, buffer), 3u);
  EXPECT_STREQ(buffer, "C:\\");
  PutFolder("C:\\Work");
  PutFile("C:\\Work\\file", "");
  ASSERT_TRUE(SetCurrentDirectoryA("c:\\work\\"));
  // With no buffer the answer is the size needed, 7 characters for "c:\work" plus the terminator.
  // With room, as in the next call, it is the length alone.
  EXPECT_EQ(GetCurrentDirectoryA(0, nullptr), 8u);
  ASSERT_EQ(GetCurrentDirectoryA(MAX_PATH, buffer), 7u);
  // The spelling given to SetCurrentDirectoryA is kept rather than that on disk, and the final
  // separator is dropped.
  EXPECT_STREQ(buffer, "c:\\work");

  // The error tells which part failed: the last folder is missing, a folder before it is missing,
  // or the target exists but is a file.
  const struct {
    const char* path;
    DWORD error;
  } failures[] = {{"C:\\Missing", ERROR_FILE_NOT_FOUND},
                  {"C:\\Missing\\Deeper", ERROR_PATH_NOT_FOUND},
                  {"C:\\Work\\file", ERROR_DIRECTORY}};
  for (const auto& f : failures) {
    EXPECT_FALSE(SetCurrentDirectoryA(f.path)) << f.path;
    EXPECT_EQ(GetLastError(), f.error) << f.path;
  }
  EXPECT_STREQ(buffer, "c:\\work") << "a failure leaves the current directory";

  // Another machine starts at C:\ again.
  const std::string other = vqxtest::MakeTempFolder();
  // Changing the root discards the current directory, which might not exist on the other machine.
  // The fixture's root is put back before the temporary one is deleted, so that the root in use
  // does not vanish.
  platform::SetMachineRoot(other);
  ASSERT_EQ(GetCurrentDirectoryA(MAX_PATH, buffer), 3u);
  platform::SetMachineRoot(Root());
  vqxtest::RemoveTree(other);
}

TEST_F(KernelTest, SystemFoldersFollowTheProfile) {
  char windows[MAX_PATH], system[MAX_PATH], temp[MAX_PATH];
  ASSERT_GT(GetWindowsDirectoryA(windows, MAX_PATH), 0u);
  ASSERT_GT(GetSystemDirectoryA(system, MAX_PATH), 0u);
  ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
  EXPECT_STREQ(windows, "C:\\Windows");
  EXPECT_STREQ(system, "C:\\Windows\\System32");
  EXPECT_STREQ(temp, "C:\\Windows\\Temp\\");

  // The folders are derived from the active profile, not fixed: this one has its own Windows
  // directory and names the system folder "System" instead of "System32".
  platform::MachineProfile profile = vqxtest::ProfileNamed("win98");
  profile.windowsDirectory = "D:\\WIN98";
  UseProfile(profile);
  char16_t wide[MAX_PATH];
  // "D:\WIN98\System" has 3 + 5 + 1 + 6 = 15 characters.
  ASSERT_EQ(GetSystemDirectoryW(wide, MAX_PATH), 15u);
  EXPECT_EQ(std::u16string(wide), u"D:\\WIN98\\System");
  // Also 15, but for another reason: "D:\WIN98\Temp\" has 14 characters, and a query without a
  // buffer counts the terminator too.
  EXPECT_EQ(GetTempPathW(0, nullptr), 15u);
}

TEST_F(KernelTest, DriveTypesAndFreeSpace) {
  // The share is built on the host one level at a time, since mkdir does not create missing
  // parents.
  ASSERT_EQ(mkdir((Root() + "/unc").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((Root() + "/unc/srv").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((Root() + "/unc/srv/share").c_str(), 0755), 0);
  const struct {
    const char* root;
    UINT type;
  } cases[] = {
      {"C:\\", DRIVE_FIXED},
      {"c:", DRIVE_FIXED},
      {nullptr, DRIVE_FIXED},
      {"Q:\\", DRIVE_NO_ROOT_DIR},
      {"C:\\Windows\\", DRIVE_NO_ROOT_DIR},
      {"\\\\srv\\share\\", DRIVE_REMOTE},
      {"\\\\srv\\other\\", DRIVE_NO_ROOT_DIR},
  };
  for (const auto& c : cases) EXPECT_EQ(GetDriveTypeA(c.root), c.type) << (c.root ? c.root : "null");

  ULARGE_INTEGER available, total, free;
  ASSERT_TRUE(GetDiskFreeSpaceExA("C:\\Windows", &available, &total, &free));
  EXPECT_GT(total.QuadPart, 0u);
  // Real disk figures vary, so just their order is checked: what the caller may use is at most
  // what is free, which is at most the total.
  EXPECT_LE(free.QuadPart, total.QuadPart);
  EXPECT_LE(available.QuadPart, free.QuadPart);
  // The last two results are optional and may be null; the folder must exist, however.
  EXPECT_FALSE(GetDiskFreeSpaceExA("C:\\Missing\\", &available, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(KernelTest, LongAndShortNamesAreThePathItself) {
  char buffer[MAX_PATH] = "c:\\WINDOWS\\temp";
  // Source and destination are the same buffer, so the input must be taken in before the output is
  // written. The text comes back as given, without a shortened name or the spelling on disk.
  EXPECT_EQ(GetShortPathNameA(buffer, buffer, MAX_PATH), 15u);
  EXPECT_STREQ(buffer, "c:\\WINDOWS\\temp");
  char16_t wide[MAX_PATH];
  // Five characters cannot hold the 19 of the path, so the size with terminator, 20, is returned.
  // The path must exist even though it is not changed, as the next call shows.
  EXPECT_EQ(GetLongPathNameW(u"C:\\Windows\\System32", wide, 5), 20u);
  EXPECT_EQ(GetLongPathNameW(u"C:\\Windows\\Missing", wide, MAX_PATH), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

}  // namespace
