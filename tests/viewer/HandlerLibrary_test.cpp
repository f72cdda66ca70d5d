// The viewer library as the dispatcher uses it: loaded by name at run time
// (this program does not link it), its handler entry points bound by name,
// and finished jobs handed to it by their output action. The PDF files it
// writes are checked with qpdf; what it opens and mails is read back from
// the shell's and the mail interface's records.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/kernel/files.h"
#include "platform/kernel/module.h"
#include "platform/kernel/paths.h"
#include "platform/mapi/simple_mapi.h"
#include "platform/shell/shell_execute.h"
#include "platform/user/dialog.h"
#include "platform/user/message_queue.h"
#include "platform/user/messagebox.h"
#include "platform/user/window.h"
#include "support/protocol/HandlerPlugin.h"
#include "support/system/CDll.h"
#include "support/system/settings/CMachineSettingsKey.h"
#include "support/system/settings/CPrinterSettingsKey.h"
#include "support/system/settings/CUserSettingsKey.h"
#include "testing/CollectionBuilder.h"
#include "testing/SpoolJobs.h"
#include "tests/fixtures/PdfStructureCheck.h"
#include "tests/pdf/pdf_fixture.h"
#include "tests/viewer/reader_fixture.h"
#include "viewer/CPdfPropSheet.h"

namespace {

using fixtures::Bytes;

constexpr char kPrinter[] = "Vellumpage PDF";
constexpr char kTitle[] = "Handler Test Viewer";
constexpr char kJobsFolder[] = "C:\\Jobs";
constexpr char kAutoSaveFolder[] = "C:\\Jobs\\AutoSave";

// The library's entry points, X(name) each.
#define HANDLER_FUNCTIONS(X) \
  X(CreateHandlerA)          \
  X(CreateHandlerW) X(DeleteHandler) X(IsHandlerActive) X(OnStartDocA) X(OnEndDocA) X(PreUnload) X(HandlerPropertiesA)

struct Handler {
#define HANDLER_MEMBER(name) decltype(&::name) name = nullptr;
  HANDLER_FUNCTIONS(HANDLER_MEMBER)
#undef HANDLER_MEMBER
};

struct EndResult {
  int result;
  int deleteHandler;
  bool operator==(const EndResult&) const = default;
};
std::ostream& operator<<(std::ostream& out, const EndResult& r) {
  return out << "{result " << r.result << ", delete " << r.deleteHandler << "}";
}

// Steps the test runs inside the handler window's modal loop, one per
// message posted to a window of its own.
std::deque<std::function<void()>>& Steps() {
  static std::deque<std::function<void()>> steps;
  return steps;
}

LRESULT StepProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_USER) return DefWindowProcA(window, message, wParam, lParam);
  if (!Steps().empty()) {
    const std::function<void()> step = Steps().front();
    Steps().pop_front();
    step();
  }
  return 0;
}

class HandlerLibraryTest : public vqxtest::ReaderLibraryTest {
 protected:
  void SetUp() override {
    ReaderLibraryTest::SetUp();
    InstallReader();
    CMachineSettingsKey machine(1);
    ASSERT_TRUE(machine.SetString("AppTitle", kTitle));
    CUserSettingsKey user(1);
    ASSERT_TRUE(user.SetString("JobsDir", kJobsFolder));
    ASSERT_TRUE(user.SetString("AutoSaveDir", kAutoSaveFolder));
    ASSERT_TRUE(CreateDirectoryA("C:\\Jobs", nullptr));
    char temp[MAX_PATH];
    ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
    tempFolder_ = temp;
    Load();
    platform::ClearShellExecuteLog();
    platform::ClearMapiSendLog();
    WNDCLASSA cls{};
    cls.lpfnWndProc = StepProcedure;
    cls.lpszClassName = "HandlerTestSteps";
    RegisterClassA(&cls);
    stepWindow_ = CreateWindowExA(0, "HandlerTestSteps", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(stepWindow_, nullptr);
  }

  void TearDown() override {
    Steps().clear();
    if (stepWindow_) DestroyWindow(stepWindow_);
    if (h.PreUnload) h.PreUnload();
    dll_.Free();
    ReaderLibraryTest::TearDown();
  }

  void Load(const char* library = "vqxui1a.dll") {
    ASSERT_TRUE(dll_.Load(library, true)) << GetLastError();
    auto bind = [&](auto& function, const char* name) {
      function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dll_.GetProcAddress(name));
      ASSERT_NE(function, nullptr) << name;
    };
#define HANDLER_BIND(name) bind(h.name, #name);
    HANDLER_FUNCTIONS(HANDLER_BIND)
#undef HANDLER_BIND
  }

  // Writes a job file into the temporary folder, where job files are made;
  // its Windows path.
  std::string PutJob(const std::string& name, const Bytes& bytes) {
    const std::string path = tempFolder_ + name;
    WriteMachineFile(path, bytes);
    return path;
  }

  static VqJob Job(DWORD action, const std::string& file, const char* docName = "Quarterly Report",
                   DWORD deleteFile = 1) {
    VqJob job{};
    job.Version = VqJob::kVersion;
    job.JobId = 7;
    job.ShowDlg = action;
    job.DeleteFile = deleteFile;
    std::strncpy(job.DocName, docName, sizeof job.DocName - 1);
    std::strncpy(job.PrinterName, kPrinter, sizeof job.PrinterName - 1);
    std::strncpy(job.FileName, file.c_str(), sizeof job.FileName - 1);
    return job;
  }

  EndResult EndDoc(HHANDLER handler, VqJob job) {
    EndResult r{-1, -1};
    h.OnEndDocA(handler, &job, &r.result, &r.deleteHandler);
    return r;
  }

  HHANDLER NewHandler() {
    int pages = -1;
    HHANDLER handler = h.CreateHandlerA(kPrinter, nullptr, HANDLER_MODE_VIEWER, nullptr, &pages);
    EXPECT_NE(handler, nullptr);
    EXPECT_EQ(pages, 0);
    return handler;
  }

  // Queues a step for the next modal loop.
  void DuringWindow(std::function<void()> step) {
    Steps().push_back(std::move(step));
    PostMessageA(stepWindow_, WM_USER, 0, 0);
  }
  // Whether the step queued last is still waiting: no modal loop ran. The
  // step is dropped.
  bool StepLeftUnrun() {
    MSG message;
    const bool waiting = PeekMessageA(&message, stepWindow_, WM_USER, WM_USER, PM_REMOVE) != FALSE;
    Steps().clear();
    return waiting;
  }
  // The handler's window: the only dialog; its title shows the document.
  static HWND SheetWindow() { return FindWindowA("#32770", nullptr); }
  static void Close(HWND sheet, int button) { PostMessageA(sheet, WM_COMMAND, static_cast<WPARAM>(button), 0); }

  // qpdf's page count of a PDF file of the machine; -1 when it is no sound
  // PDF file (qpdf --check fails or the project's structure check does).
  int PdfPages(const std::string& path) const {
    const std::string host = HostPath(path);
    const vqxtest::ToolResult check = vqxtest::RunTool("qpdf --check '" + host + "'");
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_EQ(fixtures::CheckPdfStructure(vqxtest::ReadHostText(host), 28), "");
    if (check.exitCode != 0) return -1;
    return std::atoi(vqxtest::RunTool("qpdf --show-npages '" + host + "'").output.c_str());
  }

  static std::string UserValue(const char* name) {
    CUserSettingsKey user(0);
    return user.HasValue(name) ? user.GetStringDefault(name, "") : "<absent>";
  }
  static std::string CollectJobs() {
    CPrinterSettingsKey printer(kPrinter, 0);
    return printer.HasValue("CollectJobs") ? std::to_string(printer.GetDword("CollectJobs", 0)) : "<absent>";
  }
  static void SetCollectJobs(DWORD count) {
    CPrinterSettingsKey printer(kPrinter, 1);
    ASSERT_TRUE(printer.SetDword("CollectJobs", count));
  }

  CDll dll_;
  Handler h;
  std::string tempFolder_;
  HWND stepWindow_ = nullptr;
};

// --- The library and its start ----------------------------------------------

TEST_F(HandlerLibraryTest, TheLibraryExportsTheEntryPointsOfAHandlerButNoAbortOrStartupEntry) {
  EXPECT_EQ(dll_.GetProcAddress("OnAbortDocA"), nullptr) << "the dispatcher's default applies";
  EXPECT_EQ(dll_.GetProcAddress("OnDispatcherStartup"), nullptr);
  h.DeleteHandler(nullptr);
  h.PreUnload();
  EXPECT_EQ(h.IsHandlerActive(nullptr), 0);
  EXPECT_EQ(Reports(), "");
}

TEST_F(HandlerLibraryTest, WithoutItsResourceLibraryTheViewerLibraryDoesNotLoad) {
  const std::string folder = HostPath("C:\\Lonely");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  // A copy: the loaded library itself would be found as already loaded.
  std::filesystem::copy_file(VQX_VIEWER_LIBRARY, folder + "/vqxui1a.so");
  ASSERT_EQ(unlink((driverFolder_ + "/vqxr132.so").c_str()), 0);
  CDll lonely;
  EXPECT_FALSE(lonely.Load("C:\\Lonely\\vqxui1a.dll", true));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
}

// CallbackDll names a library every process of the viewer would run: only
// one of the viewer's own folder is loaded; one that cannot be loaded is
// reported once and the viewer works without it.
TEST_F(HandlerLibraryTest, TheCallbackLibraryComesOnlyFromTheViewersOwnFolder) {
  struct Case {
    const char* value;
    bool reported;
    bool loaded;
  };
  const std::string own = std::string(dll_.GetPath());
  const std::string ownFolder = own.substr(0, own.rfind('\\') + 1);
  const Case cases[] = {
      {"", false, false},
      {"vqxdes1a.dll", false, true},
      {"nosuch.dll", true, false},
      {"C:\\Jobs\\vqxdes1a.dll", true, false},
      {"..\\vqxdes1a.dll", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    dll_.Free();
    ASSERT_EQ(GetModuleHandleA("vqxdes1a.dll"), nullptr) << "the viewer's end freed its callback library";
    CMachineSettingsKey machine(1);
    ASSERT_TRUE(machine.SetString("CallbackDll", c.value));
    platform::ClearMessageBoxLog();
    Load();
    EXPECT_EQ(platform::MessageBoxLog().size(), c.reported ? 1u : 0u) << Reports();
    EXPECT_EQ(GetModuleHandleA("vqxdes1a.dll") != nullptr, c.loaded);
    HHANDLER handler = NewHandler();
    EXPECT_NE(handler, nullptr) << "the viewer works either way";
    h.DeleteHandler(handler);
  }
  // A bare name is the viewer's folder's, never a library found elsewhere
  // (here beside the program, where a search would look next).
  dll_.Free();
  {
    CMachineSettingsKey machine(1);
    ASSERT_TRUE(machine.SetString("CallbackDll", "vqx_test_module.dll"));
    ASSERT_EQ(mkdir(HostPath("C:\\Viewer").c_str(), 0755), 0);
    std::filesystem::copy_file(VQX_VIEWER_LIBRARY, HostPath("C:\\Viewer\\vqxui1a.so"));
    platform::ClearMessageBoxLog();
    CDll elsewhere;
    ASSERT_TRUE(elsewhere.Load("C:\\Viewer\\vqxui1a.dll", true));
    EXPECT_EQ(platform::MessageBoxLog().size(), 1u) << "not in the viewer's folder";
    EXPECT_EQ(GetModuleHandleA("vqx_test_module.dll"), nullptr);
  }
  Load();
  // The full path of the viewer's own folder is as good as the bare name.
  dll_.Free();
  CMachineSettingsKey machine(1);
  ASSERT_TRUE(machine.SetString("CallbackDll", (ownFolder + "vqxdes1a.dll").c_str()));
  platform::ClearMessageBoxLog();
  Load();
  EXPECT_EQ(Reports(), "");
  EXPECT_NE(GetModuleHandleA("vqxdes1a.dll"), nullptr);
}

// --- Jobs converted straight to PDF -------------------------------------------

// One job, each output action, CollectJobs absent: the PDF goes to the
// auto-save folder under the document's name and is opened, mailed or only
// saved; the spool file goes when the job says so.
TEST_F(HandlerLibraryTest, AJobConvertedAtOnceIsOpenedMailedOrSavedByItsAction) {
  struct Case {
    DWORD action;
    DWORD deleteFile;
    int opened;
    int mailed;
  };
  const Case cases[] = {
      {SHOWDLG_OPEN, 1, 1, 0}, {SHOWDLG_MAIL, 1, 0, 1}, {SHOWDLG_SAVE, 0, 0, 0}, {SHOWDLG_OPEN | 8, 1, 1, 0}};
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    platform::ClearShellExecuteLog();
    platform::ClearMapiSendLog();
    const std::string spool = PutJob("~VQX" + std::to_string(run) + ".tmp", fixtures::TextPagesJob(2));
    HHANDLER handler = NewHandler();
    EXPECT_EQ(EndDoc(handler, Job(c.action, spool, "Quarterly Report", c.deleteFile)), (EndResult{1, 1}));
    h.DeleteHandler(handler);

    const std::string pdf = std::string(kAutoSaveFolder) + "\\Quarterly Report" +
                            (run == 0 ? std::string() : "_" + std::to_string(run)) + ".pdf";
    EXPECT_EQ(PdfPages(pdf), 2);
    EXPECT_EQ(MachineFileExists(spool), c.deleteFile == 0);
    const auto opened = platform::ShellExecuteLog();
    ASSERT_EQ(static_cast<int>(opened.size()), c.opened);
    if (c.opened) {
      EXPECT_EQ(opened[0].verb, "open");
      EXPECT_EQ(opened[0].file, pdf);
      EXPECT_EQ(opened[0].owner, nullptr);
      EXPECT_EQ(opened[0].show, 1) << "SW_SHOWNORMAL";
    }
    const auto mailed = platform::MapiSendLog();
    ASSERT_EQ(static_cast<int>(mailed.size()), c.mailed);
    if (c.mailed) {
      EXPECT_EQ(mailed[0].flags, static_cast<FLAGS>(MAPI_LOGON_UI | MAPI_DIALOG));
      EXPECT_EQ(mailed[0].uiParam, 0u);
      ASSERT_EQ(mailed[0].attachments.size(), 1u);
      EXPECT_EQ(mailed[0].attachments[0].path, pdf);
      EXPECT_EQ(mailed[0].attachments[0].fileName, pdf.substr(pdf.rfind('\\') + 1));
      EXPECT_EQ(mailed[0].attachments[0].position, 0xFFFFFFFFu);
    }
    EXPECT_EQ(CollectJobs(), "<absent>") << "no CollectJobs value is made";
    ++run;
  }
  EXPECT_EQ(Reports(), "");
}

TEST_F(HandlerLibraryTest, TheOutputFileSettingsChooseWhereThePdfGoes) {
  ASSERT_TRUE(CreateDirectoryA("C:\\Out", nullptr));
  WriteMachineFile("C:\\Out\\locked.pdf", Bytes{'x'});
  ASSERT_TRUE(SetFileAttributesA("C:\\Out\\locked.pdf", FILE_ATTRIBUTE_READONLY));
  struct Case {
    const char* outputFile;      // null: absent
    const char* outputFilePerm;  // null: absent
    const char* expected;
  };
  const Case cases[] = {
      {"C:\\Out\\once.pdf", "C:\\Out\\perm.pdf", "C:\\Out\\once.pdf"},
      {"", "C:\\Out\\perm.pdf", "C:\\Out\\perm.pdf"},
      {"C:\\Out\\locked.pdf", "C:\\Out\\perm.pdf", "C:\\Out\\perm.pdf"},
      {"C:\\Out\\locked.pdf", "", "C:\\Jobs\\AutoSave\\Plans.pdf"},
      {nullptr, "C:\\Out\\locked.pdf", "C:\\Jobs\\AutoSave\\Plans_1.pdf"},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(run);
    {
      CUserSettingsKey user(1);
      if (c.outputFile) {
        ASSERT_TRUE(user.SetString("OutputFile", c.outputFile));
      }
      ASSERT_TRUE(user.SetString("OutputFilePerm", c.outputFilePerm));
    }
    const std::string spool = PutJob("~VQX" + std::to_string(run++) + ".tmp", fixtures::OnePageJob());
    HHANDLER handler = NewHandler();
    EXPECT_EQ(EndDoc(handler, Job(SHOWDLG_SAVE, spool, "Plans")), (EndResult{1, 1}));
    h.DeleteHandler(handler);
    EXPECT_EQ(PdfPages(c.expected), 1);
    EXPECT_EQ(UserValue("OutputFile"), "<absent>") << "the one-time path is used once";
    EXPECT_EQ(UserValue("OutputFilePerm"), c.outputFilePerm) << "the lasting path stays";
  }
}

TEST_F(HandlerLibraryTest, WithoutAnAutoSaveFolderThePdfGoesToTheTemporaryFolder) {
  {
    CUserSettingsKey user(1);
    ASSERT_TRUE(user.SetString("AutoSaveDir", "")) << "set empty: no auto-saving";
  }
  const std::string spool = PutJob("~VQXt.tmp", fixtures::OnePageJob());
  HHANDLER handler = NewHandler();
  EXPECT_EQ(EndDoc(handler, Job(SHOWDLG_OPEN, spool, "Memo: draft?")), (EndResult{1, 1}));
  h.DeleteHandler(handler);
  const std::string pdf = tempFolder_ + "Memo_ draft.pdf";
  EXPECT_EQ(PdfPages(pdf), 1);
  ASSERT_EQ(platform::ShellExecuteLog().size(), 1u);
  EXPECT_EQ(platform::ShellExecuteLog()[0].file, pdf);
}

// CollectJobs 3: the first two jobs are collected and counted down, the third
// converts all three into one PDF and asks for the handler's deletion.
TEST_F(HandlerLibraryTest, CollectedJobsBecomeOnePdfWhenTheLastArrives) {
  SetCollectJobs(3);
  HHANDLER handler = NewHandler();
  const std::string first = PutJob("~VQX1.tmp", fixtures::TextPagesJob(2));
  const std::string second = PutJob("~VQX2.tmp", fixtures::OnePageJob());
  const std::string third = PutJob("~VQX3.tmp", fixtures::TextPagesJob(3));

  EXPECT_EQ(EndDoc(handler, Job(SHOWDLG_SAVE, first, "Part One")), (EndResult{1, 0}));
  EXPECT_EQ(CollectJobs(), "2");
  EXPECT_EQ(h.IsHandlerActive(handler), 1);
  EXPECT_EQ(EndDoc(handler, Job(SHOWDLG_SAVE, second, "Part Two")), (EndResult{1, 0}));
  EXPECT_EQ(CollectJobs(), "1");
  EXPECT_EQ(h.IsHandlerActive(handler), 2);
  EXPECT_TRUE(MachineFileExists(first)) << "a collected job's file waits";
  EXPECT_EQ(EndDoc(handler, Job(SHOWDLG_MAIL, third, "Part Three")), (EndResult{1, 1}));
  EXPECT_EQ(CollectJobs(), "0");
  EXPECT_EQ(h.IsHandlerActive(handler), 0);
  h.DeleteHandler(handler);

  EXPECT_EQ(PdfPages("C:\\Jobs\\AutoSave\\Part One.pdf"), 6) << "named after the first job";
  for (const std::string& spool : {first, second, third}) EXPECT_FALSE(MachineFileExists(spool)) << spool;
  ASSERT_EQ(platform::MapiSendLog().size(), 1u) << "the last job's action";
  EXPECT_EQ(platform::MapiSendLog()[0].attachments[0].path, "C:\\Jobs\\AutoSave\\Part One.pdf");
}

// A collection whose member is compressed with codec 3 (zlib framing) is
// read by this library: its start registered the codec.
TEST_F(HandlerLibraryTest, ACollectionMemberOfCodecThreeIsConverted) {
  const Bytes collection = fixtures::BuildCollection(2, {{fixtures::TextPagesJob(2), 3, std::vector<uint32_t>{}}});
  const std::string spool = PutJob("~VQX9.tmp", collection);
  HHANDLER handler = NewHandler();
  EXPECT_EQ(EndDoc(handler, Job(SHOWDLG_SAVE, spool, "Bundle")), (EndResult{1, 1}));
  h.DeleteHandler(handler);
  EXPECT_EQ(PdfPages("C:\\Jobs\\AutoSave\\Bundle.pdf"), 2);
  EXPECT_EQ(Reports(), "");
}

// A PDF written without the window takes the user's stored settings: the
// document information and the chosen PDF level; without them the PDF has
// neither.
TEST_F(HandlerLibraryTest, TheUsersSettingsReachAPdfWrittenWithoutTheWindow) {
  auto convert = [&](const std::string& name) {
    const std::string spool = PutJob("~VQX" + name + ".tmp", fixtures::TextPagesJob(1));
    HHANDLER handler = NewHandler();
    EXPECT_EQ(EndDoc(handler, Job(SHOWDLG_SAVE, spool, name.c_str())), (EndResult{1, 1}));
    h.DeleteHandler(handler);
    const std::string pdf = std::string(kAutoSaveFolder) + "\\" + name + ".pdf";
    EXPECT_EQ(PdfPages(pdf), 1);
    return vqxtest::ReadHostText(HostPath(pdf));
  };
  const std::string plain = convert("Plain");
  EXPECT_EQ(plain.find("/Author"), std::string::npos);
  EXPECT_EQ(plain.rfind("%PDF-1.4", 0), std::string::npos) << "the automatic level of a plain text job";
  {
    CUserSettingsKey user(1);
    ASSERT_TRUE(user.SetString("Title", "Budget 2027"));
    ASSERT_TRUE(user.SetString("Author", "Ada"));
    ASSERT_TRUE(user.SetString("Subject", "Planning"));
    ASSERT_TRUE(user.SetString("Keywords", "money, plans"));
    ASSERT_TRUE(user.SetDword("PdfLevel", 3));
  }
  const std::string chosen = convert("Chosen");
  EXPECT_EQ(chosen.rfind("%PDF-1.4", 0), 0u) << "level index 3 is PDF 1.4";
  for (const char* entry : {"/Title (Budget 2027)", "/Author (Ada)", "/Subject (Planning)", "/Keywords (money, plans)"})
    EXPECT_NE(chosen.find(entry), std::string::npos) << entry;
  EXPECT_EQ(Reports(), "");
}

// The library's start binds Type Manager, and its conversions ask it about
// their fonts: with a manager that claims every font, the user is asked
// once whether to go on with Type 1 fonts. Without one (none in the system
// folder), nothing is asked.
TEST_F(HandlerLibraryTest, TheTypeManagerBoundAtStartTellsTheConversionsFontTypes) {
  auto questions = [&](const std::string& name) {
    const std::string spool = PutJob("~VQX" + name + ".tmp", fixtures::TextPagesJob(1));
    platform::ClearMessageBoxLog();
    platform::ScriptMessageBoxAnswers({IDYES});
    HHANDLER handler = NewHandler();
    EXPECT_EQ(EndDoc(handler, Job(SHOWDLG_SAVE, spool, name.c_str())), (EndResult{1, 1}));
    h.DeleteHandler(handler);
    EXPECT_EQ(PdfPages(std::string(kAutoSaveFolder) + "\\" + name + ".pdf"), 1);
    int asked = 0;
    for (const auto& box : platform::MessageBoxLog()) asked += box.text.find("Type 1 fonts") != std::string::npos;
    return asked;
  };
  EXPECT_EQ(questions("Plain"), 0);

  char system[MAX_PATH] = {};
  ASSERT_GT(GetSystemDirectoryA(system, MAX_PATH), 0u);
  std::filesystem::copy_file(VQX_FAKE_ATM_LIBRARY, HostPath(std::string(system) + "\\ATMLIB.so"));
  if (h.PreUnload) h.PreUnload();
  dll_.Free();
  Load();
  EXPECT_EQ(questions("Managed"), 1) << "asked, answered Yes, and not asked again";
}

TEST_F(HandlerLibraryTest, AFailedConversionStillResetsTheSettingsAndDeletesTheFile) {
  SetCollectJobs(1);
  {
    CUserSettingsKey user(1);
    ASSERT_TRUE(user.SetString("OutputFile", "C:\\Out\\never.pdf"));
  }
  // A damaged spool file: the driver's to have deleted.
  const std::string spool = PutJob("~VQXbad.tmp", Bytes{'Q', 'U', 'I', 'L', 'n', 'o', 'p', 'e'});
  HHANDLER handler = NewHandler();
  EXPECT_EQ(EndDoc(handler, Job(SHOWDLG_OPEN, spool)), (EndResult{1, 1}));
  h.DeleteHandler(handler);
  EXPECT_FALSE(MachineFileExists(spool));
  EXPECT_EQ(UserValue("OutputFile"), "<absent>");
  EXPECT_EQ(CollectJobs(), "0");
  EXPECT_TRUE(platform::ShellExecuteLog().empty()) << "nothing to open";
  EXPECT_NE(Reports(), "") << "the converter said why";
}

// Actions 5 to 7 do nothing but delete the file when the job says so.
TEST_F(HandlerLibraryTest, ActionsWithoutAnOutputOnlyDeleteTheFile) {
  for (DWORD action : {5u, 6u, 7u}) {
    for (DWORD deleteFile : {0u, 1u}) {
      SCOPED_TRACE(action * 10 + deleteFile);
      const std::string spool = PutJob("~VQXn.tmp", fixtures::OnePageJob());
      HHANDLER handler = NewHandler();
      EXPECT_EQ(EndDoc(handler, Job(action, spool, "Nothing", deleteFile)), (EndResult{1, 1}));
      EXPECT_EQ(h.IsHandlerActive(handler), 0);
      h.DeleteHandler(handler);
      EXPECT_EQ(MachineFileExists(spool), deleteFile == 0);
    }
  }
  EXPECT_FALSE(MachineFileExists("C:\\Jobs\\AutoSave\\Nothing.pdf"));

  // The delete flag is for the driver's spool files: a file of the jobs
  // folder that is none (a collection, a user's document) stays.
  const Bytes notSpool[] = {fixtures::BuildCollection(1, {{fixtures::OnePageJob(), 0, std::nullopt}}),
                            Bytes{'%', 'P', 'D', 'F', '-', '1', '.', '4'}};
  for (const Bytes& bytes : notSpool) {
    WriteMachineFile("C:\\Jobs\\mine.doc", bytes);
    HHANDLER handler = NewHandler();
    EXPECT_EQ(EndDoc(handler, Job(6u, "C:\\Jobs\\mine.doc", "Mine")), (EndResult{1, 1}));
    h.DeleteHandler(handler);
    EXPECT_TRUE(MachineFileExists("C:\\Jobs\\mine.doc"));
  }
}

// A job's printer name comes from another process: converting its job
// leaves no settings key of a printer that had none (every new name would
// stay in the registry for good).
TEST_F(HandlerLibraryTest, APrinterNameOfAJobMakesNoSettingsKey) {
  for (const char* printer : {"Printer 1", "Printer 2"}) {
    SCOPED_TRACE(printer);
    VqJob job = Job(SHOWDLG_SAVE, PutJob("~VQXp.tmp", fixtures::OnePageJob()), printer);
    std::strncpy(job.PrinterName, printer, sizeof job.PrinterName - 1);
    HHANDLER handler = NewHandler();
    EXPECT_EQ(EndDoc(handler, job), (EndResult{1, 1}));
    h.DeleteHandler(handler);
    EXPECT_TRUE(MachineFileExists(std::string("C:\\Jobs\\AutoSave\\") + printer + ".pdf")) << "converted";
    CPrinterSettingsKey key(printer, 0);
    EXPECT_EQ(key.GetHandle(), nullptr);
  }
}

// --- The handler window ------------------------------------------------------

// Action 1 (and 0) without a window shows the job modally; jobs that end
// meanwhile join the open window; closing it asks for deletion.
TEST_F(HandlerLibraryTest, AViewedJobRunsTheWindowAndLaterJobsJoinIt) {
  for (DWORD action : {SHOWDLG_VIEW, 0u}) {
    SCOPED_TRACE(action);
    const std::string first = PutJob("~VQXa.tmp", fixtures::TextPagesJob(2));
    const std::string second = PutJob("~VQXb.tmp", fixtures::OnePageJob());
    HHANDLER handler = NewHandler();
    HWND seen = nullptr;
    EndResult nested{-1, -1};
    DuringWindow([&] {
      seen = SheetWindow();
      EXPECT_EQ(h.IsHandlerActive(handler), 1);
      nested = EndDoc(handler, Job(action, second));
      EXPECT_EQ(SheetWindow(), seen) << "no second window";
      EXPECT_TRUE(MachineFileExists(second)) << "the open document holds it";
      Close(seen, IDOK);
    });
    EXPECT_EQ(EndDoc(handler, Job(action, first)), (EndResult{1, 1}));
    EXPECT_NE(seen, nullptr) << "the window was shown";
    EXPECT_EQ(nested, (EndResult{1, 0}));
    EXPECT_EQ(SheetWindow(), nullptr);
    EXPECT_EQ(h.IsHandlerActive(handler), 0);
    h.DeleteHandler(handler);
    EXPECT_FALSE(MachineFileExists(first)) << "the document deletes its files as it closes them";
    EXPECT_FALSE(MachineFileExists(second));
  }
}

TEST_F(HandlerLibraryTest, AJobThatCannotBeOpenedShowsNoWindow) {
  const std::string spool = PutJob("~VQXbad.tmp", Bytes{'Q', 'U', 'I', 'L', 'b', 'a', 'd', '!'});
  HHANDLER handler = NewHandler();
  DuringWindow([] { ADD_FAILURE() << "no window may run"; });
  EXPECT_EQ(EndDoc(handler, Job(SHOWDLG_VIEW, spool)), (EndResult{1, 1}));
  EXPECT_FALSE(MachineFileExists(spool));
  EXPECT_NE(Reports(), "") << "the document said why";
  EXPECT_TRUE(StepLeftUnrun());
  h.DeleteHandler(handler);
}

// While the window is open each direct conversion writes only the jobs of
// its own: collected jobs already converted are not converted again.
TEST_F(HandlerLibraryTest, JobsConvertedWhileTheWindowIsOpenAreConvertedOnce) {
  const std::string viewed = PutJob("~VQXv.tmp", fixtures::OnePageJob());
  const std::string a = PutJob("~VQXa.tmp", fixtures::TextPagesJob(2));
  const std::string b = PutJob("~VQXb.tmp", fixtures::TextPagesJob(3));
  HHANDLER handler = NewHandler();
  std::vector<EndResult> inside;
  DuringWindow([&] {
    inside.push_back(EndDoc(handler, Job(SHOWDLG_SAVE, a, "First")));
    inside.push_back(EndDoc(handler, Job(SHOWDLG_SAVE, b, "Second")));
    Close(SheetWindow(), IDCANCEL);
  });
  EXPECT_EQ(EndDoc(handler, Job(SHOWDLG_VIEW, viewed)), (EndResult{1, 1}));
  EXPECT_EQ(inside, (std::vector<EndResult>{{1, 0}, {1, 0}})) << "the window is open: the handler stays";
  h.DeleteHandler(handler);
  EXPECT_EQ(PdfPages("C:\\Jobs\\AutoSave\\First.pdf"), 2);
  EXPECT_EQ(PdfPages("C:\\Jobs\\AutoSave\\Second.pdf"), 3);
  EXPECT_EQ(Reports(), "");
}

// A handler that collects jobs keeps them through a viewed job's window:
// when the window closes it stays, and the next job converts them all.
TEST_F(HandlerLibraryTest, CollectedJobsOutliveAViewedJobsWindow) {
  SetCollectJobs(2);
  const std::string collected = PutJob("~VQXc.tmp", fixtures::TextPagesJob(2));
  const std::string viewed = PutJob("~VQXv.tmp", fixtures::OnePageJob());
  const std::string last = PutJob("~VQXl.tmp", fixtures::OnePageJob());
  HHANDLER handler = NewHandler();
  EXPECT_EQ(EndDoc(handler, Job(SHOWDLG_SAVE, collected, "Kept")), (EndResult{1, 0}));
  DuringWindow([] { Close(SheetWindow(), IDOK); });
  EXPECT_EQ(EndDoc(handler, Job(SHOWDLG_VIEW, viewed)), (EndResult{1, 0})) << "a collected job waits";
  EXPECT_EQ(h.IsHandlerActive(handler), 1);
  EXPECT_TRUE(MachineFileExists(collected));
  EXPECT_EQ(EndDoc(handler, Job(SHOWDLG_SAVE, last, "Later")), (EndResult{1, 1}));
  h.DeleteHandler(handler);
  EXPECT_EQ(PdfPages("C:\\Jobs\\AutoSave\\Kept.pdf"), 3);
}

TEST_F(HandlerLibraryTest, ThePropertiesDialogRunsModallyOverItsParentAndGivesItsButton) {
  const HWND parent = CreateWindowExA(0, "HandlerTestSteps", "parent", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr,
                                      nullptr, nullptr, nullptr);
  for (int button : {IDOK, IDCANCEL}) {
    bool parentEnabled = true;
    DuringWindow([&] {
      parentEnabled = IsWindowEnabled(parent) != FALSE;
      Close(SheetWindow(), button);
    });
    EXPECT_EQ(h.HandlerPropertiesA(parent, kPrinter), button);
    EXPECT_FALSE(parentEnabled);
    EXPECT_EQ(SheetWindow(), nullptr);
  }
  DestroyWindow(parent);
}

TEST_F(HandlerLibraryTest, AUnicodeHandlerLendsItsPagesIntoTheCallersArrayOnly) {
  PROPSHEETPAGEW pages[8] = {};
  int count = -1;
  HHANDLER handler = h.CreateHandlerW(u"Vellumpage PDF", nullptr, HANDLER_MODE_DEVICE, pages, &count);
  ASSERT_NE(handler, nullptr);
  EXPECT_EQ(count, 1) << "the device sheet gets the About page";
  EXPECT_EQ(pages[0].pszTitle, MAKEINTRESOURCEW(10326));
  h.DeleteHandler(handler);
  count = -1;
  handler = h.CreateHandlerW(u"Vellumpage PDF", nullptr, HANDLER_MODE_DOCUMENT, nullptr, &count);
  ASSERT_NE(handler, nullptr);
  EXPECT_EQ(count, 0);
  VqJob job = Job(SHOWDLG_SAVE, "C:\\none.spl");
  int result = 5, deleteHandler = 5;
  h.OnStartDocA(handler, &job, &result, &deleteHandler);
  EXPECT_EQ(result, 5) << "the caller's presets stand";
  EXPECT_EQ(deleteHandler, 5);
  h.DeleteHandler(handler);
}

INT_PTR PageProcedure(HWND, UINT, WPARAM, LPARAM) { return 0; }

// A sheet lends its pages in their UTF-16 form: each description as long
// as it says it is, its names converted into a block the sheet keeps, and
// ids, handles and templates in memory as they are.
TEST_F(HandlerLibraryTest, ASheetLendsItsPagesWithTheirNamesInUtf16) {
  CPdfPropSheet sheet("Vellumpage PDF", nullptr, HANDLER_MODE_DEVICE);
  PROPSHEETPAGEW lent[4];
  std::memset(lent, 0xA5, sizeof lent);
  ASSERT_EQ(sheet.CopyPagesW(lent), 1) << "the About page";
  EXPECT_EQ(lent[0].pszTitle, MAKEINTRESOURCEW(10326));
  PROPSHEETPAGEW* const out = lent + 1;

  PROPSHEETPAGEA named{};
  named.dwSize = PROPSHEETPAGEA_V1_SIZE;
  named.dwFlags = PSP_USETITLE | PSP_USEICONID;
  named.pszTemplate = "SETTINGS";
  named.pszIcon = "PAGEICON";
  named.pszTitle = "R\xE9glages";  // in the ANSI code page
  named.pfnDlgProc = PageProcedure;
  named.lParam = 77;
  PROPSHEETPAGEA byId = named;
  byId.dwSize = sizeof(PROPSHEETPAGEA);
  byId.dwFlags = PSP_USETITLE | PSP_USEHICON;
  byId.pszTemplate = MAKEINTRESOURCEA(150);
  byId.hIcon = reinterpret_cast<HICON>(static_cast<ULONG_PTR>(0x123456));  // a handle, not a name
  byId.pszTitle = MAKEINTRESOURCEA(10300);
  byId.pszHeaderTitle = "kept as it is";
  const std::string longTitle(300, 'x');
  PROPSHEETPAGEA inMemory = named;
  inMemory.dwFlags = PSP_DLGINDIRECT | PSP_USETITLE;
  static const DLGTEMPLATE kTemplate{};
  inMemory.pResource = &kTemplate;
  inMemory.pszTitle = longTitle.c_str();
  sheet.AddPage(named);
  sheet.AddPage(byId);
  sheet.AddPage(inMemory);
  ASSERT_EQ(sheet.CopyPagesW(lent), 4);

  EXPECT_EQ(out[0].dwSize, PROPSHEETPAGEA_V1_SIZE);
  EXPECT_EQ(std::u16string(out[0].pszTemplate), u"SETTINGS");
  EXPECT_EQ(std::u16string(out[0].pszIcon), u"PAGEICON");
  EXPECT_EQ(std::u16string(out[0].pszTitle), u"R\u00E9glages");
  EXPECT_EQ(out[0].pfnDlgProc, &PageProcedure);
  EXPECT_EQ(out[0].lParam, 77);
  BYTE untouched[sizeof(PROPSHEETPAGEW) - PROPSHEETPAGEA_V1_SIZE];
  std::memset(untouched, 0xA5, sizeof untouched);
  EXPECT_EQ(std::memcmp(reinterpret_cast<BYTE*>(&out[0]) + PROPSHEETPAGEA_V1_SIZE, untouched, sizeof untouched), 0)
      << "the header texts past a short description stay the caller's";

  EXPECT_EQ(out[1].pszTemplate, MAKEINTRESOURCEW(150));
  EXPECT_EQ(out[1].hIcon, byId.hIcon);
  EXPECT_EQ(out[1].pszTitle, MAKEINTRESOURCEW(10300));
  EXPECT_EQ(reinterpret_cast<const void*>(out[1].pszHeaderTitle), byId.pszHeaderTitle);

  EXPECT_EQ(out[2].pResource, &kTemplate);
  EXPECT_EQ(std::u16string(out[2].pszTitle), std::u16string(256, u'x')) << "cut at 256 characters";
}

// --- Records from another process ---------------------------------------------

// The spool file named by a job is neither read nor deleted unless it is a
// job file: right in the jobs folder, or a job file of the temporary folder,
// and no link (nor a linked folder, nor any subfolder).
TEST_F(HandlerLibraryTest, AJobFileOutsideTheJobFoldersIsNeitherReadNorDeleted) {
  WriteMachineFile("C:\\precious.spl", fixtures::OnePageJob());
  ASSERT_TRUE(CreateDirectoryA("C:\\Jobs\\sub", nullptr));
  WriteMachineFile("C:\\Jobs\\sub\\precious.spl", fixtures::OnePageJob());
  WriteMachineFile(tempFolder_ + "precious.spl", fixtures::OnePageJob());
  WriteMachineFile("C:\\Jobs\\inside.spl", fixtures::OnePageJob());
  ASSERT_EQ(symlink(HostPath("C:\\precious.spl").c_str(), HostPath(tempFolder_ + "~VQXlink.tmp").c_str()), 0);
  ASSERT_EQ(symlink(HostPath("C:\\").c_str(), HostPath("C:\\Jobs\\link").c_str()), 0);
  const std::string outside[] = {"C:\\precious.spl",
                                 tempFolder_ + "..\\..\\precious.spl",
                                 tempFolder_ + "~VQXlink.tmp",
                                 "",
                                 "C:\\Jobs",
                                 "C:\\Jobs\\link\\precious.spl",
                                 "C:\\Jobs\\sub\\precious.spl",
                                 tempFolder_ + "precious.spl"};
  for (const std::string& path : outside) {
    for (DWORD action : {SHOWDLG_VIEW, SHOWDLG_SAVE, 6u}) {
      SCOPED_TRACE(path + " action " + std::to_string(action));
      platform::ClearMessageBoxLog();
      HHANDLER handler = NewHandler();
      DuringWindow([] { ADD_FAILURE() << "no window may run"; });
      EXPECT_EQ(EndDoc(handler, Job(action, path, "Precious")), (EndResult{1, 1}));
      EXPECT_TRUE(StepLeftUnrun());
      h.DeleteHandler(handler);
      for (const std::string& kept : {std::string("C:\\precious.spl"), std::string("C:\\Jobs\\sub\\precious.spl"),
                                      tempFolder_ + "precious.spl"}) {
        EXPECT_TRUE(MachineFileExists(kept)) << kept;
      }
      EXPECT_EQ(platform::MessageBoxLog().size(), 1u) << "refused with a message";
    }
  }
  EXPECT_FALSE(MachineFileExists("C:\\Jobs\\AutoSave\\Precious.pdf"));

  // The jobs folder's own files are taken.
  HHANDLER handler = NewHandler();
  EXPECT_EQ(EndDoc(handler, Job(SHOWDLG_SAVE, "C:\\Jobs\\inside.spl", "Inside")), (EndResult{1, 1}));
  h.DeleteHandler(handler);
  EXPECT_EQ(PdfPages("C:\\Jobs\\AutoSave\\Inside.pdf"), 1);
}

// Strings that fill their whole field without a terminator are read up to
// the field's end, never beyond.
TEST_F(HandlerLibraryTest, UnterminatedStringsAreCutAtTheirFieldsEnd) {
  const std::string spool = PutJob("~VQXu.tmp", fixtures::OnePageJob());
  VqJob job = Job(SHOWDLG_SAVE, spool);
  std::memset(job.DocName, 'D', sizeof job.DocName);
  std::memset(job.PrinterName, 'P', sizeof job.PrinterName);
  HHANDLER handler = NewHandler();
  EXPECT_EQ(EndDoc(handler, job), (EndResult{1, 1}));
  h.DeleteHandler(handler);
  EXPECT_FALSE(MachineFileExists(spool));
  // The name is cut so that the path fits.
  std::vector<std::string> written;
  for (const auto& entry : std::filesystem::directory_iterator(HostPath(kAutoSaveFolder)))
    written.push_back(entry.path().filename().string());
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].find_first_not_of('D'), written[0].size() - 4) << written[0];
  EXPECT_LT(std::strlen(kAutoSaveFolder) + 1 + written[0].size(), static_cast<size_t>(MAX_PATH));
  EXPECT_EQ(PdfPages(std::string(kAutoSaveFolder) + "\\" + written[0]), 1);
  EXPECT_EQ(Reports(), "");
}

}  // namespace
