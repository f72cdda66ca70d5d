// The sheet's background conversion: real conversions of a job document on
// the conversion thread, driven through start, pause, resume, stop and
// finish, with the sheet's window headless (its title is a real window's
// text, its status bar a record of the calls) and its timer on the test
// clock.
#include "viewer/CConversionControl.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "pdf/converter/CBookmark.h"
#include "platform/base/clock.h"
#include "platform/kernel/files.h"
#include "platform/user/message_queue.h"
#include "platform/user/messagebox.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "support/base/ProductInfo.h"
#include "testing/SpoolJobs.h"
#include "tests/fixtures/PdfStructureCheck.h"
#include "tests/viewer/reader_fixture.h"
#include "viewer/CPdfThread.h"
#include "viewer/CSpoolFileList.h"

namespace {

constexpr char kSheetClass[] = "VqxTestSheet";
constexpr char kOutput[] = "C:\\out\\doc.pdf";

// The sheet that the conversion belongs to, without its pages: a window of
// its own for the title and the timers, and a record of the status bar.
class HeadlessSheet : public IConversionSheet {
 public:
  HWND window = nullptr;
  bool active = true;
  CString outputFile = kOutput;
  WORD fixedLevel = 0;
  int automaticLevelSwitches = 0;
  int bookmarkResets = 0;
  bool securityValid = true;
  CConversionOptions options;
  int parts = 0;
  std::map<int, std::string> texts;
  std::set<int> lockIcons;

  HWND GetSheetWindow() override { return window; }
  bool IsSheetActive() override { return active; }
  const LinkStyle* GetConversionOptions(CConversionOptions& out) override {
    out = options;
    return nullptr;
  }
  CString GetOutputFile(LPCSTR) override { return outputFile; }
  void ResetBookmarks() override { ++bookmarkResets; }
  bool ValidateSecurity() override { return securityValid; }
  WORD GetFixedPdfLevel() override { return fixedLevel; }
  void UseAutomaticPdfLevel() override { ++automaticLevelSwitches; }
  SheetViewState GetViewState() override {
    SheetViewState view;
    view.page = 1;
    view.pageCount = 3;
    view.paperName = "Letter";
    view.zoomText = "zoom: 100%";
    return view;
  }
  void SetStatusParts(int count) override {
    parts = count;
    for (auto it = texts.begin(); it != texts.end();) it = it->first >= count ? texts.erase(it) : std::next(it);
    lockIcons.clear();
  }
  void SetStatusText(int part, LPCTSTR text) override { texts[part] = text; }
  void SetStatusIcon(int part, bool locked) override {
    if (locked) lockIcons.insert(part);
  }
};

// The control whose status timer the sheet's window serves.
CConversionControl* timerTarget = nullptr;
std::vector<std::string>* titles = nullptr;

// The bookmarks the converter sent to the sheet's window, by title and
// document page, with the thread that received each.
struct ArrivedBookmark {
  std::string title;
  int documentPage;
  DWORD thread;
};
std::vector<ArrivedBookmark>* arrived = nullptr;

LRESULT CALLBACK SheetProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  static const UINT addBookmark = RegisterWindowMessageA(kAddBookmarkMessage);
  if (message == addBookmark && arrived) {
    const auto* bookmark = reinterpret_cast<const CBookmark*>(lParam);
    arrived->push_back({bookmark->title.GetString(), bookmark->documentPage, GetCurrentThreadId()});
    return static_cast<LRESULT>(arrived->size() - 1);
  }
  if (message == WM_TIMER && wParam == CConversionControl::kStatusTimer && timerTarget) {
    timerTarget->UpdateConversionStatus();
    return 0;
  }
  if (message == WM_SETTEXT && titles) titles->push_back(reinterpret_cast<LPCSTR>(lParam));
  return DefWindowProcA(window, message, wParam, lParam);
}

std::string ReadBytes(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ConversionTest : public vqxtest::ReaderLibraryTest {
 protected:
  void SetUp() override {
    ReaderLibraryTest::SetUp();
    InstallReader();
    platform::UseTestClock(SYSTEMTIME{2026, 12, 4, 17, 12, 0, 0, 0});
    ProductInfoRecord& info = MutableProductInfo();
    std::strcpy(info.AppTitle, "Vellumpage");
    std::strcpy(info.AppTitleFull, "Quillmark Vellumpage");
    ASSERT_TRUE(CreateDirectoryA("C:\\out", nullptr));
    WNDCLASSA type{};
    type.lpfnWndProc = SheetProcedure;
    type.lpszClassName = kSheetClass;
    (void)RegisterClassA(&type);
    sheet_.window = CreateWindowExA(0, kSheetClass, "", WS_POPUP, 0, 0, 600, 400, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(sheet_.window, nullptr);
    control_ = std::make_unique<CConversionControl>(sheet_, document_);
    timerTarget = control_.get();
    titles = &titles_;
  }

  void TearDown() override {
    arrived = nullptr;
    titles = nullptr;
    timerTarget = nullptr;
    control_.reset();
    document_.RemoveAll(nullptr);
    if (sheet_.window) DestroyWindow(sheet_.window);
    CConversionControl::AllowBackgroundConversion(true);
    platform::UseRealClock();
    ReaderLibraryTest::TearDown();
  }

  void AddJob(const std::string& name, const fixtures::Bytes& job) {
    WriteMachineFile("C:\\" + name, job);
    ASSERT_EQ(document_.OpenFile(("C:\\" + name).c_str(), 1, 0, nullptr), 1) << Reports();
  }

  // Runs the sheet's message loop for `milliseconds` of the test clock.
  void RunSheetFor(DWORD milliseconds) {
    platform::AdvanceTestClock(milliseconds);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  }

  PdfStatusRecord Status() {
    PdfStatusRecord status{};
    EXPECT_EQ(control_->ReadConversionStatus(&status), 1);
    return status;
  }

  std::string Title() const {
    char text[512] = {};
    GetWindowTextA(sheet_.window, text, sizeof text);
    return text;
  }

  std::set<std::string> OutputFolder() const { return FilesIn("C:\\out"); }

  HeadlessSheet sheet_;
  CSpoolFileList document_;
  std::unique_ptr<CConversionControl> control_;
  std::vector<std::string> titles_;
};

// While it runs, the status block shows the bytes done growing towards a
// total that stays put, and the timer's polls show them as a percentage in
// the title; the end shows the document with the PDF's size and level.
TEST_F(ConversionTest, AConversionOnTheThreadReportsItsProgressUntilItIsDone) {
  AddJob("a.spl", fixtures::TextPagesJob(30));
  AddJob("b.spl", fixtures::TextPagesJob(10));
  ASSERT_EQ(control_->StartConversion(), 1);
  ASSERT_NE(control_->GetThread(), nullptr);
  EXPECT_STREQ(control_->GetOutputPath(), kOutput);
  EXPECT_EQ(sheet_.bookmarkResets, 1);

  // Step by step: each pause holds the converter between two records.
  std::vector<PdfStatusRecord> steps;
  for (int i = 0; i < 100000; ++i) {
    control_->PauseConversion();
    steps.push_back(Status());
    if (steps.back().state != PdfStatusRunning) break;
    ASSERT_EQ(control_->StartConversion(), 1) << "resumes";
    RunSheetFor(CConversionControl::kStatusInterval);
  }
  ASSERT_GE(steps.size(), 3u);
  const PdfStatusRecord& last = steps.back();
  ASSERT_EQ(last.state, static_cast<DWORD>(PdfStatusDone));
  EXPECT_EQ(last.bytesDone, last.bytesTotal);
  const DWORD input = static_cast<DWORD>(fixtures::TextPagesJob(30).size() + fixtures::TextPagesJob(10).size());
  EXPECT_EQ(last.bytesTotal, input + input / 4) << "the jobs, and a quarter of them for the finish";
  EXPECT_EQ(last.pages[0] + last.pages[1] + last.pages[2], 40u);
  for (size_t i = 1; i < steps.size(); ++i) {
    if (steps[i - 1].bytesTotal != 0) {
      EXPECT_EQ(steps[i].bytesTotal, steps[i - 1].bytesTotal) << i;
    }
    EXPECT_GE(steps[i].bytesDone, steps[i - 1].bytesDone) << i;
  }
  EXPECT_LT(steps[steps.size() / 2].bytesDone, last.bytesTotal) << "seen while running";

  int percentTitles = 0;
  int lastPercent = -1;
  for (const std::string& title : titles_) {
    std::smatch match;
    if (!std::regex_match(title, match, std::regex("(\\d+)% converted"))) continue;
    ++percentTitles;
    EXPECT_GE(std::stoi(match[1]), lastPercent) << title;
    lastPercent = std::stoi(match[1]);
  }
  EXPECT_GT(percentTitles, 0) << "the timer polled on the test clock";

  ASSERT_EQ(control_->FinishConversion(), 1);
  EXPECT_EQ(control_->GetOutputState(), 1);
  control_->UpdateConversionStatus();
  EXPECT_TRUE(std::regex_match(Title(), std::regex("Vellumpage - 2 jobs - 40 pages - PDF \\d+ KB"))) << Title();
  EXPECT_EQ(sheet_.parts, 5);
  EXPECT_EQ(sheet_.texts[0], " Page 2 of 3");
  EXPECT_TRUE(std::regex_match(sheet_.texts[4], std::regex(" PDF 1\\.[2-7]"))) << sheet_.texts[4];
  EXPECT_TRUE(std::regex_match(sheet_.texts[3], std::regex(" \\d+ KB"))) << sheet_.texts[3];
  const std::string pdf = ReadBytes(HostPath(kOutput));
  EXPECT_EQ(fixtures::CheckPdfStructure(pdf, 64), "");
  EXPECT_EQ(OutputFolder(), std::set<std::string>{"doc.pdf"}) << "no temporary file left";
}

// Paused again and again, and resumed, the conversion writes the same file
// as one that ran through: the same path and the same time make the same
// document id, subset tags and dates, so the bytes are compared as they are.
TEST_F(ConversionTest, PausingAndResumingGivesTheSameFileAsAnUninterruptedRun) {
  AddJob("a.spl", fixtures::TextPagesJob(12));
  const SYSTEMTIME start{2026, 12, 4, 17, 12, 0, 0, 0};
  // Not waited for in the progress window, whose polls move the clock.
  ASSERT_EQ(control_->StartConversion(), 1);
  control_->GetThread()->WaitForEnd(FALSE);
  ASSERT_EQ(control_->FinishConversion(), 1);
  const std::string straight = ReadBytes(HostPath(kOutput));
  control_->StopConversion(TRUE);
  ASSERT_FALSE(MachineFileExists(kOutput));

  platform::UseTestClock(start);
  ASSERT_EQ(control_->StartConversion(), 1);
  int pauses = 0;
  for (; pauses < 100000; ++pauses) {
    control_->PauseConversion();
    EXPECT_STREQ(control_->GetOutputPath(), kOutput);
    if (Status().state != PdfStatusRunning) break;
    ASSERT_EQ(control_->StartConversion(), 1);
  }
  EXPECT_GT(pauses, 2);
  ASSERT_EQ(control_->FinishConversion(), 1);

  const std::string paused = ReadBytes(HostPath(kOutput));
  ASSERT_GT(straight.size(), 1000u);
  EXPECT_EQ(straight.size(), paused.size());
  EXPECT_TRUE(straight == paused) << "the same bytes";
}

// A stop while the worker sleeps in its pause ends it; what the stopped
// conversion wrote goes, and so does the empty file that took the name.
TEST_F(ConversionTest, StoppingAPausedConversionEndsItAndLeavesNoPdf) {
  AddJob("a.spl", fixtures::TextPagesJob(20));
  ASSERT_EQ(control_->StartConversion(), 1);
  control_->PauseConversion();
  ASSERT_TRUE(control_->GetThread()->IsPaused());
  EXPECT_EQ(Status().state, static_cast<DWORD>(PdfStatusRunning));
  control_->StopConversion(TRUE);
  EXPECT_EQ(control_->GetThread(), nullptr);
  EXPECT_STREQ(control_->GetOutputPath(), "");
  EXPECT_EQ(OutputFolder(), std::set<std::string>{}) << "no PDF, whole or half, and no temporary file";
  PdfStatusRecord status;
  EXPECT_EQ(control_->ReadConversionStatus(&status), 0);
  EXPECT_EQ(status.state, 0u);
  EXPECT_EQ(Title(), "Vellumpage - Benchmark - 20 pages");
}

// An earlier file of the name the conversion writes to survives a
// conversion that is stopped or cancelled; only a finished PDF replaces it.
TEST_F(ConversionTest, AnEarlierFileOfTheSameNameOutlivesACancelledConversion) {
  AddJob("a.spl", fixtures::TextPagesJob(40));
  std::ofstream(HostPath(kOutput)) << "earlier";

  ASSERT_EQ(control_->StartConversion(), 1);
  control_->PauseConversion();
  control_->StopConversion(TRUE);
  EXPECT_EQ(ReadBytes(HostPath(kOutput)), "earlier") << "stopped";

  // The progress window's pump meets a quit message: the user's cancel.
  ASSERT_EQ(control_->StartConversion(), 1);
  control_->PauseConversion();
  PostQuitMessage(0);
  const int finished = control_->FinishConversion();
  MSG quit;
  EXPECT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "left for the sheet's loop";
  EXPECT_EQ(OutputFolder(), std::set<std::string>{"doc.pdf"});
  if (finished == 0) {
    EXPECT_EQ(control_->GetThread(), nullptr) << "cancelled";
    EXPECT_EQ(ReadBytes(HostPath(kOutput)), "earlier");
  } else {
    // On a loaded machine the worker can finish before the cancel is seen:
    // its complete PDF then stays, for it has replaced the earlier file.
    const std::string pdf = ReadBytes(HostPath(kOutput));
    EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
    EXPECT_NE(pdf.find("%%EOF", pdf.size() - 8), std::string::npos);
    control_->StopConversion(FALSE);
    std::ofstream(HostPath(kOutput)) << "earlier";
  }

  // A conversion that fails (its job is gone from the disk) keeps it too,
  // and the next finish starts again.
  const std::string job = ReadBytes(HostPath("C:\\a.spl"));
  ASSERT_EQ(std::remove(HostPath("C:\\a.spl").c_str()), 0);
  platform::ScriptMessageBoxAnswers({IDOK, IDOK, IDOK, IDOK});
  EXPECT_EQ(control_->FinishConversion(), 0);
  EXPECT_EQ(ReadBytes(HostPath(kOutput)), "earlier") << "failed";
  EXPECT_EQ(OutputFolder(), std::set<std::string>{"doc.pdf"});
  std::ofstream(HostPath("C:\\a.spl"), std::ios::binary) << job;

  ASSERT_EQ(control_->FinishConversion(), 1) << Reports();
  EXPECT_EQ(ReadBytes(HostPath(kOutput)).rfind("%PDF-", 0), 0u) << "replaced once complete";
}

// A conversion that has finished and replaced an earlier file of its name
// holds the only copy left: a stop that discards the output keeps it, so
// that neither the new file nor the earlier one is lost. One whose name was
// its own goes.
TEST_F(ConversionTest, AStopAfterTheFinishKeepsAPdfThatReplacedAnEarlierFile) {
  AddJob("a.spl", fixtures::TextPagesJob(3));
  std::ofstream(HostPath(kOutput)) << "earlier";
  ASSERT_EQ(control_->StartConversion(), 1);
  control_->GetThread()->WaitForEnd(FALSE);
  ASSERT_EQ(control_->GetThread()->GetResult(), 1);
  control_->StopConversion(TRUE);
  const std::string pdf = ReadBytes(HostPath(kOutput));
  EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u) << "the new PDF stays";
  EXPECT_EQ(fixtures::CheckPdfStructure(pdf, 64), "");

  ASSERT_EQ(std::remove(HostPath(kOutput).c_str()), 0);
  ASSERT_EQ(control_->StartConversion(), 1);
  control_->GetThread()->WaitForEnd(FALSE);
  control_->StopConversion(TRUE);
  EXPECT_EQ(OutputFolder(), std::set<std::string>{}) << "a name of its own is given back";
}

// While a PDF is written, its name holds no part of it: an earlier file
// stays as it was, a new name only the empty file that takes it, so a viewer
// killed meanwhile leaves no half-written PDF under the name.
TEST_F(ConversionTest, WhileItIsWrittenThePdfsNameHoldsNoPartOfIt) {
  AddJob("a.spl", fixtures::TextPagesJob(30));
  for (const bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "earlier file" : "new name");
    if (earlier) std::ofstream(HostPath(kOutput)) << "earlier";
    ASSERT_EQ(control_->StartConversion(), 1);
    int looks = 0;
    for (; looks < 100000; ++looks) {
      control_->PauseConversion();
      if (Status().state != PdfStatusRunning) break;
      EXPECT_EQ(ReadBytes(HostPath(kOutput)), earlier ? "earlier" : "") << looks;
      ASSERT_EQ(control_->StartConversion(), 1);
    }
    EXPECT_GT(looks, 2);
    ASSERT_EQ(control_->FinishConversion(), 1);
    EXPECT_EQ(fixtures::CheckPdfStructure(ReadBytes(HostPath(kOutput)), 64), "");
    control_->StopConversion(FALSE);
  }
}

TEST_F(ConversionTest, StartingFinishingAndStoppingFollowTheOutputFile) {
  AddJob("a.spl", fixtures::TextPagesJob(8));

  // A conversion whose output file is deleted from outside is stopped at
  // the next poll; the next start begins a new one.
  // (A program outside the machine's share modes removes it while the
  // converter writes it.)
  ASSERT_EQ(control_->StartConversion(), 1);
  control_->PauseConversion();
  ASSERT_EQ(std::remove(HostPath(kOutput).c_str()), 0);
  PdfStatusRecord status;
  EXPECT_EQ(control_->ReadConversionStatus(&status), 0);
  EXPECT_EQ(control_->GetThread(), nullptr);
  ASSERT_EQ(control_->StartConversion(), 1);
  EXPECT_NE(control_->GetThread(), nullptr);
  control_->GetThread()->WaitForEnd(FALSE);
  // The same once the conversion is done, at the next timer's poll.
  ASSERT_TRUE(DeleteFileA(kOutput));
  RunSheetFor(CConversionControl::kStatusInterval);
  EXPECT_EQ(control_->GetThread(), nullptr);
  ASSERT_EQ(control_->StartConversion(), 1);
  control_->GetThread()->WaitForEnd(FALSE);

  // Done before the user waits: no progress window (no wait on the clock).
  const DWORD before = GetTickCount();
  EXPECT_EQ(control_->FinishConversion(), 1);
  EXPECT_EQ(GetTickCount(), before);
  EXPECT_EQ(control_->FinishConversion(), 1) << "still there: the same PDF";

  // The PDF the user saved stays when the conversion is stopped; one that
  // is only the conversion's goes.
  control_->SetOutputState(2);
  control_->StopConversion(TRUE);
  EXPECT_TRUE(MachineFileExists(kOutput));
  ASSERT_TRUE(DeleteFileA(kOutput));
  ASSERT_EQ(control_->FinishConversion(), 1);
  control_->StopConversion(TRUE);
  EXPECT_FALSE(MachineFileExists(kOutput));

  // While the Preview page holds background conversions nothing starts,
  // but a finish converts all the same.
  CConversionControl::AllowBackgroundConversion(false);
  EXPECT_EQ(control_->StartConversion(), 1);
  EXPECT_EQ(control_->GetThread(), nullptr);
  EXPECT_EQ(control_->FinishConversion(), 1);
  EXPECT_FALSE(CConversionControl::IsBackgroundConversionAllowed()) << "restored";

  // Invalid security settings stop a finish before it starts.
  control_->StopConversion(TRUE);
  sheet_.securityValid = false;
  EXPECT_EQ(control_->FinishConversion(), 0);
  EXPECT_EQ(control_->GetThread(), nullptr);
}

TEST_F(ConversionTest, NothingToConvertStartsNothing) {
  EXPECT_EQ(control_->StartConversion(), 1);
  EXPECT_EQ(control_->GetThread(), nullptr);
  EXPECT_EQ(control_->FinishConversion(), 0);
  AddJob("a.spl", fixtures::TextPagesJob(2));
  ASSERT_EQ(document_.GetFile(0)->DeleteAllPages(), 1);
  EXPECT_EQ(control_->StartConversion(), 1);
  EXPECT_EQ(control_->GetThread(), nullptr) << "a deleted job gives no page";
  control_->UpdateTitle(nullptr);
  EXPECT_EQ(Title(), "Quillmark Vellumpage");
}

// Start, pause, stop and status reads in a random order while the worker
// converts (under ThreadSanitizer too): every stop ends the worker, paused
// or not, and leaves nothing behind; every record read is whole.
TEST_F(ConversionTest, RandomStartsPausesAndStopsKeepTheConversionSound) {
  AddJob("a.spl", fixtures::TextPagesJob(6));
  std::mt19937 random(110);
  for (int step = 0; step < 400; ++step) {
    SCOPED_TRACE(step);
    switch (random() % 4) {
      case 0:
        ASSERT_EQ(control_->StartConversion(), 1);
        break;
      case 1:
        control_->PauseConversion();
        break;
      case 2:
        control_->StopConversion(TRUE);
        ASSERT_EQ(control_->GetThread(), nullptr);
        EXPECT_EQ(OutputFolder(), std::set<std::string>{});
        break;
      default: {
        PdfStatusRecord status;
        if (control_->ReadConversionStatus(&status)) {
          EXPECT_LE(status.bytesDone, status.bytesTotal);
          EXPECT_TRUE(status.state == PdfStatusRunning || status.state == PdfStatusDone) << status.state;
          EXPECT_TRUE(status.state != PdfStatusDone || status.bytesDone == status.bytesTotal);
        }
      }
    }
  }
  ASSERT_EQ(control_->FinishConversion(), 1);
  EXPECT_EQ(fixtures::CheckPdfStructure(ReadBytes(HostPath(kOutput)), 64), "");
}

// Each job's bookmark reaches the sheet's window on the window's thread as
// the converter places it, while the sheet pauses, resumes and stops the
// conversion at random: the sheet answers them while it waits for the
// converter, so neither waits for the other for good.
TEST_F(ConversionTest, TheConvertersBookmarksReachTheSheetWhileItPausesAndStops) {
  AddJob("a.spl", fixtures::TextPagesJob(3));
  AddJob("b.spl", fixtures::TextPagesJob(2));
  sheet_.options.BookmarkEachJob = 1;
  sheet_.options.OwnerWindow = sheet_.window;
  std::vector<ArrivedBookmark> received;
  arrived = &received;
  std::mt19937 random(3108);
  for (int step = 0; step < 300; ++step) {
    switch (random() % 3) {
      case 0:
        ASSERT_EQ(control_->StartConversion(), 1);
        break;
      case 1:
        control_->PauseConversion();
        break;
      default:
        control_->StopConversion(TRUE);
    }
  }
  control_->StopConversion(TRUE);
  received.clear();
  ASSERT_EQ(control_->StartConversion(), 1);
  ASSERT_EQ(control_->FinishConversion(), 1);
  arrived = nullptr;
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].documentPage, 0);
  EXPECT_EQ(received[1].documentPage, 3);
  for (const ArrivedBookmark& bookmark : received) {
    EXPECT_FALSE(bookmark.title.empty());
    EXPECT_EQ(bookmark.thread, GetCurrentThreadId());
  }
  EXPECT_NE(ReadBytes(HostPath(kOutput)).find("/Outlines"), std::string::npos);
}

// The title and the status bar by status, activity and document.
TEST_F(ConversionTest, TitleAndStatusBarShowTheDocumentAndTheProgress) {
  AddJob("a.spl", fixtures::TextPagesJob(1));
  ASSERT_EQ(control_->FinishConversion(), 1);
  control_->UpdateConversionStatus();
  const std::string size = sheet_.texts[3].substr(1);
  ASSERT_TRUE(std::regex_match(size, std::regex("\\d+ KB"))) << size;

  auto record = [](DWORD state, DWORD done, DWORD total, DWORD key = 0) {
    PdfStatusRecord status{};
    status.state = state;
    status.bytesDone = done;
    status.bytesTotal = total;
    status.keyLength = key;
    status.reportedLevel = 0x0104;
    return status;
  };
  const PdfStatusRecord none = record(PdfStatusNone, 0, 0);
  const PdfStatusRecord starting = record(PdfStatusRunning, 0, 0);
  const PdfStatusRecord half = record(PdfStatusRunning, 50, 100);
  // bytes done x 100 passes 32 bits.
  const PdfStatusRecord large = record(PdfStatusRunning, 3000000000u, 4000000000u, 128);
  const PdfStatusRecord done = record(PdfStatusDone, 100, 100);
  const PdfStatusRecord failed = record(PdfStatusFailed, 10, 100);
  const struct {
    const PdfStatusRecord* status;
    bool active;
    int jobs;
    std::string title;
    int parts;
  } cases[] = {
      {nullptr, true, 1, "Vellumpage - Benchmark - 1 page", -1},
      {&none, true, 1, "Vellumpage - Benchmark - 1 page", 3},
      {&starting, true, 1, "Vellumpage - Benchmark - 1 page", 5},
      {&failed, false, 1, "1 page", 3},
      {&half, false, 1, "50% converted", 5},
      {&large, true, 1, "75% converted", 6},
      {&done, true, 1, "Vellumpage - Benchmark - 1 page - PDF " + size, 5},
      {&done, false, 1, "1 page - PDF " + size, 5},
      {nullptr, false, 2, "2 jobs - 4 pages", -1},
      {&done, false, 2, "2 jobs - 4 pages - PDF " + size, 5},
      {&none, true, 2, "Vellumpage - 2 jobs - 4 pages", 3},
  };
  for (const auto& c : cases) {
    if (c.jobs == 2 && document_.GetFileCount(0) == 1) AddJob("b.spl", fixtures::TextPagesJob(3));
    SCOPED_TRACE(c.title);
    sheet_.active = c.active;
    control_->UpdateTitle(c.status);
    EXPECT_EQ(Title(), c.title);
    if (c.parts > 0) {
      EXPECT_EQ(sheet_.parts, c.parts);
    }
    if (c.parts == 6) {
      EXPECT_EQ(sheet_.lockIcons, std::set<int>{5});
    }
    if (c.status == &large) {
      EXPECT_EQ(sheet_.texts[3], " 75%");
    }
    if (c.parts >= 5) {
      EXPECT_EQ(sheet_.texts[4], " PDF 1.4");
    }
  }

  // A level above the settings page's fixed one lets the level follow.
  sheet_.fixedLevel = 0x0103;
  control_->UpdateStatusBar(&half);
  EXPECT_EQ(sheet_.automaticLevelSwitches, 1);
  sheet_.fixedLevel = 0x0105;
  control_->UpdateStatusBar(&half);
  EXPECT_EQ(sheet_.automaticLevelSwitches, 1);
}

}  // namespace
