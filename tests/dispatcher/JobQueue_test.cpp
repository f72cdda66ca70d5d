// The dispatcher's job queue driven by records from another process: which
// jobs reach the handler library, in which order, with which records, and
// what stays on disk.
#include "dispatcher/CJobQueue.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dispatcher/CHandler.h"
#include "dispatcher/CJob.h"
#include "platform/base/clock.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/paths.h"
#include "platform/spooler/winspool.h"
#include "platform/user/messagebox.h"
#include "tests/common/test_programs.h"
#include "tests/dispatcher/dispatcher_fixture.h"
#include "tests/fixtures/SpoolerSetup.h"

namespace {

using vqxtest::CallsStartingWith;
using vqxtest::DispatcherTest;
using Lines = std::vector<std::string>;

constexpr char kPrinter[] = "Quillmark Vellumpage";

std::string Start(DWORD id, const std::string& doc, const std::string& printer = kPrinter,
                  const std::string& handler = "vqxui1a.dll") {
  return "start|" + std::to_string(id) + "|" + doc + "|" + printer + "|" + handler;
}
std::string End(DWORD id, const std::string& file, int deleteFile = 1) {
  return "end|" + std::to_string(id) + "|" + file + "|" + std::to_string(deleteFile);
}
std::string Abort(DWORD id) { return "abort|" + std::to_string(id); }

std::vector<DWORD> ActiveIds(const CJobQueue& queue) {
  std::vector<DWORD> ids;
  for (const auto& job : queue.ActiveJobs()) ids.push_back(job->JobId);
  return ids;
}
std::vector<DWORD> PendingIds(const CJobQueue& queue) {
  std::vector<DWORD> ids;
  for (const auto& job : queue.PendingJobs()) ids.push_back(job->JobId);
  return ids;
}

TEST_F(DispatcherTest, JobsOfAnotherProcessReachTheirHandlerOneAtATimeFromTheTimerInTheOrderTheyEnded) {
  TestHandlerState& handler = InstallHandler();
  const std::string a = MakeJobFile("a.vqx"), b = MakeJobFile("b.vqx"), c = MakeJobFile("c.vqx");
  EXPECT_EQ(Send({Start(5, "Report"), Start(6, "Letter"), Start(7, "Memo"), End(6, b), End(5, a, 0), End(7, c)}),
            Lines(6, "reply 1"));

  // One handler for the printer, every start given to it at once, and no
  // end yet: the sender was answered before any handler saw an end.
  EXPECT_EQ(CallsStartingWith(handler, "CreateHandlerA"), Lines{"CreateHandlerA h1 Quillmark Vellumpage 0"});
  EXPECT_EQ(CallsStartingWith(handler, "OnStartDocA").size(), 3u);
  EXPECT_TRUE(CallsStartingWith(handler, "OnEndDocA").empty());
  EXPECT_EQ(PendingIds(*queue_), (std::vector<DWORD>{6, 5, 7}));
  EXPECT_TRUE(queue_->ActiveJobs().empty());

  // All three in one timer message, in the order they ended.
  ASSERT_TRUE(PumpOneTimer());
  // The handler asks to be deleted after each end (the preset), so each
  // end after the first finds a fresh handler.
  const std::string printer = kPrinter;
  EXPECT_EQ(CallsStartingWith(handler, "OnEndDocA h"),
            (Lines{"OnEndDocA h1 6 " + printer + " " + b, "OnEndDocA h2 5 " + printer + " " + a,
                   "OnEndDocA h3 7 " + printer + " " + c}));
  EXPECT_TRUE(queue_->PendingJobs().empty());
  EXPECT_FALSE(PumpOneTimer());

  // The records the handler was given: the start record's fields, then the
  // end record's file and flags.
  ASSERT_EQ(handler.jobs.size(), 6u);
  const VqJob& started = handler.jobs[0];
  EXPECT_EQ(started.Version, 1u);
  EXPECT_EQ(started.JobId, 5u);
  EXPECT_EQ(started.JobType, 1);
  EXPECT_STREQ(started.DocName, "Report");
  EXPECT_STREQ(started.FileName, "");
  EXPECT_EQ(started.ReadWrite, 1u);
  EXPECT_EQ(started.DeleteFile, 1u);
  const VqJob& ended = handler.jobs[4];
  EXPECT_EQ(ended.JobId, 5u);
  EXPECT_STREQ(ended.FileName, a.c_str());
  EXPECT_EQ(ended.DeleteFile, 0u);
  EXPECT_EQ(CallsStartingWith(handler, "DeleteHandler"),
            (Lines{"DeleteHandler h1", "DeleteHandler h2", "DeleteHandler h3"}));
  // The queue deletes no file.
  EXPECT_TRUE(FileExists(a) && FileExists(b) && FileExists(c));
}

TEST_F(DispatcherTest, RecordsAnsweredAsTheProtocolSays) {
  TestHandlerState& handler = InstallHandler();
  // The handler keeps itself (delete flag 0) so that the calls show one
  // handler throughout.
  handler.endAnswers = {{1, 0}, {1, 0}};
  handler.abortAnswers = {{1, 0}};
  const std::string five = MakeJobFile("five.vqx"), first = MakeJobFile("first.vqx");
  const Lines replies = Send({
      Start(5, "Five") + "|319",  // another driver version
      Start(5, "Five"),
      End(7, five),  // no such job
      Start(3, "First"),
      Start(3, "Second"),
      End(3, first),  // ends the first of the two
      Start(8, "Aborted"),
      Abort(8),
      End(8, five),  // after its abort: ignored
      Abort(99),     // unknown: ignored
      "raw|200|",    // a question of the pipe: not for the window
      "raw|0|01020304",
  });
  EXPECT_EQ(replies, (Lines{"reply 0", "reply 1", "reply 1", "reply 1", "reply 1", "reply 1", "reply 1", "reply 1",
                            "reply 1", "reply 1", "reply 0", "reply 0"}));
  const auto boxes = platform::MessageBoxLog();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("another version"), std::string::npos) << boxes[0].text;

  EXPECT_EQ(ActiveIds(*queue_), (std::vector<DWORD>{5, 3}));
  ASSERT_EQ(PendingIds(*queue_), std::vector<DWORD>{3});
  EXPECT_STREQ(handler.jobs.back().DocName, "Aborted");
  EXPECT_EQ(CallsStartingWith(handler, "OnAbortDocA"), Lines{"OnAbortDocA h1 8 Quillmark Vellumpage "});
  Pump();
  ASSERT_EQ(CallsStartingWith(handler, "OnEndDocA h").size(), 1u);
  EXPECT_STREQ(handler.jobs.back().DocName, "First");
  EXPECT_STREQ(handler.jobs.back().FileName, first.c_str());
}

TEST_F(DispatcherTest, AMalformedRecordIsRefusedAndLoggedAndTheQueueGoesOn) {
  TestHandlerState& handler = InstallHandler();
  const std::string good = MakeJobFile("good.vqx");
  // The jobs folder's name with a step out and back in: the same folder,
  // but not a path in normal form.
  const size_t lastSlash = jobsFolder_.rfind('\\');
  const std::string around = jobsFolder_ + "\\..\\" + jobsFolder_.substr(lastSlash + 1) + "\\good.vqx";
  // Where the driver writes its job when the dispatcher gives it no name.
  char tempFolder[MAX_PATH] = {};
  ASSERT_NE(GetTempPathA(MAX_PATH, tempFolder), 0u);
  const std::string fallback = std::string(tempFolder) + "~VQ1.tmp";
  HANDLE file = CreateFileA(fallback.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  // A folder inside the jobs folder that leads to another user's files, a
  // file of a subfolder of the temporary folder, and a file of the
  // temporary folder that the driver did not make.
  ASSERT_TRUE(CreateDirectoryA("C:\\Victim", nullptr));
  ASSERT_TRUE(CreateDirectoryA((std::string(tempFolder) + "Sub").c_str(), nullptr));
  for (const std::string& made : {std::string("C:\\Victim\\victim.vqx"), std::string(tempFolder) + "Sub\\~VQ2.tmp",
                                  std::string(tempFolder) + "report.vqx"}) {
    file = CreateFileA(made.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
  }
  ASSERT_EQ(symlink(HostPath("C:\\Victim").c_str(), HostPath(jobsFolder_ + "\\link").c_str()), 0);
  struct Case {
    std::string record;
    const char* logged;
  };
  const Case cases[] = {
      {"raw|1|02004001050000000100", "shorter than its head"},
      // A head and a document name without its NUL.
      {"raw|1|020040010500000001000700010000004141414141", "document name not terminated"},
      {Start(5, std::string(300, 'D')), ""},  // cut by the sender's record: fine
      {Start(6, "Doc", kPrinter, "evil.dll"), "another handler library"},
      {Start(7, "Doc", kPrinter, "..\\vqxui1a.dll"), "another handler library"},
      {Start(8, "Doc", kPrinter, "C:\\Temp\\vqxui1a.dll"), "another handler library"},
      {Start(9, "Doc"), ""},
      {End(9, "C:\\Windows\\win.ini"), "outside the jobs folder"},
      {End(9, around), "outside the jobs folder"},
      {End(9, "good.vqx"), "outside the jobs folder"},
      {End(9, jobsFolder_ + "\\link\\victim.vqx"), "outside the jobs folder"},
      {End(9, std::string(tempFolder) + "Sub\\~VQ2.tmp"), "outside the jobs folder"},
      {End(9, std::string(tempFolder) + "report.vqx"), "outside the jobs folder"},
      {"raw|3|0900", "not one job id"},
      {End(9, good), ""},
      {Start(10, "Fallback"), ""},
      {End(10, fallback), ""},
  };
  std::vector<std::string> commands;
  for (const Case& c : cases) commands.push_back(c.record);
  const Lines replies = Send(commands);
  ASSERT_EQ(replies.size(), std::size(cases));
  const Lines log = LogLines();
  size_t logged = 0;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const bool refused = cases[i].logged[0] != 0;
    EXPECT_EQ(replies[i], refused ? "reply 0" : "reply 1") << cases[i].record;
    if (!refused) continue;
    ASSERT_LT(logged, log.size()) << cases[i].record;
    EXPECT_NE(log[logged++].find(cases[i].logged), std::string::npos) << cases[i].record;
  }
  EXPECT_EQ(logged, log.size());
  // No other library was ever asked for, and the good records went on.
  EXPECT_EQ(CallsStartingWith(handler, "CreateHandlerA").size(), 1u);
  EXPECT_EQ(ActiveIds(*queue_), std::vector<DWORD>{5});
  Pump();
  EXPECT_EQ(CallsStartingWith(handler, "OnEndDocA h"),
            (Lines{"OnEndDocA h1 9 Quillmark Vellumpage " + good, "OnEndDocA h2 10 Quillmark Vellumpage " + fallback}));
  EXPECT_EQ(std::string(handler.jobs[0].DocName), std::string(255, 'D'));
}

// A job whose sender died (the printing program was killed, its print job
// gone from the spooler) ends as aborted once it has had its time, and so
// does one that names no print job at all; a job whose program still
// prints stays. Nothing is deleted.
TEST_F(DispatcherTest, AJobWhoseSenderIsGoneEndsAsAborted) {
  TestHandlerState& handler = InstallHandler();
  vqxtest::InstallDriver({});
  vqxtest::InstallPrinter({u"Quillmark Vellumpage", u"Test Laser", u"LPT2:", u"", 0});
  const DWORD dead = vqxtest::ExitCodeOf(vqxtest::StartTestProgram("spooler_helper start \"Quillmark Vellumpage\""));
  ASSERT_NE(dead, 0u);
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterA(const_cast<LPSTR>(kPrinter), &printer, nullptr));
  DOC_INFO_1A doc{const_cast<LPSTR>("Live"), nullptr, nullptr};
  const DWORD live = StartDocPrinterA(printer, 1, reinterpret_cast<LPBYTE>(&doc));
  ASSERT_NE(live, 0u);
  const std::string file = MakeJobFile("left.vqx");
  Send({Start(dead, "Dead"), Start(live, "Live"), Start(999, "Never printed")});
  ASSERT_EQ(ActiveIds(*queue_).size(), 3u);

  EXPECT_EQ(queue_->EndAbandonedJobs(true), 0) << "not before they have had their time";
  platform::AdvanceTestClock(kSenderGrace);
  EXPECT_EQ(queue_->EndAbandonedJobs(true), 2);
  EXPECT_EQ(ActiveIds(*queue_), std::vector<DWORD>{live});
  // The first abort deletes the handler the three shared (the preset), so
  // the second has none left to call.
  EXPECT_EQ(CallsStartingWith(handler, "OnAbortDocA"),
            Lines{"OnAbortDocA h1 " + std::to_string(dead) + " Quillmark Vellumpage "});
  const Lines log = LogLines();
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& line) { return line.find("its sender is gone") != std::string::npos; }),
            2);
  EXPECT_TRUE(FileExists(file)) << "nothing is deleted";
  ASSERT_TRUE(EndDocPrinter(printer));
  ClosePrinter(printer);
}

// Start records that are never ended cannot grow the queue without bound:
// the oldest active job makes room for a new one.
TEST_F(DispatcherTest, StartRecordsThatAreNeverEndedAreBounded) {
  TestHandlerState& handler = InstallHandler();
  std::vector<std::string> starts;
  for (DWORD id = 1; id <= kMaxActiveJobs + 2; ++id) starts.push_back(Start(id, "Doc " + std::to_string(id)));
  EXPECT_EQ(Send(starts), Lines(kMaxActiveJobs + 2, "reply 1"));
  const std::vector<DWORD> active = ActiveIds(*queue_);
  ASSERT_EQ(active.size(), kMaxActiveJobs);
  EXPECT_EQ(active.front(), 3u) << "the two oldest made room";
  EXPECT_EQ(active.back(), kMaxActiveJobs + 2);
  EXPECT_EQ(CallsStartingWith(handler, "OnAbortDocA"), Lines{"OnAbortDocA h1 1 Quillmark Vellumpage "});
  const Lines log = LogLines();
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& line) { return line.find("not ended") != std::string::npos; }),
            2);
}

TEST_F(DispatcherTest, ARefusedJobWaitsAtTheTailAndIsRetriedOnTheNextTimer) {
  TestHandlerState& handler = InstallHandler();
  // The first end is refused (the viewer's window is being built).
  handler.endAnswers = {{HANDLER_BUSY, 0}};
  const std::string a = MakeJobFile("a.vqx"), b = MakeJobFile("b.vqx"), c = MakeJobFile("c.vqx");
  Send({Start(1, "A"), Start(2, "B"), Start(3, "C"), End(1, a), End(2, b), End(3, c)});

  ASSERT_TRUE(PumpOneTimer());
  EXPECT_EQ(CallsStartingWith(handler, "OnEndDocA h").size(), 1u);
  EXPECT_EQ(PendingIds(*queue_), (std::vector<DWORD>{2, 3, 1}));
  ASSERT_TRUE(PumpOneTimer());
  const Lines ends = CallsStartingWith(handler, "OnEndDocA h");
  ASSERT_EQ(ends.size(), 4u);
  EXPECT_EQ(ends[1].substr(0, 14), "OnEndDocA h1 2");
  EXPECT_EQ(ends[2].substr(0, 14), "OnEndDocA h2 3");
  EXPECT_EQ(ends[3].substr(0, 14), "OnEndDocA h3 1");
  EXPECT_TRUE(queue_->PendingJobs().empty());
  EXPECT_FALSE(PumpOneTimer());
}

TEST_F(DispatcherTest, OneHandlerPerPrinterAndLibraryWhateverTheCase) {
  TestHandlerState& handler = InstallHandler();
  handler.endAnswers = {{1, 0}, {1, 0}, {1, 0}};
  const std::string a = MakeJobFile("a.vqx");
  Send({Start(1, "A", "PDF"), Start(2, "B", "pdf", "VQXUI1A.DLL"), Start(3, "C", "Other"), End(1, a), End(2, a),
        End(3, a)});
  Pump();
  EXPECT_EQ(CallsStartingWith(handler, "CreateHandlerA"),
            (Lines{"CreateHandlerA h1 PDF 0", "CreateHandlerA h2 Other 0"}));
  const Lines ends = CallsStartingWith(handler, "OnEndDocA h");
  ASSERT_EQ(ends.size(), 3u);
  EXPECT_EQ(ends[1].substr(0, 14), "OnEndDocA h1 2");
  EXPECT_EQ(ends[2].substr(0, 14), "OnEndDocA h2 3");
  EXPECT_EQ(queue_->Handlers().size(), 2u);
  // The second handler holds jobs it has still to finish.
  EXPECT_FALSE(queue_->AnyHandlerActive());
  handler.active[2] = 3;
  EXPECT_TRUE(queue_->AnyHandlerActive());
}

TEST_F(DispatcherTest, AnEndAnsweredWithNewHandlerGoesToAFreshHandlerAndTheRenewalsAreBounded) {
  TestHandlerState& handler = InstallHandler();
  const std::string a = MakeJobFile("a.vqx"), b = MakeJobFile("b.vqx");
  // Job 1: the old handler stays (delete flag 0); the job is started and
  // ended again in a new one, which takes it.
  handler.endAnswers = {{HANDLER_NEWHANDLER, 0}, {1, 0}};
  Send({Start(1, "A"), End(1, a)});
  Pump();
  EXPECT_EQ(CallsStartingWith(handler, "OnStartDocA"),
            (Lines{"OnStartDocA h1 1 Quillmark Vellumpage ", "OnStartDocA h2 1 Quillmark Vellumpage " + a}));
  EXPECT_EQ(CallsStartingWith(handler, "OnEndDocA h").size(), 2u);
  EXPECT_EQ(queue_->Handlers().size(), 2u);
  EXPECT_TRUE(CallsStartingWith(handler, "DeleteHandler").empty());

  // Job 2: every handler asks for another; the job is dropped after the
  // bound, and its file stays.
  handler.endAnswers.assign(20, {HANDLER_NEWHANDLER, 1});
  Send({Start(2, "B"), End(2, b)});
  Pump();
  EXPECT_EQ(CallsStartingWith(handler, "OnEndDocA h").size(), 2u + 1 + kMaxHandlerRenewals);
  EXPECT_TRUE(queue_->PendingJobs().empty());
  EXPECT_TRUE(FileExists(b));
  const Lines log = LogLines();
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log.back().find("job 2 dropped"), std::string::npos) << log.back();
}

// The viewer's window runs a modal loop inside OnEndDocA, in which further
// records, timers and deletion requests reach the dispatcher.
TEST_F(DispatcherTest, AHandlerWhoseWindowIsOpenIsNotDeletedUnderItsOwnCall) {
  TestHandlerState& handler = InstallHandler(/*plain=*/true);
  const std::string a = MakeJobFile("a.vqx"), b = MakeJobFile("b.vqx");
  handler.active[1] = 1;  // the window is open while h1 runs its loop
  // The outer end shows the window; the nested one adds its job to it.
  handler.endAnswers = {{1, 1}, {1, 0}};
  bool nested = false;
  handler.duringEnd = [&](int number, VqJob* job) {
    if (number != 1 || job->JobId != 1 || nested) return;
    nested = true;
    // The user prints two more documents and cancels the first of them;
    // then the library asks for its own deletion.
    Send({Start(2, "Cancelled"), Abort(2), Start(3, "Second"), End(3, b)});
    Pump();
    handler.callback(kHandlerCallbackDeleteHandler, 1);
    Pump();
    EXPECT_TRUE(CallsStartingWith(handler, "DeleteHandler").empty()) << "deleted under its own call";
    EXPECT_TRUE(queue_->Handlers().empty());
    EXPECT_TRUE(queue_->AnyHandlerActive()) << "its window is still open";
  };
  Send({Start(1, "First"), End(1, a)});
  Pump();

  const Lines expected = {
      "CreateHandlerA h1 Quillmark Vellumpage 0",
      "OnStartDocA h1 1 Quillmark Vellumpage ",
      "OnEndDocA h1 1 Quillmark Vellumpage " + a,
      "OnStartDocA h1 2 Quillmark Vellumpage ",
      // No OnAbortDocA in this library: the preset asks for deletion, which
      // an open window forbids.
      "OnStartDocA h1 3 Quillmark Vellumpage ",
      "OnEndDocA h1 3 Quillmark Vellumpage " + b,
      "OnEndDocA returns h1 3",
      "OnEndDocA returns h1 1",
      "DeleteHandler h1",
      "PreUnload",
  };
  EXPECT_EQ(handler.calls, expected);
  EXPECT_TRUE(queue_->Handlers().empty());
  EXPECT_FALSE(queue_->AnyHandlerActive());
  EXPECT_TRUE(queue_->ActiveJobs().empty());
  EXPECT_TRUE(queue_->PendingJobs().empty());
}

TEST_F(DispatcherTest, AnAbortDeletesAnIdleHandlerAndTheNextJobGetsANewOne) {
  TestHandlerState& handler = InstallHandler(/*plain=*/true);
  const std::string a = MakeJobFile("a.vqx");
  Send({Start(1, "A"), Abort(1), Start(2, "B"), End(2, a)});
  Pump();
  EXPECT_EQ(CallsStartingWith(handler, "CreateHandlerA").size(), 2u);
  const Lines deletes = CallsStartingWith(handler, "DeleteHandler");
  ASSERT_EQ(deletes.size(), 2u);
  EXPECT_EQ(deletes[0], "DeleteHandler h1");
  EXPECT_EQ(CallsStartingWith(handler, "OnEndDocA h").front().substr(0, 14), "OnEndDocA h2 2");
}

// A burst of jobs, each of which deletes its handler, loads the handler
// library once: the queue keeps it until a pause without handlers.
TEST_F(DispatcherTest, TheHandlerLibraryStaysLoadedBetweenJobsUntilAPause) {
  TestHandlerState& handler = InstallHandler(/*plain=*/true);
  EXPECT_FALSE(queue_->HoldsHandlerLibrary());
  Send({Start(1, "A"), Abort(1)});
  EXPECT_TRUE(queue_->Handlers().empty());
  EXPECT_TRUE(queue_->HoldsHandlerLibrary()) << "kept after the last handler went";
  platform::AdvanceTestClock(kHandlerLibraryKeep - 1);
  EXPECT_FALSE(PumpOneTimer());
  // A job within the pause keeps it for another pause from its end.
  Send({Start(2, "B")});
  platform::AdvanceTestClock(kHandlerLibraryKeep);
  EXPECT_FALSE(PumpOneTimer()) << "no release while a handler lives";
  Send({Abort(2)});
  EXPECT_EQ(CallsStartingWith(handler, "PreUnload").size(), 2u) << "each handler still says goodbye";
  platform::AdvanceTestClock(kHandlerLibraryKeep - 1);
  EXPECT_FALSE(PumpOneTimer());
  EXPECT_TRUE(queue_->HoldsHandlerLibrary());
  platform::AdvanceTestClock(1);
  ASSERT_TRUE(PumpOneTimer());
  EXPECT_FALSE(queue_->HoldsHandlerLibrary());

  // Without the window there is no timer: the library goes with the last
  // handler.
  queue_->SetWindow(nullptr);
  Send({Start(3, "C")});
  EXPECT_TRUE(queue_->HoldsHandlerLibrary());
  Send({Abort(3)});
  EXPECT_FALSE(queue_->HoldsHandlerLibrary());
}

TEST_F(DispatcherTest, ADeletedHandlerLetsGoOfItsJobsWhichFindAHandlerAgain) {
  TestHandlerState& handler = InstallHandler();
  const std::string a = MakeJobFile("a.vqx"), b = MakeJobFile("b.vqx");
  Send({Start(1, "A"), Start(2, "B"), Start(3, "C"), End(1, a), End(2, b)});
  ASSERT_EQ(queue_->Handlers().size(), 1u);
  CHandler* first = queue_->Handlers().front().get();
  for (const auto& job : queue_->PendingJobs()) EXPECT_EQ(job->Handler, first);
  // The library asks, from another thread's point of view, by the handle;
  // a handle of no handler is ignored.
  EXPECT_EQ(handler.callback(kHandlerCallbackDeleteHandler, 42), 0u);
  EXPECT_EQ(handler.callback(kHandlerCallbackDeleteHandler, 1), 0u);
  MSG message;
  while (PeekMessageA(&message, nullptr, WM_USER, 0xFFFF, PM_REMOVE)) DispatchMessageA(&message);
  EXPECT_EQ(CallsStartingWith(handler, "DeleteHandler"), Lines{"DeleteHandler h1"});
  EXPECT_TRUE(queue_->Handlers().empty());
  for (const auto* list : {&queue_->ActiveJobs(), &queue_->PendingJobs()}) {
    for (const auto& job : *list) EXPECT_EQ(job->Handler, nullptr);
  }
  Pump();
  EXPECT_EQ(CallsStartingWith(handler, "OnEndDocA h").front().substr(0, 14), "OnEndDocA h2 1");
}

TEST_F(DispatcherTest, WhenTheHandlerLibraryFailsTheJobStaysOnDisk) {
  // No handler library at all: the start is refused after the loader's
  // message.
  const std::string a = MakeJobFile("a.vqx");
  EXPECT_EQ(Send({Start(1, "A")}), Lines{"reply 0"});
  ASSERT_EQ(platform::MessageBoxLog().size(), 1u);
  EXPECT_NE(platform::MessageBoxLog()[0].text.find("vqxui1a.dll"), std::string::npos);

  // The library goes away between the start and the end of a job.
  TestHandlerState& handler = InstallHandler();
  handler.startAnswers = {{1, 1}};  // the handler is deleted after its start
  EXPECT_EQ(Send({Start(2, "B")}), Lines{"reply 1"});
  RemoveHandler();
  EXPECT_EQ(Send({End(2, a)}), Lines{"reply 1"});
  Pump();
  EXPECT_TRUE(queue_->PendingJobs().empty());
  EXPECT_TRUE(FileExists(a));
  const Lines log = LogLines();
  ASSERT_GE(log.size(), 2u);
  EXPECT_NE(log.back().find("job 2 dropped without a handler; its file stays: " + a), std::string::npos);
}

TEST(VqJobRecord, TheJobsStringsAreCutToTheirFieldsAndTheHandlersValuesKept) {
  CJob job;
  job.JobId = 12;
  job.DocName = std::string(300, 'd');
  job.PrinterName = std::string(270, 'p');
  job.FileName = "C:\\jobs\\x.vqx";
  job.ShowDlg = 4;
  VqJob record;
  std::memset(&record, 0x55, sizeof record);
  job.FillVqJob(&record);
  EXPECT_EQ(std::string(record.DocName), std::string(255, 'd'));
  EXPECT_EQ(std::string(record.PrinterName), std::string(259, 'p'));
  EXPECT_STREQ(record.FileName, "C:\\jobs\\x.vqx");
  EXPECT_EQ(record.FileName[sizeof record.FileName - 1], 0);  // zero-filled behind the text
  EXPECT_EQ(record.Version, 1u);
  EXPECT_EQ(record.ShowDlg, 4u);
  record.ShowDlg = 2;
  record.HandlerData = 0xBEEF;
  job.TakeBackFrom(record);
  EXPECT_EQ(job.ShowDlg, 2u);
  EXPECT_EQ(job.HandlerData, 0xBEEFu);
}

}  // namespace
