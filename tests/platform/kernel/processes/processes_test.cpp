// Processes: the command line taken apart, programs found and started
// without a shell, exit codes, termination, and waits on processes.
#include "platform/kernel/processes.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/base/clock.h"
#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/kernel/module.h"
#include "platform/kernel/process_list.h"
#include "platform/kernel/processes/command_line.h"
#include "platform/kernel/sync_objects.h"
#include "platform/kernel/thread_input.h"
#include "platform/kernel/threads.h"
#include "platform/kernel/waits.h"
#include "tests/platform/kernel/helper_process.h"
#include "tests/platform/kernel/kernel_fixture.h"

namespace vqxtest {
namespace {

// Runs real child processes, mostly a small helper program, through the Windows process calls and
// checks what they report. Start launches a command line and fills a PROCESS_INFORMATION, whose
// handles the tests wait on, query and finally release with CloseBoth. The splitting of command
// lines is tested alone, without a process. Other tests cover program lookup, folder and
// environment, waits under a real and a test clock, and process lists. A helper told to sleep has
// to be terminated by its test, since closing the handles does not end it.
class ProcessesTest : public KernelTest {
 protected:
  // Starts `commandLine` as it stands; fills `information`.
  static BOOL Start(const std::string& commandLine, PROCESS_INFORMATION* information, const char* folder = nullptr,
                    DWORD flags = 0, LPVOID environment = nullptr) {
    // CreateProcessA takes a writable command line, so it gets a copy and the caller's string
    // stays untouched.
    std::string copy = commandLine;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    return CreateProcessA(nullptr, copy.data(), nullptr, nullptr, FALSE, flags, environment, folder, &startup,
                          information);
  }

  // Releases the handles only; a process that is still running goes on.
  static void CloseBoth(const PROCESS_INFORMATION& information) {
    CloseHandle(information.hProcess);
    CloseHandle(information.hThread);
  }
};

// The program name follows simpler rules than the rest: backslashes in it are plain, so "prog\" in
// quotes gives prog\. In later arguments backslashes count only before a quote, where each pair
// gives one. Three and a quote give a backslash and a literal quote; two and a quote give one
// backslash and open a quoted part. A doubled quote inside quotes is a literal quote, and an
// unclosed quote runs to the end of the line.
TEST(CommandLine, IsTakenApartByTheWindowsRules) {
  struct Case {
    const char16_t* line;
    std::vector<std::u16string> arguments;
  } cases[] = {
      {u"", {}},
      {u"   ", {}},
      {u"prog", {u"prog"}},
      {u"prog a  b\tc", {u"prog", u"a", u"b", u"c"}},
      {u"\"C:\\Program Files\\x.exe\" arg", {u"C:\\Program Files\\x.exe", u"arg"}},
      {u"C:\\dir\\\"x y\" z", {u"C:\\dir\\\"x", u"y z"}},
      {u"\"prog\\\" rest", {u"prog\\", u"rest"}},
      {u"p \"a b\" c", {u"p", u"a b", u"c"}},
      {u"p a\\\\\\b", {u"p", u"a\\\\\\b"}},
      {u"p a\\\\\\\"b", {u"p", u"a\\\"b"}},
      {u"p a\\\\\"b c\"", {u"p", u"a\\b c"}},
      {u"p \"a\"\"b\"", {u"p", u"a\"b"}},
      {u"p \"\"", {u"p", u""}},
      {u"p \"unclosed arg", {u"p", u"unclosed arg"}},
      {u"p a\"b c\"d", {u"p", u"ab cd"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::SplitCommandLine(c.line), c.arguments) << platform::Utf8FromUtf16(c.line);
  }
}

TEST_F(ProcessesTest, TheProgramGetsItsArgumentsWithoutAShell) {
  PROCESS_INFORMATION information{};
  const std::string out = HostPath("C:\\args.txt");
  // A shell would expand $HOME, run `id` and split at the semicolon. Here they must arrive as
  // ordinary text, along with an escaped quote and an empty argument.
  ASSERT_TRUE(Start("kernel_helper args \"" + out + "\" \"two words\" $HOME `id` ;ls a\\\"b \"\"", &information));
  EXPECT_EQ(information.dwProcessId, GetProcessId(information.hProcess));
  // The first thread shares the process's id, as the main thread does on Linux.
  EXPECT_EQ(information.dwThreadId, information.dwProcessId);
  EXPECT_EQ(ExitCodeOf(information.hProcess), 0u);
  EXPECT_EQ(WaitForSingleObject(information.hThread, 0), WAIT_OBJECT_0) << "its first thread ended with it";
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  // The helper writes one argument to a line, so the empty last one shows as the second of the two
  // closing line breaks.
  EXPECT_EQ(text.str(), "kernel_helper\nargs\n" + out + "\ntwo words\n$HOME\n`id`\n;ls\na\"b\n\n");
  CloseBoth(information);
}

TEST_F(ProcessesTest, ExitCodesAndTermination) {
  PROCESS_INFORMATION information{};
  // The helper's file has no extension, so this also checks that .exe in a command line still
  // finds it.
  ASSERT_TRUE(Start("kernel_helper.exe exit 37", &information));
  EXPECT_EQ(ExitCodeOf(information.hProcess), 37u);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(information.hThread, &code));
  EXPECT_EQ(code, 37u);
  CloseBoth(information);

  ASSERT_TRUE(Start("kernel_helper sleep", &information));
  ASSERT_TRUE(GetExitCodeProcess(information.hProcess, &code));
  // A running process has no exit code yet; the query succeeds all the same and gives
  // STILL_ACTIVE.
  EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
  ASSERT_TRUE(TerminateProcess(information.hProcess, 0x1234));
  // A Unix exit status carries only 8 bits, which would leave 0x34 of 0x1234. The full value has
  // to come back.
  EXPECT_EQ(ExitCodeOf(information.hProcess), 0x1234u);
  SetLastError(0);
  EXPECT_FALSE(TerminateProcess(information.hProcess, 1)) << "it has ended";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CloseBoth(information);

  ASSERT_TRUE(Start("kernel_helper sleep", &information));
  // Ends the child by a signal from outside the Windows calls, so the code must be derived from
  // how the child died.
  kill(static_cast<pid_t>(information.dwProcessId), SIGSEGV);
  EXPECT_EQ(ExitCodeOf(information.hProcess), 0xC0000005u) << "a crash reads as an access violation";
  CloseBoth(information);
}

TEST_F(ProcessesTest, ProgramsAreFoundByTheirWindowsPathOnly) {
  PutFolder("C:\\My Programs");
  // Copied without .exe, while the command line below asks for helper.exe.
  const std::string copy = HostPath("C:\\My Programs\\helper");
  std::filesystem::copy_file(BinFolder() + "/kernel_helper", copy);
  PutFile("C:\\notes.txt", "not a program");
  // A decoy that exits with 5, so the exit code tells whether it ran or the helper did.
  PutFile("C:\\Program", "#!/bin/sh\nexit 5\n");
  chmod(HostPath("C:\\Program").c_str(), 0755);
  PROCESS_INFORMATION information{};
  ASSERT_TRUE(Start("\"C:\\My Programs\\helper.exe\" exit 4", &information));
  EXPECT_EQ(ExitCodeOf(information.hProcess), 4u);
  CloseBoth(information);

  // The first line has no quotes, so its program is C:\My and the search ends there. The others
  // tell apart a missing file, a missing folder, a file that is no program, and a folder named as
  // the program.
  struct Case {
    const char* line;
    DWORD error;
  } cases[] = {
      {"C:\\My Programs\\helper.exe exit 4", ERROR_FILE_NOT_FOUND},  // not tried piece by piece
      {"C:\\missing.exe", ERROR_FILE_NOT_FOUND},
      {"C:\\nowhere\\x.exe", ERROR_PATH_NOT_FOUND},
      {"C:\\notes.txt", ERROR_BAD_EXE_FORMAT},
      {"\"C:\\My Programs\"", ERROR_ACCESS_DENIED},
      {"no_such_program", ERROR_FILE_NOT_FOUND},
      {"", ERROR_FILE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_FALSE(Start(c.line, &information)) << c.line;
    EXPECT_EQ(GetLastError(), c.error) << c.line;
  }
  // "C:\Program" is only run when it is what the command line names.
  ASSERT_TRUE(Start("C:\\Program Files\\helper.exe", &information));
  // The program name ends at the first space, which makes it C:\Program; the 5 is the decoy's.
  EXPECT_EQ(ExitCodeOf(information.hProcess), 5u);
  CloseBoth(information);
  SetLastError(0);
  // Starting suspended is refused outright, so no child is left running here.
  EXPECT_FALSE(Start("kernel_helper sleep", &information, nullptr, CREATE_SUSPENDED));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
}

TEST_F(ProcessesTest, TheNewProcessGetsItsFolderAndEnvironment) {
  PutFolder("C:\\Work");
  PROCESS_INFORMATION information{};
  // The relative file name lands in the folder given to the child, and with no environment block
  // the child inherits this process's VQX_ROOT.
  ASSERT_TRUE(Start("kernel_helper env here.txt VQX_ROOT", &information, "C:\\Work"));
  EXPECT_EQ(ExitCodeOf(information.hProcess), 0u);
  CloseBoth(information);
  EXPECT_EQ(FileContent("C:\\Work\\here.txt"), Root()) << "the same machine";

  // Each entry ends with a zero and the block with one more. The last one is the zero the compiler
  // adds to the literal.
  const char block[] = "A=1\0WANTED=from the block\0";
  ASSERT_TRUE(Start("kernel_helper env out.txt WANTED", &information, "C:\\Work", 0, const_cast<char*>(block)));
  EXPECT_EQ(ExitCodeOf(information.hProcess), 0u);
  CloseBoth(information);
  EXPECT_EQ(FileContent("C:\\Work\\out.txt"), "from the block");
  SetLastError(0);
  EXPECT_FALSE(Start("kernel_helper exit 0", &information, "C:\\Missing"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
}

TEST_F(ProcessesTest, WaitsOnAProcessKeepTheirBound) {
  PROCESS_INFORMATION information{};
  ASSERT_TRUE(Start("kernel_helper sleep", &information));
  EXPECT_EQ(WaitForSingleObject(information.hProcess, 20), static_cast<DWORD>(WAIT_TIMEOUT));
  // Under the test clock the wait moves time forward instead of sleeping: from tick 1000 a bound
  // of 30000 ends at 31000.
  platform::UseTestClock(SYSTEMTIME{2024, 1, 1, 1, 0, 0, 0, 0}, 1000);
  EXPECT_EQ(WaitForSingleObject(information.hProcess, 30000), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(GetTickCount(), 31000u);
  // The waits that follow depend on another thread and a real process, so real time has to be back
  // first.
  platform::UseRealClock();

  // A message wait on the process wakes for posted input, then for its end.
  std::shared_ptr<platform::ThreadInput> input = platform::ThreadInput::OfCurrentThread();
  // The thread captures the shared pointer by value, which keeps the input object alive for as
  // long as it runs.
  std::thread poster([input] { input->Post(QS_POSTMESSAGE); });
  // With one handle in the list, index 0 means the process ended and index 1 means input arrived.
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &information.hProcess, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
  poster.join();
  // Marks the posted input as dealt with, so that the next wait is about the process alone.
  input->MarkSeen();
  TerminateProcess(information.hProcess, 3);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &information.hProcess, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0);
  CloseBoth(information);
}

TEST_F(ProcessesTest, OpenProcessGivesWaitableHandles) {
  PROCESS_INFORMATION information{};
  ASSERT_TRUE(Start("kernel_helper exit 6", &information));
  // Opened before the first handles are closed, so the child is held throughout and its exit code
  // outlives them.
  HANDLE again = OpenProcess(PROCESS_QUERY_INFORMATION | SYNCHRONIZE, FALSE, information.dwProcessId);
  ASSERT_NE(again, nullptr);
  // With every handle of CreateProcess closed, the child is still collected.
  CloseBoth(information);
  EXPECT_EQ(ExitCodeOf(again), 6u);
  CloseHandle(again);
  // An ended child keeps its entry in /proc until it is reaped, so a missing entry proves that it
  // was collected.
  EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(information.dwProcessId))) << "no zombie left";

  // The parent is not a child of this process, so waitpid cannot watch it; it must still read as
  // running.
  HANDLE parent = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(getppid()));
  ASSERT_NE(parent, nullptr);
  EXPECT_EQ(WaitForSingleObject(parent, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(parent, &code));
  EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
  CloseHandle(parent);

  HANDLE self = OpenProcess(PROCESS_ALL_ACCESS, FALSE, GetCurrentProcessId());
  EXPECT_EQ(GetProcessId(self), GetCurrentProcessId());
  EXPECT_EQ(WaitForSingleObject(self, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  CloseHandle(self);
  SetLastError(0);
  // This id lies far above the highest that Linux hands out, so no process can have it.
  EXPECT_EQ(OpenProcess(SYNCHRONIZE, FALSE, 0x7FFFFFF0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(ProcessesTest, ProcessListsNameEveryProcessAndItsProgram) {
  PROCESS_INFORMATION information{};
  ASSERT_TRUE(Start("kernel_helper sleep", &information));
  const DWORD child = information.dwProcessId;

  std::vector<DWORD> ids(4096);
  DWORD bytes = 0;
  ASSERT_TRUE(EnumProcesses(ids.data(), static_cast<DWORD>(ids.size() * sizeof(DWORD)), &bytes));
  // The call reports bytes, not entries; the list is cut to what was filled in.
  ids.resize(bytes / sizeof(DWORD));
  EXPECT_NE(std::find(ids.begin(), ids.end(), child), ids.end());
  EXPECT_NE(std::find(ids.begin(), ids.end(), GetCurrentProcessId()), ids.end());
  DWORD two[2];
  // A buffer too small for the list is no error: the call succeeds and reports 8 bytes, two ids of
  // 4. A caller must take a full buffer as a sign that there may be more.
  ASSERT_TRUE(EnumProcesses(two, sizeof two, &bytes));
  EXPECT_EQ(bytes, sizeof two) << "a full buffer";

  // The psapi way: open, first module, its file name.
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, child);
  HMODULE modules[32];
  DWORD needed = 0;
  ASSERT_TRUE(EnumProcessModules(process, modules, sizeof modules, &needed));
  // Just one module is reported for another process, and it stands for the program itself.
  EXPECT_EQ(needed, sizeof(HMODULE));
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameExA(process, modules[0], path, MAX_PATH);
  ASSERT_GT(length, 0u);
  const std::string program(path, length);
  EXPECT_EQ(program.substr(0, 2), "Z:");
  // The last 14 characters are the backslash and the 13 letters of the helper's name.
  EXPECT_EQ(program.substr(program.size() - 14), "\\kernel_helper");
  char cut[8];
  // A path that does not fit is cut: the return value is the full size of 8, while the buffer
  // holds 7 characters and the closing zero.
  EXPECT_EQ(GetModuleFileNameExA(process, nullptr, cut, sizeof cut), sizeof cut);
  EXPECT_EQ(std::string(cut), program.substr(0, 7));
  CloseHandle(process);
  EXPECT_EQ(GetModuleFileNameExW(nullptr, nullptr, nullptr, 0), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  // The tool-help way, on both families of Windows.
  for (const char* profile : {"winxp", "win98"}) {
    UseProfile(ProfileNamed(profile));
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    ASSERT_NE(snapshot, INVALID_HANDLE_VALUE);
    PROCESSENTRY32 entry{};
    SetLastError(0);
    // The entry is zeroed, so its dwSize is 0 and the call must refuse to fill it. The size has to
    // be set before the walk below.
    EXPECT_FALSE(Process32First(snapshot, &entry)) << "dwSize not set";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_LENGTH));
    entry.dwSize = sizeof entry;
    bool found = false;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
      if (entry.th32ProcessID != child) continue;
      found = true;
      EXPECT_EQ(entry.th32ParentProcessID, GetCurrentProcessId());
      EXPECT_GE(entry.cntThreads, 1u);
      // The winxp profile gives the bare file name and the win98 profile the full path.
      EXPECT_EQ(std::string(entry.szExeFile), std::string(profile) == "winxp" ? "kernel_helper" : program);
    }
    // The last call of the loop was the Process32Next that found nothing more, so its error is
    // still in place.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(found) << profile;
    CloseHandle(snapshot);
  }
  EXPECT_EQ(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  TerminateProcess(information.hProcess, 0);
  CloseBoth(information);
}

// A process that has ended but is not yet reaped has no program any more:
// it is not listed as a running process under its bare name.
TEST_F(ProcessesTest, AnEndedProcessIsNotListed) {
  const pid_t ended = fork();
  ASSERT_GE(ended, 0);
  // _exit leaves at once, without running the exit handlers or flushing the buffers copied from
  // the test program.
  if (ended == 0) _exit(0);
  // Wait, without reaping it, until the kernel shows it ended.
  std::string state;
  // Polls for at least two seconds if need be, so a child that never shows as ended fails the test
  // instead of hanging it.
  for (int tries = 0; tries < 2000 && state != "Z"; ++tries) {
    std::ifstream stat("/proc/" + std::to_string(ended) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The program name stands in parentheses and may itself hold spaces or parentheses, so the
    // line is read from the last one on, where the state comes first. For an empty line rfind
    // gives npos, and adding 1 wraps to 0, which leaves an empty text.
    std::istringstream fields(line.substr(line.rfind(')') + 1));
    fields >> state;
    if (state != "Z") std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(state, "Z");
  for (const platform::ProcessFacts& facts : platform::RunningProcesses())
    EXPECT_NE(facts.id, static_cast<DWORD>(ended));
  // Reaped only after the list was checked; done earlier, the process would be gone and the check
  // would prove nothing.
  waitpid(ended, nullptr, 0);
}

}  // namespace
}  // namespace vqxtest
