// The dispatcher client against a fake dispatcher in another process (by
// window and by pipe), against a squatter of another user and against
// dispatchers that die, hang or answer garbage; the pipe names of a
// session, the command line, and deadlines across the tick-count wrap.
#include "support/protocol/DispatcherClient.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/base/tstring.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/module.h"
#include "platform/kernel/pipes.h"
#include "platform/kernel/pipes/pipe_names.h"
#include "platform/kernel/pipes/unix_socket.h"
#include "platform/kernel/processes.h"
#include "platform/kernel/sync_objects.h"
#include "platform/kernel/threads.h"
#include "platform/kernel/waits.h"
#include "platform/user/message_queue.h"
#include "platform/user/messagebox.h"
#include "platform/user/window.h"
#include "support/base/ProductInfo.h"
#include "support/protocol/DispatcherObjectNames.h"
#include "support/protocol/Pipes.h"
#include "support/protocol/VqEndDoc.h"
#include "support/protocol/VqStartDoc.h"
#include "support/system/SystemInfo.h"
#include "support/system/files/DriverPaths.h"
#include "tests/common/pipe_squatter.h"
#include "tests/common/test_programs.h"
#include "tests/support/support_fixture.h"

namespace vqxtest {
namespace {

// Gives each test a filled product record, a log file under the test's root and a list of the fake
// dispatchers it started. The tests run the client in this process and the fakes in others, then
// compare what the client returned with what a fake logged.
class DispatcherClientTest : public SupportTest {
 protected:
  void SetUp() override {
    SupportTest::SetUp();
    ProductInfoRecord& info = MutableProductInfo();
    lstrcpyn(info.PipeName, TEXT("\\\\.\\pipe\\VQX1_Dispatcher"), 256);
    lstrcpyn(info.DispatcherTitle, TEXT("Vellumpage Dispatcher"), 40);
    lstrcpyn(info.AppTitle, TEXT("Vellumpage"), 128);
    lstrcpyn(info.AppTitleFull, TEXT("Quillmark Vellumpage"), 128);
    GetOsVersion(&info.Win9xLevel, &info.NtLevel, &info.OsMajor, &info.OsMinor);
    // Comes after the names and Windows levels are in the record it is given.
    SelectInstalledFileNames(info);
    InitDispatcherObjectNames();
    logPath_ = Root() + "/fake.log";
  }
  void TearDown() override {
    // A test may have killed its fake already. Its handle is still open, so ending it again does
    // no harm, and it is closed here once; tests therefore must not close it themselves.
    for (HANDLE fake : fakes_) {
      TerminateProcess(fake, 0);
      WaitForSingleObject(fake, INFINITE);
      CloseHandle(fake);
    }
    SupportTest::TearDown();
  }

  // Starts the fake dispatcher with `arguments` and waits until it offers
  // what it was asked to.
  HANDLE StartFake(const std::string& arguments) {
    // A fresh name for each start, so that a fake is not taken as ready on the signal of an
    // earlier one.
    const std::string readyName = "FakeReady" + std::to_string(++started_);
    // Made before the program starts, so that the event exists when the fake looks for it by name.
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, readyName.c_str());
    HANDLE fake = StartTestProgram("fake_dispatcher --ready=" + readyName + " --log=" + logPath_ + " " + arguments);
    EXPECT_NE(fake, nullptr);
    if (!fake) return nullptr;
    // The process is waited for along with the event: a fake that dies early ends the wait at once
    // with the second index, which fails the check, instead of using up the ten seconds.
    HANDLE both[2] = {ready, fake};
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 10000), WAIT_OBJECT_0) << "the fake dispatcher is ready";
    CloseHandle(ready);
    fakes_.push_back(fake);
    return fake;
  }

  // The fake's log, one entry a line.
  std::vector<std::string> Log() const {
    // A log that was never written gives an empty list, the same as a fake that received nothing.
    std::vector<std::string> lines;
    std::ifstream in(logPath_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // An open pipe to the fake, found as the client finds it.
  HANDLE OpenFakePipe() {
    HWND window = nullptr;
    HANDLE pipe = nullptr;
    // Looks once, without a time-out. The caller owns the pipe and has to close it; null comes
    // back when none was found.
    EXPECT_EQ(FindDispatcher(nullptr, ProductInfo.PipeName, 0, &window, &pipe), 1);
    return pipe;
  }

  std::string logPath_;
  std::vector<HANDLE> fakes_;
  pid_t squatter_ = 0;
  int started_ = 0;
};

// TCHAR is one type in each character build, so one of the two overloads goes unused there and
// would draw a warning.
[[maybe_unused]] std::string Narrow(const char* text) { return text; }
[[maybe_unused]] std::string Narrow(const WCHAR* text) { return platform::Utf8FromUtf16(text); }

// A record from VqStartDoc::Allocate goes back through VqStartDoc::Free, not through delete.
struct StartDocDeleter {
  void operator()(VqStartDoc* r) const { VqStartDoc::Free(r); }
};

// The texts are fixed because the logs expected below contain them and the size they give the
// record.
std::unique_ptr<VqStartDoc, StartDocDeleter> StartRecord(DWORD job) {
  std::unique_ptr<VqStartDoc, StartDocDeleter> record(VqStartDoc::Allocate());
  record->JobId = job;
  record->JobType = 1;
  record->SetDocName("Report");
  record->SetPrinterName("Vellumpage");
  record->SetHandlerName("vqxui1a.dll");
  return record;
}

TEST_F(DispatcherClientTest, PipeNamesFollowTheSession) {
  // The session is written as eight upper-case hexadecimal digits, so 0x1A2B becomes 00001A2B. Of
  // these cases, session 0 with the services loaded is the one with a second name, that of session
  // -1.
  struct Case {
    bool servicesLoaded;
    DWORD session;
    const TCHAR* first;
    const TCHAR* second;
  } cases[] = {
      {true, 0, TEXT("\\\\.\\pipe\\D_00000000"), TEXT("\\\\.\\pipe\\D_FFFFFFFF")},
      {true, 2, TEXT("\\\\.\\pipe\\D_00000002"), TEXT("")},
      {true, 0x1A2B, TEXT("\\\\.\\pipe\\D_00001A2B"), TEXT("")},
      {false, 0xFFFFFFFF, TEXT("\\\\.\\pipe\\D_FFFFFFFF"), TEXT("")},
  };
  for (const Case& c : cases) {
    TCHAR first[MAX_PATH], second[MAX_PATH];
    // The result is the number of names; an unused second name must come back as an empty string.
    EXPECT_EQ(MakeDispatcherPipeNames(TEXT("\\\\.\\pipe\\D"), c.servicesLoaded, c.session, first, second),
              c.second[0] ? 2 : 1);
    EXPECT_EQ(lstrcmp(first, c.first), 0) << c.session;
    EXPECT_EQ(lstrcmp(second, c.second), 0) << c.session;
  }
}

TEST_F(DispatcherClientTest, TheSearchTriesTheSessionsPipeThenTheFallback) {
  // Session 0 finds a server under either name. Session 2 has its own name alone, so a server
  // under _FFFFFFFF stays unseen.
  const struct {
    DWORD session;
    const char* served;
    bool found;
  } rows[] = {
      {0, "_00000000", true},
      {0, "_FFFFFFFF", true},
      {2, "_00000002", true},
      {2, "_FFFFFFFF", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.session) + row.served);
    platform::MachineProfile profile = ProfileNamed("winxp");
    profile.sessionId = row.session;
    UseProfile(profile);
    HANDLE fake = StartFake(std::string("--pipe --pipe-name=\\\\.\\pipe\\VQX1_Dispatcher") + row.served);
    HANDLE pipe = nullptr;
    EXPECT_EQ(LocateDispatcher(0, nullptr, &pipe), row.found ? 1 : 0);
    EXPECT_EQ(pipe != nullptr, row.found);
    EXPECT_EQ(WaitForDispatcher(0), row.found ? 1 : 0);
    if (pipe) CloseHandle(pipe);
    // Killed and waited for, so that the next row cannot find this row's server.
    TerminateProcess(fake, 0);
    WaitForSingleObject(fake, INFINITE);
    EXPECT_EQ(WaitForDispatcher(0), 0) << "gone with its killed server, whose socket is left";
  }
}

TEST_F(DispatcherClientTest, TheCommandLineQuotesTheProgramAlways) {
  TCHAR path[MAX_PATH] = {};
  ASSERT_GT(GetDriverPath(TEXT("vqxdis1.exe"), path), 0);
  const std::basic_string<TCHAR> program = path;
  TCHAR line[kDispatcherCommandLineSize];
  // The call succeeds with a buffer although this test puts no program in the driver folder; the
  // test that really starts one passes null here.
  EXPECT_EQ(StartDispatcher(TEXT("/restart"), line), 1);
  EXPECT_EQ(line, TEXT("\"") + program + TEXT("\" /restart"));
  // Null and empty arguments give the same line, with no blank after the closing quote.
  for (LPCTSTR none : {static_cast<LPCTSTR>(nullptr), TEXT("")}) {
    BuildDispatcherCommandLine(none, line);
    EXPECT_EQ(line, TEXT("\"") + program + TEXT("\""));
  }
  // With the quoted path in front, 400 letters are more than the buffer takes; the line must fill
  // it and keep its terminating zero.
  const std::basic_string<TCHAR> longArguments(400, TEXT('a'));
  BuildDispatcherCommandLine(longArguments.c_str(), line);
  EXPECT_EQ(lstrlen(line), kDispatcherCommandLineSize - 1) << "cut to the buffer";

  // Without a driver folder there is no full path, and the program is not
  // named at all: a bare name would be looked for beside whoever starts it.
  MutableProductInfo().Environment = TEXT("Windows Elsewhere");
  ASSERT_EQ(GetDriverPath(TEXT("vqxdis1.exe"), path), 0);
  BuildDispatcherCommandLine(TEXT("/restart"), line);
  EXPECT_EQ(line, std::basic_string<TCHAR>());
  EXPECT_EQ(StartDispatcher(nullptr, nullptr), 0) << "nothing started";
}

TEST_F(DispatcherClientTest, WithNeitherWindowNorPipeTheSenderIsTold) {
  UseTestStrings();
  platform::ClearMessageBoxLog();
  // Starts at 99 so that the check for 0 proves the reply was cleared on failure.
  DWORD reply = 99;
  const DWORD job = 7;
  EXPECT_EQ(SendToDispatcher(DISPCMD_ABORTDOC, &job, sizeof job, &reply, nullptr, nullptr), kDispatchNoDispatcher);
  EXPECT_EQ(reply, 0u);
  EXPECT_EQ(PostToDispatcher(WM_USER, 1, 2, nullptr, nullptr), kDispatchNoDispatcher);
  const auto log = platform::MessageBoxLog();
  // One message box for each of the two failed calls, the send and the post.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].text, "No Vellumpage Dispatcher for Quillmark Vellumpage.");
  EXPECT_EQ(log[0].style & MB_ICONERROR, static_cast<UINT>(MB_ICONERROR));
}

TEST_F(DispatcherClientTest, ASearchWithoutTimeOutLooksOnceAndPumpsNothing) {
  // The test clock stands at 5000, so any pause in the search would show in the tick count.
  platform::UseTestClock(SYSTEMTIME{2026, 12, 4, 17, 12, 0, 0, 0}, 5000);
  MSG message;
  PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE);  // makes the thread's queue
  // A message to this thread that a search pumping messages would have taken out of the queue.
  ASSERT_TRUE(PostThreadMessage(GetCurrentThreadId(), WM_USER + 1, 0, 0));
  EXPECT_EQ(WaitForDispatcher(0), 0);
  EXPECT_EQ(GetTickCount(), 5000u) << "no pause";
  EXPECT_TRUE(PeekMessage(&message, nullptr, WM_USER + 1, WM_USER + 1, PM_REMOVE)) << "still waiting";
  EXPECT_EQ(GetDispatcherWindow(0), nullptr);
  EXPECT_EQ(WakeDispatcher(), 0);
}

TEST_F(DispatcherClientTest, WakingSetsAnImmediateTimerOnTheDispatchersWindow) {
  // Registered for this program's module, so that the class can be taken
  // back and the test run again in the same process.
  const HINSTANCE module = GetModuleHandle(nullptr);
  WNDCLASS windowClass{};
  windowClass.lpfnWndProc = DefWindowProc;
  windowClass.hInstance = module;
  windowClass.lpszClassName = TEXT("VQX1_DispWndClass");
  ASSERT_TRUE(RegisterClass(&windowClass));
  HWND window =
      CreateWindowEx(0, TEXT("VQX1_DispWndClass"), TEXT(""), 0, 0, 0, 1, 1, nullptr, nullptr, module, nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(GetDispatcherWindow(0), window);
  // No pipe is served in this test, so the window has to be enough.
  EXPECT_EQ(WaitForDispatcher(0), 1) << "the window alone is a dispatcher";
  EXPECT_EQ(WakeDispatcher(), 1);
  MSG message;
  // No message loop runs here; the timer message is taken straight from the queue, and its wParam
  // is the timer's id, 0.
  ASSERT_TRUE(PeekMessage(&message, window, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_EQ(message.wParam, 0u);
  // The window goes first, since a class cannot be unregistered while a window of it exists.
  EXPECT_TRUE(DestroyWindow(window));
  EXPECT_TRUE(UnregisterClass(TEXT("VQX1_DispWndClass"), module));
}

TEST_F(DispatcherClientTest, ASearchEndsAtItsDeadlineAcrossTheTickWrap) {
  // Starts where the deadline wraps past 2^32, where the tick count steps
  // over its wrap just after the deadline (an unsigned comparison would
  // then wait for 49 days), just after the wrap, and far from it.
  for (const ULONGLONG start : {0xFFFFFFFFull - 100, 0xFFFFFFFFull - 1020, 0x100000000ull + 10, 5000ull}) {
    SCOPED_TRACE(start);
    platform::UseTestClock(SYSTEMTIME{2026, 12, 4, 17, 12, 0, 0, 0}, start);
    const DWORD before = GetTickCount();
    // Nothing has this window class and no pipe is served, so the search has to use up its whole
    // second.
    EXPECT_EQ(FindDispatcher(TEXT("VQX1_NoSuchClass"), ProductInfo.PipeName, 1000, nullptr, nullptr), 0);
    // Unsigned subtraction stays right across the wrap: from 0xFFFFFF9B to 899 it gives 899 + 101
    // = 1000.
    const DWORD waited = GetTickCount() - before;
    EXPECT_GE(waited, 1000u);
    // The search notices its deadline between pauses, so it may overrun a little; two pauses are
    // allowed.
    EXPECT_LT(waited, 1000u + 2 * kDispatcherSearchPause);
  }
}

TEST_F(DispatcherClientTest, AQuitMessageEndsTheSearchAndStaysPosted) {
  platform::UseTestClock(SYSTEMTIME{2026, 12, 4, 17, 12, 0, 0, 0}, 5000);
  // The quit message is waiting before the search begins, and 30 seconds leave no doubt about
  // which of the two ended it.
  PostQuitMessage(4);
  EXPECT_EQ(WaitForDispatcher(30000), 0);
  EXPECT_LT(GetTickCount(), 5000u + 30000) << "ended before its deadline";
  MSG message;
  // If the search kept the quit message, the caller's own message loop would never end. The exit
  // code 4 has to survive too.
  ASSERT_TRUE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(message.wParam, 4u);
}

TEST_F(DispatcherClientTest, RecordsAndQuestionsGoThroughThePipe) {
  StartFake("--pipe");
  HWND window = nullptr;
  HANDLE pipe = nullptr;
  ASSERT_EQ(LocateDispatcher(1000, &window, &pipe), 1);
  // This fake offers a pipe and no window, so what follows can travel by the pipe alone.
  EXPECT_EQ(window, nullptr);
  ASSERT_NE(pipe, nullptr);
  EXPECT_EQ(WaitForDispatcher(0), 1) << "the pipe alone is a dispatcher";

  auto start = StartRecord(11);
  DWORD reply = 0;
  EXPECT_EQ(SendToDispatcher(DISPCMD_STARTDOC, start.get(), start->GetSize(), &reply, nullptr, pipe), kDispatchDone);
  EXPECT_EQ(reply, 1u);
  // Another version makes the fake answer 0. The send still counts as done: the result tells
  // whether the exchange worked, the reply what the dispatcher said.
  start->Version = 1;
  EXPECT_EQ(SendToDispatcher(DISPCMD_STARTDOC, start.get(), start->GetSize(), &reply, nullptr, pipe), kDispatchDone);
  EXPECT_EQ(reply, 0u) << "the dispatcher's answer, passed on";
  VqEndDoc* end = VqEndDoc::Allocate();
  end->JobId = 11;
  end->SetFileName("C:\\Spool\\job0011.vqx");
  EXPECT_EQ(SendToDispatcher(DISPCMD_ENDDOC, end, end->GetSize(), &reply, nullptr, pipe), kDispatchDone);
  VqEndDoc::Free(end);
  const DWORD job = 12;
  // The reply pointer may be null when the caller does not want the answer.
  EXPECT_EQ(SendToDispatcher(DISPCMD_ABORTDOC, &job, sizeof job, nullptr, nullptr, pipe), kDispatchDone);
  EXPECT_EQ(PostToDispatcher(WM_USER + 3, 5, 6, nullptr, pipe), kDispatchDone);

  WCHAR text[MAX_PATH];
  ASSERT_EQ(SendPipeTextRequest(pipe, DISPCMD_GETOUTPUTFILE, text, MAX_PATH), 1);
  EXPECT_EQ(std::u16string(text), u"C:\\Spool\\job0001.vqx");
  ASSERT_EQ(SendPipeTextRequest(pipe, DISPCMD_GETUSERHIVE, text, MAX_PATH), 1);
  EXPECT_EQ(std::u16string(text), u"S-1-5-21-7-1003");
  // The path has 20 characters and cannot fit in 8. The refused reply still has to be taken off
  // the pipe, or the next request would read its remains as its own answer.
  WCHAR small[8];
  EXPECT_EQ(SendPipeTextRequest(pipe, DISPCMD_GETOUTPUTFILE, small, 8), 0) << "longer than the buffer";
  EXPECT_EQ(small[0], 0);
  ASSERT_EQ(SendPipeTextRequest(pipe, DISPCMD_GETUSERHIVE, text, MAX_PATH), 1) << "the pipe is in step again";
  CloseHandle(pipe);

  // An entry gives the way, the command, the size in bytes and the contents. The 46 bytes are
  // texts of 6, 10 and 11 characters with a zero each, 30 together, and 16 more. WM_USER + 3 is
  // logged as 1027. The request with the small buffer is listed too, since it failed after the
  // fake had received it.
  const std::vector<std::string> expected = {
      "pipe 1 46 Report|Vellumpage|vqxui1a.dll|11",
      "pipe 1 46 Report|Vellumpage|vqxui1a.dll|11",
      "pipe 2 37 C:\\Spool\\job0011.vqx|11",
      "pipe 3 4 12",
      "pipe post 1027 5 6",
      "pipe 200 0 ",
      "pipe 201 0 ",
      "pipe 200 0 ",
      "pipe 201 0 ",
  };
  EXPECT_EQ(Log(), expected);
}

TEST_F(DispatcherClientTest, RecordsGoThroughTheWindowWhenThereIsOne) {
  HANDLE fake = StartFake("--window --pipe");
  HWND window = nullptr;
  HANDLE pipe = nullptr;
  ASSERT_EQ(LocateDispatcher(0, &window, &pipe), 1);
  ASSERT_NE(window, nullptr);
  ASSERT_NE(pipe, nullptr);
  EXPECT_EQ(GetDispatcherWindow(0), window);
  EXPECT_EQ(WakeDispatcher(), 0) << "a timer is set only on a window of this thread";

  auto start = StartRecord(21);
  DWORD reply = 0;
  // Both ways are offered, and the log below shows that the window was taken.
  EXPECT_EQ(SendToDispatcher(DISPCMD_STARTDOC, start.get(), start->GetSize(), &reply, window, pipe), kDispatchDone);
  EXPECT_EQ(reply, 1u);
  EXPECT_EQ(PostToDispatcher(WM_USER + 9, 1, 2, window, pipe), kDispatchDone);
  CloseHandle(pipe);
  // The wParam of WM_QUIT becomes the exit code, so the 5 below proves that the message arrived as
  // posted.
  EXPECT_EQ(PostToDispatcher(WM_QUIT, 5, 0, window, nullptr), kDispatchDone);
  EXPECT_EQ(ExitCodeOf(fake), 5u);
  const std::vector<std::string> expected = {"window 1 46 Report|Vellumpage|vqxui1a.dll|21", "window post 1033 1 2"};
  EXPECT_EQ(Log(), expected);
  EXPECT_EQ(GetDispatcherWindow(0), nullptr) << "gone with its process";
}

TEST_F(DispatcherClientTest, StartDispatcherStartsTheProgramAndWaitsForIt) {
  TCHAR folder[MAX_PATH] = {};
  ASSERT_GT(GetDriverPath(nullptr, folder), 0);
  // The driver folder is a Windows path; the directory and the link are made at its place on the
  // host.
  const std::string hostFolder = HostPath(Narrow(folder));
  ASSERT_EQ(system(("mkdir -p '" + hostFolder + "'").c_str()), 0);
  char self[PATH_MAX] = {};
  // readlink writes no terminating zero, so one byte of the zeroed buffer is kept back for it.
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  std::string bin = self;
  bin.resize(bin.find_last_of('/'));
  // The fake stands in for the product's program, under its name without the .exe.
  ASSERT_EQ(symlink((bin + "/fake_dispatcher").c_str(), (hostFolder + "/vqxdis1").c_str()), 0);

  // Nothing may be running yet, or the window found below could belong to another dispatcher.
  EXPECT_EQ(WaitForDispatcher(0), 0);
  ASSERT_EQ(StartDispatcher(TEXT("/restart"), nullptr), 1);
  HWND window = GetDispatcherWindow(0);
  ASSERT_NE(window, nullptr) << "the started program's window";
  // The test has no handle of this process and it is not in fakes_, so TearDown cannot end it; the
  // message has to.
  EXPECT_TRUE(PostMessage(window, WM_QUIT, 0, 0));
}

// A server of the dispatcher's pipe run by another user: refused, so the
// client finds no dispatcher and sends it nothing.
TEST_F(DispatcherClientTest, APipeOfAnotherUserIsNoDispatcher) {
  TCHAR first[MAX_PATH], second[MAX_PATH];
  GetDispatcherPipeNames(ProductInfo.PipeName, first, second);
  if (geteuid() != 0) {
    // Without root no process of another user can be made: the client is
    // told to expect another user, which the real server then is not.
    StartFake("--pipe");
    // One more than this user's id is certain to differ from the user that runs the fake.
    platform::ExpectPeerUserForTests(static_cast<long>(geteuid()) + 1);
  } else {
    const std::string name = Narrow(first);
    // The squatter takes the bare name after the last backslash: D_00000002 for
    // \\.\pipe\D_00000002.
    squatter_ = StartPipeSquatter(platform::Utf16FromUtf8(name.substr(name.rfind('\\') + 1)));
    ASSERT_GT(squatter_, 0);
  }
  // Waiting asks whether the pipe is there, while locating opens it and looks at who serves it;
  // hence 1 here and 0 below.
  EXPECT_EQ(WaitForDispatcher(0), 1) << "the pipe exists";
  HANDLE pipe = nullptr;
  EXPECT_EQ(LocateDispatcher(0, nullptr, &pipe), 0);
  EXPECT_EQ(pipe, nullptr);
  // Cleared so that the error read below can come from OpenPipe alone.
  SetLastError(0);
  EXPECT_EQ(OpenPipe(first, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  platform::ExpectPeerUserForTests(-1);
  StopPipeSquatter(squatter_);
}

// The system, not the server, tells who serves the pipe: a server of
// another account (here the local system, as a client that runs as another
// user sees a process of root) is no dispatcher, under the session's name
// and under the name of session -1 that every session shares, and is sent
// nothing.
TEST_F(DispatcherClientTest, AServerOfAnotherAccountIsSentNothing) {
  if (geteuid() != 0) GTEST_SKIP() << "without root, the pipe itself refuses another user's server";
  // Session 0 looks under both names, so the refusal has to hold for each.
  for (const char* served : {"_00000000", "_FFFFFFFF"}) {
    SCOPED_TRACE(served);
    platform::MachineProfile profile = ProfileNamed("winxp");
    profile.sessionId = 0;
    UseProfile(profile);
    HANDLE fake = StartFake(std::string("--pipe --pipe-name=\\\\.\\pipe\\VQX1_Dispatcher") + served);
    HANDLE pipe = nullptr;
    // First the same server is accepted as this user's, so that the later refusal can be due to
    // nothing but the changed account.
    ASSERT_EQ(LocateDispatcher(0, nullptr, &pipe), 1) << "this user's";
    ULONG server = 0;
    ASSERT_TRUE(GetNamedPipeServerProcessId(pipe, &server));
    EXPECT_EQ(server, GetProcessId(fake));
    CloseHandle(pipe);
    // Root's processes are the local system's to a client of another user.
    platform::ExpectPeerUserForTests(static_cast<long>(geteuid()) + 1000);
    EXPECT_EQ(WaitForDispatcher(0), 1) << "the pipe is there";
    pipe = nullptr;
    EXPECT_EQ(LocateDispatcher(0, nullptr, &pipe), 0);
    EXPECT_EQ(pipe, nullptr);
    // Ends the pretence; otherwise the next round would refuse its own fake in the first search.
    platform::ExpectPeerUserForTests(-1);
    TerminateProcess(fake, 0);
    WaitForSingleObject(fake, INFINITE);
  }
  // Read after both rounds. The pipes opened and closed on the way leave no entry, so an empty log
  // means that no command arrived.
  EXPECT_EQ(Log(), std::vector<std::string>{}) << "nothing was sent";
}

// A server that never takes its clients (its one instance's queue full, as
// a program that listens and never accepts leaves it): the search gives up
// at its time-out instead of waiting in the connection for ever.
TEST_F(DispatcherClientTest, ASearchForAPipeThatNeverAcceptsEndsAtItsTimeOut) {
  TCHAR first[MAX_PATH], second[MAX_PATH];
  GetDispatcherPipeNames(ProductInfo.PipeName, first, second);
  const std::string name = Narrow(first);
  const std::u16string leaf = platform::Utf16FromUtf8(name.substr(name.rfind('\\') + 1));
  ASSERT_FALSE(WaitNamedPipe(first, 0));  // makes the folder
  const int lock = open(platform::pipes::LockFileOf(leaf).c_str(), O_CREAT | O_RDWR, 0600);
  const DWORD shape[6] = {PIPE_ACCESS_DUPLEX, 1, 1, 0, 0, 50};
  // The lock belongs to the open descriptor and is held until the descriptor is closed at the end
  // of the test.
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  ASSERT_EQ(pwrite(lock, shape, sizeof shape, 0), static_cast<ssize_t>(sizeof shape));
  const std::string socketPath = platform::pipes::InstanceFileOf(leaf, "0~0");
  // The pipe's instance is made by hand as a listening socket with no backlog, from which nothing
  // is ever accepted.
  const int listening = platform::ListenOnSocket(socketPath, 0);
  ASSERT_GE(listening, 0);
  const int taken = platform::ConnectSocket(socketPath);  // fills the queue
  ASSERT_GE(taken, 0);
  // Real time, not the test clock, because a connection that blocks would not move a test clock
  // on.
  const ULONGLONG before = GetTickCount64();
  HANDLE pipe = nullptr;
  EXPECT_EQ(LocateDispatcher(2000, nullptr, &pipe), 0);
  const ULONGLONG waited = GetTickCount64() - before;
  EXPECT_GE(waited, 2000u);
  EXPECT_LT(waited, 4000u) << "ended at its time-out";
  SetLastError(0);
  EXPECT_EQ(OpenPipe(first, 0), nullptr);
  // A pipe whose server takes no one is reported as busy, not as missing.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PIPE_BUSY));
  for (int fd : {taken, listening, lock}) close(fd);
}

TEST_F(DispatcherClientTest, ADispatcherThatDiesHangsOrTalksGarbageFailsTheRequest) {
  struct Case {
    const char* mode;
    DWORD code;
    DWORD error;
  } cases[] = {
      {"die", DISPCMD_STARTDOC, ERROR_BROKEN_PIPE},           {"silent", DISPCMD_STARTDOC, ERROR_SEM_TIMEOUT},
      {"garbage", DISPCMD_STARTDOC, ERROR_INVALID_DATA},      {"garbage", DISPCMD_ENDDOC, ERROR_MORE_DATA},
      {"garbage", DISPCMD_GETOUTPUTFILE, ERROR_INVALID_DATA}, {"garbage", DISPCMD_GETUSERHIVE, ERROR_INVALID_DATA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.code));
    HANDLE fake = StartFake(std::string("--pipe --mode=") + c.mode);
    HANDLE pipe = OpenFakePipe();
    ASSERT_NE(pipe, nullptr);
    // Only the silent dispatcher is waited out; the others answer (or die)
    // at once, and a short time-out would turn a slow answer on a loaded
    // machine into a time-out.
    const bool silent = std::string(c.mode) == "silent";
    const DWORD timeout = silent ? 100 : 5000;
    ASSERT_TRUE(platform::SetPipeTimeout(pipe, timeout));
    const ULONGLONG before = GetTickCount64();
    SetLastError(0);
    // The two text requests have the highest codes, 200 and 201, and go through their own
    // function; the others send a record.
    if (c.code >= DISPCMD_GETOUTPUTFILE) {
      WCHAR text[MAX_PATH];
      EXPECT_EQ(SendPipeTextRequest(pipe, c.code, text, MAX_PATH), 0);
      EXPECT_EQ(text[0], 0) << "nothing of a bad reply is kept";
    } else {
      // A start record serves for DISPCMD_ENDDOC as well, since these cases are about the reply
      // and not about what was sent.
      auto start = StartRecord(1);
      DWORD reply = 99;
      EXPECT_EQ(SendToDispatcher(c.code, start.get(), start->GetSize(), &reply, nullptr, pipe), kDispatchFailed);
      EXPECT_EQ(reply, 0u);
    }
    EXPECT_EQ(GetLastError(), c.error);
    // The silent case has to end within 100 + 3000 milliseconds, the others within 8000.
    EXPECT_LT(GetTickCount64() - before, timeout + 3000u) << "no hang";
    // The same pipe is used again: had any of the garbage been left unread, this request would
    // take it for its answer.
    if (std::string(c.mode) == "garbage") {
      const DWORD job = 3;
      DWORD reply = 0;
      EXPECT_EQ(SendToDispatcher(DISPCMD_ABORTDOC, &job, sizeof job, &reply, nullptr, pipe), kDispatchDone)
          << "a bad reply is read to its end";
      EXPECT_EQ(reply, 1u);
    }
    CloseHandle(pipe);
    // Also done for the fake that died by itself, so that each row starts with the pipe's name
    // free.
    TerminateProcess(fake, 0);
    WaitForSingleObject(fake, INFINITE);
  }
}

}  // namespace
}  // namespace vqxtest
