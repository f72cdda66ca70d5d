// Files turned into jobs by the dispatcher itself (its command line and the
// files an earlier session left), and files handed to the dispatcher that
// already runs; the start-up call and the services the dispatcher offers to
// handler libraries.
#include "dispatcher/CJobQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "dispatcher/CJob.h"
#include "dispatcher/CJobCleanupThread.h"
#include "dispatcher/HandlerCallback.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/paths.h"
#include "platform/user/messagebox.h"
#include "support/system/files/TempFontList.h"
#include "tests/dispatcher/dispatcher_fixture.h"
#include "tests/fixtures/SpoolerSetup.h"

namespace {

using vqxtest::CallsStartingWith;
using vqxtest::DispatcherTest;
using Lines = std::vector<std::string>;

class LocalJobsTest : public DispatcherTest {
 protected:
  // A printer that uses the product's driver.
  void InstallProductPrinter(const std::u16string& name) {
    vqxtest::TestDriver own;
    own.name = u"Quillmark Vellumpage";
    own.driverPath = u"C:\\Windows\\System32\\spool\\drivers\\w32x86\\3\\vqxgraf1.dll";
    vqxtest::InstallDriver(own);
    vqxtest::InstallPrinter({name, u"Quillmark Vellumpage", u"LPT2:", u"", 0});
  }

  std::string MakeFile(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, path.c_str(), static_cast<DWORD>(path.size()), &written, nullptr));
    CloseHandle(file);
    return path;
  }
};

TEST_F(LocalJobsTest, CommandLineAndLeftoverFilesBecomePendingJobsOfTheProductsPrinter) {
  TestHandlerState& handler = InstallHandler();
  EXPECT_TRUE(CreateDirectoryA("C:\\Docs", nullptr));
  const std::string typed = MakeFile("C:\\Docs\\one.vqx");
  const std::string kept = MakeJobFile("kept.vqx"), owned = MakeJobFile("owned.vqx");
  const std::vector<LeftoverEntry> leftovers = {{owned, 0x20002}, {kept, 0x10001}};

  // Without a printer of the product nothing is queued.
  EXPECT_EQ(queue_->OpenFilesAsJobs({typed}, leftovers), 0);
  EXPECT_TRUE(handler.calls.empty());

  // A printer of the product's driver that is not named as the product.
  InstallProductPrinter(u"PDF Writer");
  EXPECT_EQ(queue_->OpenFilesAsJobs({}, {}), 0);
  EXPECT_EQ(queue_->OpenFilesAsJobs({typed}, leftovers), 3);
  EXPECT_TRUE(queue_->ActiveJobs().empty());
  EXPECT_TRUE(CallsStartingWith(handler, "OnEndDocA").empty());
  Pump();
  // The typed file lies outside the jobs folder, where the handler takes no
  // file from: it is shown as a copy there, the handler's to delete.
  const auto ends = std::vector<VqJob>(handler.jobs.end() - 3, handler.jobs.end());
  const std::string copy = ends[0].FileName;
  EXPECT_EQ(copy.rfind(jobsFolder_ + "\\", 0), 0u) << copy;
  EXPECT_TRUE(FileExists(typed)) << "the typed file stays";
  EXPECT_EQ(CallsStartingWith(handler, "OnEndDocA h"),
            (Lines{"OnEndDocA h1 1 PDF Writer " + copy, "OnEndDocA h2 2 PDF Writer " + owned,
                   "OnEndDocA h3 3 PDF Writer " + kept}));
  struct Expected {
    DWORD readWrite, deleteFile;
  };
  const Expected expected[] = {{1, 1}, {0, 2}, {1, 0}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(ends[i].ReadWrite, expected[i].readWrite) << i;
    EXPECT_EQ(ends[i].DeleteFile, expected[i].deleteFile) << i;
    EXPECT_EQ(ends[i].ShowDlg, 1u) << i;
    EXPECT_EQ(ends[i].JobType, 1) << i;
  }
}

TEST_F(LocalJobsTest, FilesHandedToTheRunningDispatcherArriveThroughTheJobsFolder) {
  TestHandlerState& handler = InstallHandler();
  InstallProductPrinter(u"Quillmark Vellumpage");
  EXPECT_TRUE(CreateDirectoryA("C:\\Docs", nullptr));
  const std::string outside = MakeFile("C:\\Docs\\one.vqx");
  const std::string inside = MakeJobFile("two.vqx");
  // A print job of the spooler with id 1 is active meanwhile.
  Send({"start|1|Printed|Quillmark Vellumpage|vqxui1a.dll", "forward|C:\\Docs\\one.vqx", "forward|" + inside});
  Pump();

  // The print job is untouched: the handed files have ids of their own.
  ASSERT_EQ(queue_->ActiveJobs().size(), 1u);
  EXPECT_EQ(queue_->ActiveJobs().front()->JobId, 1u);
  const Lines ends = CallsStartingWith(handler, "OnEndDocA h");
  ASSERT_EQ(ends.size(), 2u);
  ASSERT_EQ(handler.jobs.size(), 5u);
  const VqJob& first = handler.jobs[1];
  EXPECT_EQ(first.JobId, 0x80000001u);
  const VqJob& copied = handler.jobs[3];
  EXPECT_STREQ(copied.DocName, "C:\\Docs\\one.vqx");
  EXPECT_EQ(copied.JobId, 0x80000001u);
  EXPECT_EQ(copied.DeleteFile, 1u) << "the copy is the handler's";
  const std::string copy = copied.FileName;
  EXPECT_EQ(copy.rfind(jobsFolder_ + "\\", 0), 0u) << copy;
  EXPECT_TRUE(FileExists(copy) && FileExists(outside));
  const VqJob& direct = handler.jobs[4];
  EXPECT_EQ(direct.JobId, 0x80000002u);
  EXPECT_STREQ(direct.FileName, inside.c_str());
  EXPECT_EQ(direct.DeleteFile, 0u);
}

TEST_F(LocalJobsTest, TheStartUpCallAsksTheProductsHandlerLibrary) {
  // No library: the dispatcher may run (after the loader's message).
  EXPECT_EQ(CallDispatcherStartup(1, 1, 1), 1);
  EXPECT_EQ(platform::MessageBoxLog().size(), 1u);

  TestHandlerState& handler = InstallHandler();
  handler.startupAnswer = 0;
  EXPECT_EQ(CallDispatcherStartup(1, 0, 1), 0);
  EXPECT_EQ(handler.calls, (Lines{"OnDispatcherStartup 1 0 1", "DeleteHandler h0", "PreUnload"}));
  // The callback it was given offers the clean-up factory; other codes 0.
  ASSERT_EQ(handler.callback, &HandlerCallback);
  EXPECT_EQ(handler.callback(kHandlerCallbackCleanupFactory, 0),
            reinterpret_cast<ULONG_PTR>(static_cast<CreateJobCleanupProc>(CreateJobCleanupThread)));
  EXPECT_EQ(handler.callback(203, 0), 0u);
}

TEST_F(LocalJobsTest, WithoutTheStartUpEntryTheDispatcherMayRun) {
  TestHandlerState& handler = InstallHandler(/*plain=*/true);
  EXPECT_EQ(CallDispatcherStartup(1, 1, 1), 1);
  EXPECT_EQ(handler.calls, (Lines{"DeleteHandler h0", "PreUnload"}));
}

TEST_F(LocalJobsTest, TheCleanUpThreadOfAJobWithoutIdRemovesItsFontsAtOnce) {
  char temp[MAX_PATH] = {};
  ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
  const std::string font = MakeFile(std::string(temp) + "~VQ1234.tmp");
  HGLOBAL list = nullptr;
  ASSERT_TRUE(AppendTempFont(&list, {7, "Face", "Face#1", "", font.c_str()}));
  void* thread = CreateJobCleanupThread("", 0, &list, 1);
  ASSERT_NE(thread, nullptr);
  // The thread ends by itself; its only trace is the font file going.
  for (int spins = 0; spins < 10000000 && FileExists(font); ++spins) std::this_thread::yield();
  EXPECT_FALSE(FileExists(font));
}

}  // namespace
