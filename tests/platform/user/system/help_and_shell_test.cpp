// WinHelp requests and ShellExecute: what is accepted, what each refusal
// answers, and the logs tests read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/shell/shell_execute.h"
#include "platform/user/help.h"
#include "platform/user/show_commands.h"
#include "tests/common/machine_fixture.h"

namespace {

using vqxtest::MachineTest;

// ShellExecute returns a status in the shape of a handle. As an integer it can be compared with
// 32, above which lies success, and with the SE_ERR codes.
ULONG_PTR Code(HINSTANCE result) { return reinterpret_cast<ULONG_PTR>(result); }

TEST_F(MachineTest, ShellExecuteOpensExistingFilesAndWebAddressesOnly) {
  // The rows need a real folder and file on the test machine's C: drive. They are made through the
  // host path and then opened by the Windows path.
  std::filesystem::create_directories(HostPath("C:\\Docs"));
  std::ofstream(HostPath("C:\\Docs\\manual.pdf")) << "pdf";
  const struct {
    LPCSTR verb;
    LPCSTR file;
    ULONG_PTR result;  // 0: success (above 32)
  } rows[] = {
      {"open", "C:\\Docs\\manual.pdf", 0},
      {nullptr, "c:\\docs\\MANUAL.PDF", 0},
      {"OPEN", "C:\\Docs", 0},
      {"open", "http://www.example.test/", 0},
      {"open", "HTTPS://www.example.test/", 0},
      {"open", "mailto:someone@example.test", 0},
      {"open", "C:\\Docs\\missing.pdf", SE_ERR_FNF},
      {"open", "", SE_ERR_FNF},
      {"open", nullptr, SE_ERR_FNF},
      {"print", "C:\\Docs\\manual.pdf", SE_ERR_NOASSOC},
      {"open", "javascript:alert(1)", SE_ERR_NOASSOC},
      {"open", "file://C:/Docs/manual.pdf", SE_ERR_NOASSOC},
  };
  // Counts the rows that succeed, six of the twelve, so that the log size can be checked without a
  // fixed number.
  size_t accepted = 0;
  for (const auto& row : rows) {
    const ULONG_PTR result = Code(ShellExecuteA(nullptr, row.verb, row.file, nullptr, nullptr, SW_SHOWNORMAL));
    if (row.result == 0) {
      EXPECT_GT(result, 32u) << (row.file ? row.file : "(null)");
      ++accepted;
    } else {
      EXPECT_EQ(result, row.result) << (row.file ? row.file : "(null)");
    }
  }
  // This is a copy, so the wide call further down does not change it.
  const auto log = platform::ShellExecuteLog();
  ASSERT_EQ(log.size(), accepted) << "only what was accepted is recorded";
  EXPECT_EQ(log[0].verb, "open");
  EXPECT_EQ(log[0].file, "C:\\Docs\\manual.pdf");
  EXPECT_EQ(log[0].show, SW_SHOWNORMAL);

  // The wide call's arguments are read back from the log as narrow text.
  EXPECT_GT(Code(ShellExecuteW(nullptr, u"open", u"C:\\Docs\\manual.pdf", u"-x", u"C:\\Docs", SW_HIDE)), 32u);
  EXPECT_EQ(platform::ShellExecuteLog().back().parameters, "-x");
  EXPECT_EQ(platform::ShellExecuteLog().back().folder, "C:\\Docs");
  platform::ClearShellExecuteLog();
  EXPECT_TRUE(platform::ShellExecuteLog().empty());
}

// HELP_QUIT is accepted without a file, while HELP_CONTENTS without one is refused and leaves no
// entry. Four calls therefore give three records, and the null file of HELP_QUIT is logged as an
// empty string.
TEST_F(MachineTest, WinHelpRequestsAreRecorded) {
  EXPECT_TRUE(WinHelpA(nullptr, "C:\\help\\vqx1.hlp", HELP_FINDER, 0));
  EXPECT_TRUE(WinHelpW(nullptr, u"C:\\help\\vqx1.hlp", HELP_CONTEXT, 17));
  EXPECT_TRUE(WinHelpA(nullptr, nullptr, HELP_QUIT, 0));
  EXPECT_FALSE(WinHelpA(nullptr, nullptr, HELP_CONTENTS, 0));
  const auto log = platform::HelpRequestLog();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].file, "C:\\help\\vqx1.hlp");
  EXPECT_EQ(log[0].command, static_cast<UINT>(HELP_FINDER));
  EXPECT_EQ(log[1].data, 17u);
  EXPECT_EQ(log[2].file, "");
}

}  // namespace
