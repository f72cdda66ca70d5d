/*
 * Checks how temporary file names are chosen and when a file is made for them. With number 0 the
 * call searches for a free number and creates an empty file; with a given number it just builds
 * the name. The results are compared with the files seen through the host by the fixture's
 * helpers, and injected faults stand in for failing opens.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

#include "platform/base/error.h"
#include "platform/kernel/files.h"
#include "platform/kernel/files/faults.h"
#include "tests/platform/kernel/kernel_fixture.h"

namespace {

using vqxtest::KernelTest;

// Builds the expected name, so NameFor("pre", 0x2A) is "pre002A.tmp". Neither argument is cut
// here: callers pass at most three prefix letters and a number up to 0xFFFF.
std::string NameFor(const char* prefix, unsigned number) {
  char name[32];
  std::snprintf(name, sizeof name, "%s%04X.tmp", prefix, number);
  return name;
}

TEST_F(KernelTest, TempFileNamesAreNewFilesWithTheirNumber) {
  char first[MAX_PATH], second[MAX_PATH];
  // The long prefix counts with its first three letters, and the trailing backslash in the next
  // call must not be doubled.
  const UINT a = GetTempFileNameA("C:\\Windows\\Temp", "prefix", 0, first);
  const UINT b = GetTempFileNameA("C:\\Windows\\Temp\\", "pre", 0, second);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_NE(a, b);
  EXPECT_TRUE(std::regex_match(first, std::regex(R"(C:\\Windows\\Temp\\pre[0-9A-F]{4}\.tmp)"))) << first;
  EXPECT_EQ(std::string(first), "C:\\Windows\\Temp\\" + NameFor("pre", a));
  EXPECT_EQ(std::string(second), "C:\\Windows\\Temp\\" + NameFor("pre", b));
  EXPECT_TRUE(Exists(first));
  EXPECT_EQ(FileContent(second), "");
}

TEST_F(KernelTest, TempFileNeverTakesAnExistingFile) {
  char name[MAX_PATH];
  const UINT first = GetTempFileNameA("C:\\Windows\\Temp", "x", 0, name);
  ASSERT_NE(first, 0u);
  // Numbers are tried in turn: take the next five, in another case.
  std::vector<unsigned> taken;
  // Numbers wrap at 16 bits and skip 0: after 0xFFFE the list is 0xFFFF, 1, 2, 3, 4, 5. The first
  // five become files and the sixth is the expected answer.
  for (unsigned n = first + 1; taken.size() < 6; ++n) {
    if (n % 0x10000 != 0) taken.push_back(n % 0x10000);
  }
  for (size_t i = 0; i < 5; ++i) PutFile("C:\\Windows\\Temp\\" + NameFor("X", taken[i]), "taken");
  ASSERT_EQ(GetTempFileNameA("C:\\Windows\\Temp", "x", 0, name), taken[5]);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(FileContent("C:\\Windows\\Temp\\" + NameFor("X", taken[i])), "taken");
}

TEST_F(KernelTest, TempFileWithAGivenNumberOnlyNamesIt) {
  char16_t name[MAX_PATH];
  // The full number is returned, but the name takes its low 16 bits, 0x234F.
  EXPECT_EQ(GetTempFileNameW(u"C:\\Windows\\Temp", u"ab", 0x1234F, name), 0x1234Fu);
  EXPECT_EQ(std::u16string(name), u"C:\\Windows\\Temp\\ab234F.tmp");
  EXPECT_FALSE(Exists("C:\\Windows\\Temp\\ab234F.tmp"));
}

TEST_F(KernelTest, TempFileFailures) {
  char name[MAX_PATH] = "untouched";
  EXPECT_EQ(GetTempFileNameA("C:\\Missing", "x", 0, name), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
  // The folder has 253 characters and "\x", four digits and ".tmp" add 10, which exceeds MAX_PATH
  // (260). The folder is missing too, so the length must be checked first.
  const std::string deep = "C:\\" + std::string(250, 'd');
  EXPECT_EQ(GetTempFileNameA(deep.c_str(), "x", 0, name), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
  EXPECT_STREQ(name, "untouched");

  platform::InjectFault({platform::FaultOp::Open, u"\\Temp\\", 0, ERROR_FILE_EXISTS});
  EXPECT_EQ(GetTempFileNameA("C:\\Windows\\Temp", "x", 0, name), 0u) << "every name taken";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  platform::ClearFaults();

  // An error other than a taken name is passed on, and no file is left behind. TearDown clears
  // this fault.
  platform::InjectFault({platform::FaultOp::Open, u"\\Temp\\", 1, ERROR_ACCESS_DENIED});
  EXPECT_EQ(GetTempFileNameA("C:\\Windows\\Temp", "x", 0, name), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(FolderNames("C:\\Windows\\Temp").empty());
}

}  // namespace
