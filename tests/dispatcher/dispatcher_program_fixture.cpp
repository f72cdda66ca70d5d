// The dispatcher program as the tests start it.
#include "tests/dispatcher/dispatcher_program_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "platform/base/clock.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/process_list.h"
#include "platform/kernel/processes.h"
#include "platform/kernel/sync_objects.h"
#include "platform/kernel/threads.h"
#include "platform/kernel/waits.h"
#include "platform/user/window.h"
#include "support/base/ProductInfo.h"
#include "support/base/text/BoundedText.h"
#include "support/protocol/DispatcherObjectNames.h"
#include "tests/common/test_programs.h"
#include "tests/fixtures/SpoolerSetup.h"

namespace vqxtest {

namespace {

// Runs the dispatcher as separate processes and observes it from outside, through exit codes, its
// published window and two text files. SetUp names those files in the environment, and the started
// programs append message boxes and handler calls to them. Each query reads its file afresh, so it
// can be repeated while a program runs, and a missing file counts as no lines. Processes from
// StartDispatcher are kept in a list that TearDown ends, while dispatchers started by the client
// side are found in the process list.
std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

void DispatcherProgramTest::SetUp() {
  DispatcherMachineTest::SetUp();
  if (HasFatalFailure()) return;
  // The names the client side looks for, as the start-up of a module
  // sets them.
  InitDispatcherObjectNames();
  CopyStringBounded(MutableProductInfo().PipeName, 256, "\\\\.\\pipe\\VQX1_Dispatcher");
  // The programs run in real time.
  platform::UseRealClock();
  // Child processes inherit the environment, so these variables must be set before the first
  // program starts.
  setenv("VQX_MESSAGEBOX", ("file:" + Root() + "/boxes.log").c_str(), 1);
  setenv("VQX_TEST_HANDLER_LOG", (Root() + "/handler.log").c_str(), 1);
  // A leftover value would make OnEndDocA refuse or hang; a test that wants this sets it after
  // SetUp.
  unsetenv("VQX_TEST_HANDLER_END");
}

void DispatcherProgramTest::TearDown() {
  // A dispatcher that a failed test left, also one the client side started.
  if (FindWindowA("VQX1_DispWndClass", nullptr)) (void)RunDispatcher("/kill");
  // The timeout of 0 grants no further grace after the /kill attempt. The /kill process is in this
  // list as well, since StartDispatcher added it.
  for (HANDLE process : started_) {
    (void)EndWithin(process, 0);
    CloseHandle(process);
  }
  started_.clear();
  // Comes after the loop because the search goes by parent and program name, not by the handles
  // held.
  EndDispatchersStartedByTheClient();
  unsetenv("VQX_MESSAGEBOX");
  unsetenv("VQX_TEST_HANDLER_LOG");
  unsetenv("VQX_TEST_HANDLER_END");
  DispatcherMachineTest::TearDown();
}

// The client side starts dispatchers that the test holds no handle of; one
// still ending (or stuck) when the test ends would outlive the test program
// and keep its output open, so that the test runner waits for it.
std::vector<DWORD> DispatcherProgramTest::DispatchersStartedByTheClient() {
  std::vector<DWORD> ids;
  for (const platform::ProcessFacts& facts : platform::RunningProcesses()) {
    if (facts.parent == GetCurrentProcessId() && facts.program.find(u"vqxdis1") != std::u16string::npos) {
      ids.push_back(facts.id);
    }
  }
  return ids;
}

void DispatcherProgramTest::EndDispatchersStartedByTheClient() {
  for (const DWORD id : DispatchersStartedByTheClient()) {
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
    // The process may have ended since it was listed.
    if (!process) continue;
    (void)EndWithin(process, kClientDispatcherExit);
    CloseHandle(process);
  }
}

HANDLE DispatcherProgramTest::StartDispatcher(const std::string& arguments) {
  HANDLE process = StartTestProgram("vqxdis1a " + arguments);
  EXPECT_NE(process, nullptr) << arguments;
  // The list owns the handle and TearDown closes it, so callers must not.
  if (process) started_.push_back(process);
  return process;
}

DWORD DispatcherProgramTest::RunDispatcher(const std::string& arguments, DWORD timeout) {
  HANDLE process = StartDispatcher(arguments);
  // A process that runs out of time is not ended here; it stays in the list until TearDown.
  if (!process || !Ends(process, timeout)) return 0xFFFFFFFF;
  DWORD code = 0xFFFFFFFF;
  (void)GetExitCodeProcess(process, &code);
  return code;
}

DWORD DispatcherProgramTest::SendRecords(const std::vector<std::string>& commands) {
  std::string line = "record_sender --log=" + Root() + "/sender.log";
  for (const std::string& command : commands) line += " \"" + command + "\"";
  // No messages are answered meanwhile, unlike in DispatcherTest::Send, because here the window
  // belongs to another process.
  HANDLE sender = StartTestProgram(line);
  EXPECT_NE(sender, nullptr);
  if (!sender) return 0xFFFFFFFF;
  const DWORD code = ExitCodeOf(sender);
  CloseHandle(sender);
  return code;
}

HWND DispatcherProgramTest::WaitForWindow(DWORD timeout) {
  HWND window = nullptr;
  // The condition stores what it finds, so after a timeout the result is still null.
  WaitUntil([&] { return (window = FindWindowA("VQX1_DispWndClass", nullptr)) != nullptr; }, timeout);
  return window;
}

bool DispatcherProgramTest::Ends(HANDLE process, DWORD timeout) {
  return WaitForSingleObject(process, timeout) == WAIT_OBJECT_0;
}

bool DispatcherProgramTest::EndWithin(HANDLE process, DWORD timeout) {
  if (Ends(process, timeout)) return true;
  TerminateProcess(process, 1);
  // TerminateProcess only starts the ending; the wait makes sure the process is gone on return,
  // even though the answer is false.
  WaitForSingleObject(process, INFINITE);
  return false;
}

bool DispatcherProgramTest::WaitUntil(const std::function<bool()>& condition, DWORD timeout) {
  const DWORD start = GetTickCount();
  while (!condition()) {
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it
    // gives 32. The condition is tested before the time, so a timeout of 0 still tests it once.
    if (GetTickCount() - start >= timeout) return false;
    Sleep(20);
  }
  return true;
}

std::vector<std::string> DispatcherProgramTest::Boxes() const { return ReadLines(Root() + "/boxes.log"); }

std::vector<std::string> DispatcherProgramTest::HandlerCalls() const { return ReadLines(Root() + "/handler.log"); }

bool DispatcherProgramTest::HandlerCalled(const std::string& prefix) const {
  for (const std::string& call : HandlerCalls()) {
    if (call.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

bool DispatcherProgramTest::BoxShown(const std::string& part) const {
  for (const std::string& box : Boxes()) {
    // Matches anywhere in the line, whereas HandlerCalled wants the line to begin with its text.
    if (box.find(part) != std::string::npos) return true;
  }
  return false;
}

std::string DispatcherProgramTest::BinFolder() {
  char self[4096] = {};
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  // readlink adds no terminator, so the length it returns bounds the string. A path
  // "/out/bin/tests" gives "/out/bin"; a failed call gives an empty string.
  std::string path(self, length > 0 ? static_cast<size_t>(length) : 0);
  return path.substr(0, path.rfind('/'));
}

void DispatcherProgramTest::InstallProductPrinter() {
  // Driver and printer carry the names that SetUp put into the product settings.
  TestDriver own;
  own.name = u"Quillmark Vellumpage";
  own.driverPath = u"C:\\Windows\\System32\\spool\\drivers\\w32x86\\3\\vqxgraf1.dll";
  InstallDriver(own);
  InstallPrinter({u"Quillmark Vellumpage", u"Quillmark Vellumpage", u"LPT2:", u"", 0});
}

}  // namespace vqxtest
