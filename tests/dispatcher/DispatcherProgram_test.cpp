// The dispatcher program vqxdis1a as real processes: one dispatcher per
// session, the hand-over of files to it, its command line's actions, its
// pipe, and the recovery of the jobs of a dispatcher that died.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "dispatcher/CDispatcherCommandLineInfo.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/processes.h"
#include "platform/kernel/waits.h"
#include "platform/registry/registry.h"
#include "platform/user/window.h"
#include "support/base/ProductInfo.h"
#include "support/base/text/BoundedText.h"
#include "support/protocol/DispatcherClient.h"
#include "support/protocol/VqStartDoc.h"
#include "support/system/files/CTempFileList.h"
#include "tests/dispatcher/dispatcher_program_fixture.h"

namespace {

using vqxtest::DispatcherProgramTest;

// Builds the text of a start record, its fields parted by bars: Start(41, "Report") gives
// "start|41|Report|Quillmark Vellumpage|vqxui1a.dll". The end record sent after it carries the
// same id.
std::string Start(DWORD id, const std::string& doc) {
  return "start|" + std::to_string(id) + "|" + doc + "|Quillmark Vellumpage|vqxui1a.dll";
}
std::string End(DWORD id, const std::string& file) { return "end|" + std::to_string(id) + "|" + file + "|0"; }

TEST(DispatcherCommandLine, SwitchesAndFilesAreParsed) {
  struct Case {
    std::vector<const char*> arguments;
    bool pipe, silent, verbose, runOnce, restart;
    int explore, kill, housekeeping;
    std::string message;
    std::vector<std::string> files;
  };
  // Each row gives the arguments and then the expected fields in the order of Case. Switches are
  // taken with a slash or a dash and in either letter case, an unknown value such as "some" leaves
  // the full housekeeping, and of two explore switches the last one counts, its trailing "x"
  // ignored, so "/explore=1" and "/Explore=2x" give 2.
  const Case cases[] = {
      {{}, true, false, false, false, false, 0, 0, kHousekeepingFull, "", {}},
      {{"/SILENT", "-Verbose", "/runonce", "/restart"}, true, true, true, true, true, 0, 0, 2, "", {}},
      {{"/kill"}, true, false, false, false, false, 0, 1, 2, "", {}},
      {{"/killall"}, true, false, false, false, false, 0, 2, 2, "", {}},
      {{"/housekeeping=none"}, true, false, false, false, false, 0, 0, kHousekeepingNone, "", {}},
      {{"-HOUSEKEEPING=Minimal"}, true, false, false, false, false, 0, 0, kHousekeepingMinimal, "", {}},
      {{"/housekeeping=some"}, true, false, false, false, false, 0, 0, kHousekeepingFull, "", {}},
      {{"/explore=1", "/Explore=2x"}, true, false, false, false, false, 2, 0, 2, "", {}},
      {{"/msg=100% %s done", "/unknown"}, true, false, false, false, false, 0, 0, 2, "100% %s done", {}},
      {{"C:\\a.vqx", "/pipe", "b c.vqx"}, true, false, false, false, false, 0, 0, 2, "", {"C:\\a.vqx", "b c.vqx"}},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = {"vqxdis1a"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    // The constructor's argument is the pipe's default. It is true for the whole table, so the
    // "/pipe" row shows only that the switch is not mistaken for a file.
    CDispatcherCommandLineInfo info(true);
    info.ParseArguments(static_cast<int>(argv.size()), argv.data());
    const std::string which = c.arguments.empty() ? "(none)" : c.arguments[0];
    EXPECT_EQ(info.m_bPipe, c.pipe) << which;
    EXPECT_EQ(info.m_bSilent, c.silent) << which;
    EXPECT_EQ(info.m_bVerbose, c.verbose) << which;
    EXPECT_EQ(info.m_bRunOnce, c.runOnce) << which;
    EXPECT_EQ(info.m_bRestart, c.restart) << which;
    EXPECT_EQ(info.m_nExplore, c.explore) << which;
    EXPECT_EQ(info.m_nKill, c.kill) << which;
    EXPECT_EQ(info.m_nHousekeeping, c.housekeeping) << which;
    EXPECT_EQ(info.m_strMessage, c.message) << which;
    EXPECT_EQ(info.m_files, c.files) << which;
  }
  // Without the switch the pipe follows the system (off on Windows 9x).
  CDispatcherCommandLineInfo nine(false);
  const char* pipeArgv[] = {"vqxdis1a", "-pipe"};
  EXPECT_FALSE(nine.m_bPipe);
  nine.ParseArguments(2, pipeArgv);
  EXPECT_TRUE(nine.m_bPipe);
}

TEST_F(DispatcherProgramTest, FirstStartRunsAndASecondStartHandsItsFilesOver) {
  InstallHandler();
  InstallProductPrinter();
  HANDLE first = StartDispatcher("/verbose");
  HWND window = WaitForWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(WaitUntil([&] { return BoxShown("has started"); }));
  EXPECT_TRUE(HandlerCalled("OnDispatcherStartup 1 1 1"));

  const std::string a = MakeJobFile("a.vqx"), b = MakeJobFile("b.vqx");
  EXPECT_EQ(RunDispatcher("/verbose \"" + a + "\" \"" + b + "\""), 0u);
  EXPECT_TRUE(BoxShown("handed to"));
  // The first process opens both, in order; the second made no window. The
  // second job's handler is the library's second: the library stayed
  // loaded between them.
  EXPECT_TRUE(WaitUntil([&] { return HandlerCalled("OnEndDocA returns h2 2147483650"); }));
  std::vector<std::string> ends;
  for (const std::string& call : HandlerCalls()) {
    // The log also holds "OnEndDocA returns h2 ..." lines; the "h" after the blank picks the calls
    // and leaves the returns out.
    if (call.rfind("OnEndDocA h", 0) == 0) ends.push_back(call);
  }
  ASSERT_EQ(ends.size(), 2u);
  // Files opened from a command line get ids counted up from 2147483649, which is 0x80000001, so
  // the first file has that id and the second 2147483650.
  EXPECT_NE(ends[0].find("2147483649 Quillmark Vellumpage " + a), std::string::npos) << ends[0];
  EXPECT_NE(ends[1].find("2147483650 Quillmark Vellumpage " + b), std::string::npos) << ends[1];
  EXPECT_EQ(FindWindowA("VQX1_DispWndClass", nullptr), window);
  EXPECT_FALSE(Ends(first, 0));
}

TEST_F(DispatcherProgramTest, KillEndsTheSessionsDispatcherAndANewOneStartsAfterIt) {
  // None running.
  EXPECT_EQ(RunDispatcher("/kill"), 0u);
  EXPECT_TRUE(BoxShown("is not running"));

  HANDLE first = StartDispatcher("");
  ASSERT_NE(WaitForWindow(), nullptr);
  EXPECT_EQ(RunDispatcher("/kill"), 0u);
  EXPECT_TRUE(BoxShown("has been stopped"));
  EXPECT_TRUE(Ends(first, 15000));

  // The kill does not stay in force for the next dispatcher.
  HANDLE second = StartDispatcher("");
  ASSERT_NE(WaitForWindow(), nullptr);
  // A stop request still in force would end this process too, so it has to outlast this wait.
  EXPECT_FALSE(Ends(second, 1500));
}

TEST_F(DispatcherProgramTest, RestartReplacesTheRunningDispatcher) {
  HANDLE old = StartDispatcher("");
  ASSERT_NE(WaitForWindow(), nullptr);
  HANDLE fresh = StartDispatcher("/restart /verbose");
  // The old process must be gone before the window is looked up below; otherwise the window found
  // could still be the old one.
  EXPECT_TRUE(Ends(old, 15000));
  EXPECT_TRUE(WaitUntil([&] { return BoxShown("has started"); }));
  EXPECT_FALSE(Ends(fresh, 0));
  EXPECT_NE(WaitForWindow(), nullptr);
}

TEST_F(DispatcherProgramTest, RunOnceDoesTheHousekeepingAndEnds) {
  InstallHandler();
  EXPECT_EQ(RunDispatcher("/runonce"), 0u);
  const std::vector<std::string> calls = HandlerCalls();
  ASSERT_FALSE(calls.empty());
  // A dispatcher that stays logs "1 1 1" here, as the first start's test expects; with /runonce
  // the last figure is 0.
  EXPECT_EQ(calls[0], "OnDispatcherStartup 1 1 0");
  EXPECT_FALSE(HandlerCalled("CreateHandlerA"));
  EXPECT_EQ(FindWindowA("VQX1_DispWndClass", nullptr), nullptr);
}

TEST_F(DispatcherProgramTest, WithoutHousekeepingTheFirstStartIsTheDispatcherButOpensNothing) {
  InstallHandler();
  InstallProductPrinter();
  const std::string file = MakeJobFile("typed.vqx");
  HANDLE bare = StartDispatcher("/housekeeping=none \"" + file + "\"");
  ASSERT_NE(WaitForWindow(), nullptr);
  EXPECT_FALSE(Ends(bare, 1000));
  // The log is empty, so neither the startup call nor a job's handler call was made: the file on
  // the command line is left alone.
  EXPECT_TRUE(HandlerCalls().empty());
}

TEST_F(DispatcherProgramTest, AWindowThatCannotBePublishedEndsTheStartWithTheSystemsReason) {
  // A file where the published windows' folder belongs.
  ASSERT_TRUE(mkdir((Root() + "/run").c_str(), 0700) == 0 || errno == EEXIST);
  std::FILE* blocker = std::fopen((Root() + "/run/windows").c_str(), "w");
  ASSERT_NE(blocker, nullptr);
  std::fclose(blocker);
  // The exit code is 0 although no window could be published, so the failure has to be looked for
  // in the boxes.
  EXPECT_EQ(RunDispatcher("/housekeeping=none"), 0u);
  std::string shown;
  for (const std::string& line : Boxes()) shown += line + "\n";
  const std::string call = "could not create main dispatcher window: PublishWindow failed.\n\n";
  const size_t at = shown.find(call);
  ASSERT_NE(at, std::string::npos) << shown;
  // In the log " -> " and the answer follow a box's text. Finding it right after the two line
  // breaks would mean that the system gave no reason.
  EXPECT_NE(shown.substr(at + call.size(), 4), " -> ") << "the system's text follows: " << shown;
}

TEST_F(DispatcherProgramTest, AMessageTextIsShownAsItStands) {
  EXPECT_EQ(RunDispatcher("/runonce /housekeeping=none \"/msg=50% of %s %d\""), 0u);
  // The "]" before the text and the arrow after it show that nothing was added, and the surviving
  // "%s" and "%d" that the text was not used as a format.
  EXPECT_TRUE(BoxShown("] 50% of %s %d -> 1"));
}

TEST_F(DispatcherProgramTest, TheJobsOfADispatcherThatDiedAreRecoveredAtTheNextStart) {
  InstallHandler();
  InstallProductPrinter();
  // The handler keeps the job, as a viewer window the user leaves open.
  setenv("VQX_TEST_HANDLER_END", "hang", 1);
  HANDLE first = StartDispatcher("");
  ASSERT_NE(WaitForWindow(), nullptr);
  const std::string file = MakeJobFile("printed.vqx");
  ASSERT_EQ(SendRecords({Start(41, "Report"), End(41, file)}), 0u);
  ASSERT_TRUE(WaitUntil([&] { return HandlerCalled("OnEndDocA h1 41"); }));
  // The process gets no chance to tidy up, so the file and its entry in the recovery list are what
  // is left of the job.
  TerminateProcess(first, 9);
  ASSERT_TRUE(Ends(first, 15000));
  EXPECT_TRUE(FileExists(file));

  // Child processes inherit the environment, so the variable goes before the next start; otherwise
  // the second handler would keep the job as well.
  unsetenv("VQX_TEST_HANDLER_END");
  StartDispatcher("");
  ASSERT_NE(WaitForWindow(), nullptr);
  ASSERT_TRUE(WaitUntil([&] { return HandlerCalled("OnEndDocA returns"); }));
  int ends = 0;
  for (const std::string& call : HandlerCalls()) {
    if (call.rfind("OnEndDocA h", 0) == 0 && call.find(file) != std::string::npos) ++ends;
  }
  // The call log spans both dispatchers: the file was handed over once before the kill and once at
  // recovery, so 2 means that it was recovered exactly once.
  EXPECT_EQ(ends, 2);
  // Taken by its handler: no longer listed for recovery (the dispatcher
  // takes it off the list once the handler's call has returned).
  EXPECT_TRUE(WaitUntil([] { return CTempFileList().CountExisting() == 0; }, 10000));
}

TEST_F(DispatcherProgramTest, ThePrintingSideStartsTheDispatcherFromTheDriverFolderOnce) {
  // Installed under the system's name for it ("vqxdis1.exe" on Windows NT).
  std::string installed = ProductInfo.DispatcherProgram;
  // Cuts the four characters of the extension: "vqxdis1.exe" becomes "vqxdis1".
  installed.resize(installed.size() - 4);
  ASSERT_EQ(symlink((BinFolder() + "/vqxdis1a").c_str(), (driverFolder_ + "/" + installed).c_str()), 0);
  ASSERT_EQ(symlink((BinFolder() + "/vqxr132.so").c_str(), (driverFolder_ + "/vqxr132.so").c_str()), 0);
  ASSERT_EQ(FindWindowA("VQX1_DispWndClass", nullptr), nullptr);
  // The leading :: picks the client library's function; without it the fixture's own
  // StartDispatcher would be meant.
  EXPECT_EQ(::StartDispatcher("/housekeeping=minimal", nullptr), 1);
  HWND window = FindWindowA("VQX1_DispWndClass", nullptr);
  ASSERT_NE(window, nullptr);
  // Found, not started again: a second start's process hands over and ends.
  // (Killed before it ends, it could find no dispatcher and become the next.)
  EXPECT_EQ(::StartDispatcher("/housekeeping=minimal", nullptr), 1);
  EXPECT_EQ(FindWindowA("VQX1_DispWndClass", nullptr), window);
  EXPECT_TRUE(WaitUntil([&] { return DispatchersStartedByTheClient().size() == 1; }));
  EXPECT_EQ(FindWindowA("VQX1_DispWndClass", nullptr), window);
  EXPECT_EQ(RunDispatcher("/kill"), 0u);
  EXPECT_TRUE(WaitUntil([] { return FindWindowA("VQX1_DispWndClass", nullptr) == nullptr; }));
}

class DispatcherPipeTest : public DispatcherProgramTest {
 protected:
  // Tries again until the dispatcher's pipe can be opened, since it may come up later than the
  // window. On a timeout the handle stays null, which is why the callers assert on it; they also
  // close it.
  HANDLE OpenDispatcherPipe() {
    HANDLE pipe = nullptr;
    EXPECT_TRUE(WaitUntil([&] { return FindDispatcher(nullptr, ProductInfo.PipeName, 0, nullptr, &pipe) != 0; }));
    return pipe;
  }
  // Writes `bytes` as one message; then whether the server still answers
  // request 201 on the same connection.
  bool AnswersAfter(HANDLE pipe, const std::vector<BYTE>& bytes) {
    DWORD written = 0;
    if (!WriteFile(pipe, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) return false;
    WCHAR text[MAX_PATH];
    return SendPipeTextRequest(pipe, DISPCMD_GETUSERHIVE, text, MAX_PATH) != 0;
  }
};

TEST_F(DispatcherPipeTest, RequestsAreAnsweredInOrderOnOneConnection) {
  InstallHandler();
  InstallProductPrinter();
  StartDispatcher("");
  // Under a parallel suite the program has been seen to end with its
  // internal error about the main window: the boxes say so when it does.
  std::string boxes;
  // The lambda runs only when the check fails, because gtest evaluates the streamed message only
  // then; so the boxes are read after the wait.
  ASSERT_NE(WaitForWindow(), nullptr) << [&] {
    for (const std::string& box : Boxes()) boxes += box + "\n";
    return boxes;
  }();
  HANDLE pipe = OpenDispatcherPipe();
  ASSERT_NE(pipe, nullptr);

  WCHAR hive[MAX_PATH] = {};
  ASSERT_TRUE(SendPipeTextRequest(pipe, DISPCMD_GETUSERHIVE, hive, MAX_PATH));
  EXPECT_NE(hive[0], 0);
  VqStartDoc* record = VqStartDoc::Allocate();
  record->JobId = 77;
  record->JobType = 1;
  record->SetDocName("Piped");
  record->SetPrinterName("Quillmark Vellumpage");
  record->SetHandlerName("vqxui1a.dll");
  DWORD reply = 0;
  EXPECT_TRUE(SendPipeRequestDword(pipe, DISPCMD_STARTDOC, record, record->GetSize(), &reply));
  VqStartDoc::Free(record);
  EXPECT_EQ(reply, 1u);
  EXPECT_TRUE(HandlerCalled("OnStartDocA h1 77"));

  WCHAR path[MAX_PATH] = {};
  ASSERT_TRUE(SendPipeTextRequest(pipe, DISPCMD_GETOUTPUTFILE, path, MAX_PATH));
  char ansi[MAX_PATH] = {};
  // Keeps the low byte of each character, which is enough for a path in plain ASCII; the bound
  // leaves the last element as the terminating zero.
  for (int i = 0; path[i] && i < MAX_PATH - 1; ++i) ansi[i] = static_cast<char>(path[i]);
  EXPECT_NE(std::string(ansi).find("\\~VQ"), std::string::npos) << ansi;
  // OPEN_EXISTING makes nothing, so the open succeeds only if the dispatcher has created the file
  // already; a size of 0 shows that it is still empty.
  HANDLE made = CreateFileA(ansi, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(made, INVALID_HANDLE_VALUE) << ansi;
  EXPECT_EQ(GetFileSize(made, nullptr), 0u);
  CloseHandle(made);
  CloseHandle(pipe);
}

TEST_F(DispatcherPipeTest, MalformedMessagesEndOnlyTheirConnection) {
  StartDispatcher("");
  ASSERT_NE(WaitForWindow(), nullptr);
  // Three bytes are fewer than a four-byte request code. Each size gets a new connection, because
  // the one before has been ended.
  for (const size_t size : {size_t{3}, size_t{2049}}) {
    HANDLE pipe = OpenDispatcherPipe();
    ASSERT_NE(pipe, nullptr);
    std::vector<BYTE> bytes(size, 0xC9);
    EXPECT_FALSE(AnswersAfter(pipe, bytes)) << size;
    CloseHandle(pipe);
  }
  // A request without a window's record (an unknown code) is answered 0, and
  // the connection goes on.
  HANDLE pipe = OpenDispatcherPipe();
  ASSERT_NE(pipe, nullptr);
  // Starts at 5 so that the 0 must have come from the server.
  DWORD reply = 5;
  EXPECT_TRUE(SendPipeRequestDword(pipe, 77, nullptr, 0, &reply));
  EXPECT_EQ(reply, 0u);
  // The bytes are 201 as a little-endian DWORD, a well-formed request.
  EXPECT_TRUE(AnswersAfter(pipe, {201, 0, 0, 0}));
  CloseHandle(pipe);
}

TEST_F(DispatcherPipeTest, AnIdleClientDoesNotHoldUpTheEnd) {
  HANDLE dispatcher = StartDispatcher("");
  ASSERT_NE(WaitForWindow(), nullptr);
  // The connection is opened and left without a request, so the stop has to get past it.
  HANDLE pipe = OpenDispatcherPipe();
  ASSERT_NE(pipe, nullptr);
  EXPECT_EQ(RunDispatcher("/kill"), 0u);
  EXPECT_TRUE(Ends(dispatcher, 15000));
  WCHAR text[MAX_PATH];
  // The client's end is still open, but its request must fail and not wait for a server that has
  // gone.
  EXPECT_FALSE(SendPipeTextRequest(pipe, DISPCMD_GETUSERHIVE, text, MAX_PATH));
  CloseHandle(pipe);
}

}  // namespace
