// The viewer's window: its button row and status bar, the conversion it
// runs while a job is shown, its registered messages, its place on the
// screen, and what leaving it does with the session's PDF. The window runs
// modally; the tests act inside its loop through messages to a window of
// their own. Each state is also written as a picture into the build's
// test-pictures folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/clock.h"
#include "platform/kernel/files.h"
#include "platform/registry/profile.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/file_dialogs.h"
#include "platform/user/menu.h"
#include "platform/user/message_queue.h"
#include "platform/user/messagebox.h"
#include "platform/user/messages.h"
#include "platform/user/painting.h"
#include "platform/user/window.h"
#include "support/base/ProductInfo.h"
#include "support/protocol/HandlerPlugin.h"
#include "support/system/files/DriverPaths.h"
#include "support/system/settings/CUserSettingsKey.h"
#include "support/ui/WindowPlacement.h"
#include "support/ui/WindowUtilities.h"
#include "testing/SpoolJobs.h"
#include "tests/viewer/sheet_fixture.h"
#include "viewer/CPdfPropSheet.h"
#include "viewer/CallbackLibrary.h"
#include "viewer/SheetKeys.h"
#include "viewer/pages/CTabChangeNotifier.h"

namespace {

RECT ChildRect(HWND parent, int id) {
  RECT rect = {};
  GetWindowRectInParent(parent, GetDlgItem(parent, id), &rect);
  return rect;
}

bool Shown(HWND parent, int id) {
  HWND control = GetDlgItem(parent, id);
  return control && IsWindowVisible(control) && IsWindowEnabled(control);
}

std::string Text(HWND window) {
  char text[512] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

std::string StatusText(HWND sheet, int part) {
  char text[512] = {};
  SendDlgItemMessageA(sheet, CPdfPropSheet::kStatusBar, SB_GETTEXTA, static_cast<WPARAM>(part),
                      reinterpret_cast<LPARAM>(text));
  return text;
}

class SheetWindowTest : public vqxtest::SheetTest {
 protected:
  // A job of `pages` pages in the sheet's document.
  void AddJob(CPdfPropSheet& sheet, const std::string& name, int pages) {
    const std::string path = "C:\\Jobs\\" + name;
    WriteMachineFile(path, fixtures::TextPagesJob(pages));
    ASSERT_EQ(sheet.AddJobFile(path.c_str(), 0), 1) << Reports();
  }

  static PdfStatusRecord Status(CPdfPropSheet& sheet) {
    PdfStatusRecord status{};
    (void)sheet.GetConversion().ReadConversionStatus(&status);
    return status;
  }
};

// The row under the pages: Open PDF, Save As, E-mail and Help one step
// apart from the pages' left edge, Close at their right edge; each hidden
// button gives its place to those after it.
TEST_F(SheetWindowTest, TheButtonRowFollowsTheCompatibilityBitsAndMail) {
  struct Case {
    DWORD compatibility;
    bool mapi;
    std::vector<int> row;  // the shown buttons from the left, Close apart
    bool close;
  };
  const int open = CPdfPropSheet::kOpenButton;
  const int saveAs = CPdfPropSheet::kSaveAsButton;
  const int mail = CPdfPropSheet::kMailButton;
  const int help = CPdfPropSheet::kHelpButton;
  const Case cases[] = {
      {0, true, {open, saveAs, mail, help}, true},
      {0x400 | 0x1000, true, {mail, help}, true},
      {0, false, {open, saveAs, help}, true},
      {0x1, true, {open, saveAs, help}, true},
      {0x1000000 | 0x2000, true, {open, saveAs, mail}, false},
  };
  int step = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.compatibility);
    MutableProductInfo().Compatibility = c.compatibility;
    ASSERT_TRUE(WriteProfileStringA("Mail", "MAPI", c.mapi ? "1" : "0"));
    CPdfPropSheet sheet("Vellumpage PDF", nullptr, HANDLER_MODE_VIEWER);
    DuringWindow([&] {
      HWND window = sheet.GetSafeHwnd();
      const RECT frame = ChildRect(window, CPdfPropSheet::kPageFrame);
      if (step == 0) {
        const RECT first = ChildRect(window, open);
        step = ChildRect(window, saveAs).left - first.left;
        EXPECT_GT(step, first.right - first.left) << "a gap between the buttons";
      }
      std::vector<int> shown;
      for (int id : {open, saveAs, mail, help})
        if (Shown(window, id)) shown.push_back(id);
      EXPECT_EQ(shown, c.row);
      for (size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(ChildRect(window, shown[i]).left, frame.left + static_cast<LONG>(i) * step) << shown[i];
      EXPECT_EQ(Shown(window, IDOK), c.close);
      EXPECT_EQ(ChildRect(window, IDOK).right, frame.right) << "Close at the pages' right edge";
      EXPECT_EQ(Text(GetDlgItem(window, IDOK)), "Close");
      EXPECT_FALSE(Shown(window, IDCANCEL));
      EXPECT_FALSE(Shown(window, CPdfPropSheet::kApplyButton));
      if (c.compatibility == 0 && c.mapi) Picture(window, "buttons");
      EndDialog(window, IDCANCEL);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  }
}

// The printer's settings (mode 1): OK and Cancel centred under the pages,
// no Apply, no status bar, none of the viewer's buttons.
TEST_F(SheetWindowTest, ThePropertiesWindowCentresOkAndCancel) {
  CPdfPropSheet sheet("Vellumpage PDF", nullptr, HANDLER_MODE_PROPERTIES);
  DuringWindow([&] {
    HWND window = sheet.GetSafeHwnd();
    const RECT frame = ChildRect(window, CPdfPropSheet::kPageFrame);
    const RECT ok = ChildRect(window, IDOK);
    const RECT cancel = ChildRect(window, IDCANCEL);
    EXPECT_LE(std::abs((ok.left + cancel.right) - (frame.left + frame.right)), 1);
    EXPECT_TRUE(Shown(window, IDOK));
    EXPECT_TRUE(Shown(window, IDCANCEL));
    EXPECT_FALSE(Shown(window, CPdfPropSheet::kApplyButton));
    EXPECT_EQ(GetDlgItem(window, CPdfPropSheet::kStatusBar), nullptr);
    EXPECT_EQ(GetDlgItem(window, CPdfPropSheet::kOpenButton), nullptr);
    EndDialog(window, IDOK);
  });
  EXPECT_EQ(sheet.DoModal(), IDOK);
}

// A job shown: the conversion starts as the window opens; a pause shows
// how far it came, and the end shows the PDF's size and level in the title
// and the status bar. Other programs' questions are answered by value: a
// buffer address they pass is never written through.
TEST_F(SheetWindowTest, AShownJobIsConvertedWhileTheWindowShowsItsProgress) {
  CPdfPropSheet sheet("Vellumpage PDF", nullptr, HANDLER_MODE_VIEWER);
  AddJob(sheet, "report.spl", 40);
  const SheetMessages& messages = GetSheetMessages();
  std::string firstTitle, pausedTitle, doneTitle, doneSize;
  int parts = 0;
  DuringWindow([&] {
    HWND window = sheet.GetSafeHwnd();
    firstTitle = Text(window);
    Picture(window, "job_shown");
    ASSERT_TRUE(PumpUntil([&] { return Status(sheet).bytesDone > 0; }));
    SendMessageA(window, messages.pauseConversion, 0, 0);
    pausedTitle = Text(window);
    Picture(window, "paused");
    SendMessageA(window, messages.startConversion, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return Text(window).find("PDF") != std::string::npos; }));
    doneTitle = Text(window);
    doneSize = StatusText(window, 3);
    parts = static_cast<int>(SendDlgItemMessageA(window, CPdfPropSheet::kStatusBar, SB_GETPARTS, 0, 0));
    Picture(window, "finished");

    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    const LRESULT length = SendMessageA(window, messages.getFileName, reinterpret_cast<WPARAM>(buffer), 0);
    EXPECT_EQ(length, static_cast<LRESULT>(std::strlen(sheet.GetConversion().GetOutputPath())));
    int counters[3] = {-1, -1, -1};
    EXPECT_EQ(SendMessageA(window, messages.getNumPages, reinterpret_cast<WPARAM>(counters), 0), 40);
    EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, 'x'));
    EXPECT_EQ(counters[0], -1);
    EndDialog(window, IDCANCEL);
  });
  (void)sheet.DoModal();
  EXPECT_EQ(firstTitle.rfind("Vellumpage - ", 0), 0u) << firstTitle;
  EXPECT_NE(pausedTitle.find("% converted"), std::string::npos) << pausedTitle;
  EXPECT_NE(doneTitle.find("PDF"), std::string::npos) << doneTitle;
  EXPECT_EQ(parts, 5) << "no lock part without encryption";
  EXPECT_NE(doneSize.find("KB"), std::string::npos) << doneSize;
  EXPECT_EQ(Reports(), "");
}

// The window opens where it was left: maximised for a rectangle of zeros,
// else at the part of the rectangle inside the work area.
TEST_F(SheetWindowTest, TheWindowOpensWhereItWasLeft) {
  RECT work = {};
  GetWorkArea(&work);
  struct Case {
    RECT saved;
    bool maximised;
    RECT expected;
  };
  const Case cases[] = {
      {{0, 0, 0, 0}, true, {}},
      {{-100, 20, 600, 500}, false, {0, 20, 600, 500}},
      {{work.right - 300, work.bottom - 200, work.right + 300, work.bottom + 200},
       false,
       {work.right - 300, work.bottom - 200, work.right, work.bottom}},
  };
  for (const Case& c : cases) {
    {
      CUserSettingsKey user(1);
      ASSERT_TRUE(user.SetBinary("WindowRect", &c.saved, sizeof c.saved));
    }
    CPdfPropSheet sheet("Vellumpage PDF", nullptr, HANDLER_MODE_VIEWER);
    bool zoomed = false;
    RECT placed = {};
    DuringWindow([&] {
      zoomed = IsZoomed(sheet.GetSafeHwnd()) != FALSE;
      GetWindowRect(sheet.GetSafeHwnd(), &placed);
      SendMessageA(sheet.GetSafeHwnd(), WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(sheet.DoModal(), IDOK);
    EXPECT_EQ(zoomed, c.maximised);
    if (!c.maximised) {
      EXPECT_EQ(placed.left, c.expected.left);
      EXPECT_EQ(placed.top, c.expected.top);
      EXPECT_EQ(placed.right, c.expected.right);
      EXPECT_EQ(placed.bottom, c.expected.bottom);
    }
    RECT stored = {1, 1, 1, 1};
    CUserSettingsKey user(0);
    ASSERT_TRUE(user.GetBinaryInto("WindowRect", &stored, sizeof stored)) << "OK stores where it was";
    if (c.maximised) {
      EXPECT_EQ(stored.right, 0);
    } else {
      EXPECT_EQ(stored.left, placed.left);
      EXPECT_EQ(stored.bottom, placed.bottom);
    }
  }
}

// Leaving the window keeps the session's PDF in the auto-save folder,
// unless no session is to be kept, or it is large and the user says No.
TEST_F(SheetWindowTest, LeavingTheWindowKeepsTheSessionsPdfAsTheSettingsSay) {
  struct Case {
    DWORD sessions;
    DWORD maxSize;  // megabytes
    int answer;     // to the size question; 0: none asked
    bool kept;
  };
  const Case cases[] = {{10, 100, 0, true}, {0, 100, 0, false}, {10, 0, IDNO, false}, {10, 0, IDYES, true}};
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(run);
    {
      CUserSettingsKey user(1);
      ASSERT_TRUE(user.SetDword("AutoSaveSessions", c.sessions));
      ASSERT_TRUE(user.SetDword("AutoSaveMaxSize", c.maxSize * 1000000));
    }
    platform::ClearMessageBoxLog();
    if (c.answer) platform::ScriptMessageBoxAnswers({c.answer});
    const std::string name = "session" + std::to_string(run++);
    CPdfPropSheet sheet("Vellumpage PDF", nullptr, HANDLER_MODE_VIEWER);
    AddJob(sheet, name + ".spl", 2);
    std::string output;
    DuringWindow([&] {
      HWND window = sheet.GetSafeHwnd();
      ASSERT_TRUE(PumpUntil([&] { return Status(sheet).state == PdfStatusDone; }));
      output = sheet.GetConversion().GetOutputPath();
      SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_EQ(output.rfind(std::string(kAutoSaveFolder) + "\\", 0), 0u) << output;
    EXPECT_EQ(MachineFileExists(output), c.kept) << output;
    EXPECT_EQ(platform::MessageBoxLog().size(), c.answer ? 1u : 0u);
  }
}

// Save As: the dialog starts in the jobs folder with the job's name; the
// finished PDF is copied where the user chose, the temporary one goes, and
// the saved file is the output from then on (a stop keeps it). The chosen
// folder is remembered and offered next time, with the saved file's name.
TEST_F(SheetWindowTest, SaveAsCopiesTheFinishedPdfWhereTheUserChose) {
  ASSERT_TRUE(CreateDirectoryA("C:\\Out", nullptr));
  CPdfPropSheet sheet("Vellumpage PDF", nullptr, HANDLER_MODE_VIEWER);
  AddJob(sheet, "memo.spl", 3);
  EXPECT_EQ(sheet.GetDocInfoPage().Title, "Benchmark") << "an empty title takes the first job's name";
  EXPECT_FALSE(sheet.GetDocInfoPage().Author.IsEmpty()) << "an empty author takes the user's name";
  platform::FileDialogAnswer saved;
  saved.accept = true;
  saved.path = "C:\\Out\\Kept.pdf";
  platform::FileDialogAnswer cancelled;
  platform::ScriptFileDialogs({saved, cancelled});
  std::string temporary;
  DuringWindow([&] {
    HWND window = sheet.GetSafeHwnd();
    SendMessageA(window, WM_COMMAND, CPdfPropSheet::kSaveAsButton, 0);
    temporary = "C:\\Jobs\\AutoSave\\Benchmark.pdf";
    EXPECT_STREQ(sheet.GetConversion().GetOutputPath(), "C:\\Out\\Kept.pdf");
    EXPECT_EQ(sheet.GetConversion().GetOutputState(), 2);
    SendMessageA(window, WM_COMMAND, CPdfPropSheet::kSaveAsButton, 0);
    SendMessageA(window, GetSheetMessages().cancelConversion, 0, 0);
    EndDialog(window, IDCANCEL);
  });
  (void)sheet.DoModal();
  const auto dialogs = platform::FileDialogLog();
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_TRUE(dialogs[0].save);
  EXPECT_EQ(dialogs[0].initialDir, "C:\\Jobs");
  EXPECT_EQ(dialogs[0].initialFile, "Benchmark.pdf");
  EXPECT_EQ(dialogs[0].defaultExtension, "pdf");
  EXPECT_EQ(dialogs[0].title, "Quillmark Vellumpage");
  EXPECT_EQ(dialogs[1].initialDir, "C:\\Out") << "the saved file's folder";
  EXPECT_EQ(dialogs[1].initialFile, "C:\\Out\\Kept.pdf");
  EXPECT_TRUE(MachineFileExists("C:\\Out\\Kept.pdf")) << "a stop keeps the saved file";
  EXPECT_FALSE(MachineFileExists(temporary)) << "the temporary PDF went";
  CUserSettingsKey user(0);
  EXPECT_STREQ(user.GetStringDefault("CurDir", ""), "C:\\Out");
  EXPECT_EQ(Reports(), "");
}

// The preview page's view as the sheet's keys see it: a window of the
// sheet, a tree, a label editor, and what reached each.
class RecordingPreview : public IPreviewKeys {
 public:
  HWND GetViewWindow() override { return view; }
  HWND GetBookmarkTree() override { return tree; }
  HWND GetLabelEditor() override { return editor; }
  DWORD GetZoom() override { return zoom; }
  void OnViewKeyDown(UINT key, UINT repeat, UINT) override {
    got.push_back("key " + std::to_string(key) + " x" + std::to_string(repeat));
  }
  void OnViewContextMenu() override { got.push_back("menu"); }
  void OnViewMouseWheel(WPARAM wParam, LPARAM) override {
    got.push_back("wheel " + std::to_string(static_cast<short>(HIWORD(wParam))));
  }

  HWND view = nullptr;
  HWND tree = nullptr;
  HWND editor = nullptr;
  DWORD zoom = kNormalZoom;
  std::vector<std::string> got;
};

std::vector<std::string>& EditorKeys() {
  static std::vector<std::string> keys;
  return keys;
}

LRESULT EditorProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_KEYDOWN) EditorKeys().push_back(std::to_string(wParam));
  return DefWindowProcA(window, message, wParam, lParam);
}

HWND Child(HWND parent, const char* cls) {
  return CreateWindowExA(0, cls, "", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, parent, nullptr, nullptr, nullptr);
}

// Keys posted to the window's controls pass through the sheet before the
// dialog's keyboard handling: the preview's keys reach its view, Enter and
// Escape in the label editor end the edit there, and an Escape nobody took
// closes the window as the close box does.
TEST_F(SheetWindowTest, TheWindowsKeysReachThePreviewOrCloseTheWindow) {
  WNDCLASSA cls{};
  cls.lpfnWndProc = EditorProcedure;
  cls.lpszClassName = "SheetTestEditor";
  RegisterClassA(&cls);
  EditorKeys().clear();
  CPdfPropSheet sheet("Vellumpage PDF", nullptr, HANDLER_MODE_VIEWER);
  ASSERT_EQ(sheet.GetActivePage(), SheetPage::Preview);
  RecordingPreview preview;
  sheet.SetPreviewKeys(&preview);
  bool openAfterEditorEscape = false;
  std::vector<std::string> viewGotZoomed;
  DuringWindow([&] {
    HWND window = sheet.GetSafeHwnd();
    preview.view = Child(window, "static");
    preview.tree = Child(window, "static");
    preview.editor = CreateWindowExA(0, "SheetTestEditor", "", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, preview.tree,
                                     nullptr, nullptr, nullptr);
    SetFocus(preview.view);
    PostMessageA(preview.view, WM_KEYDOWN, VK_NEXT, 3);
    PostMessageA(preview.view, WM_KEYUP, VK_APPS, 1);
    PostMessageA(preview.view, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    preview.zoom = 200;
    PostMessageA(preview.view, WM_KEYDOWN, VK_ESCAPE, 1);
    DuringWindow([&] {
      viewGotZoomed = preview.got;
      preview.zoom = kNormalZoom;
      SetFocus(preview.editor);
      PostMessageA(preview.editor, WM_KEYDOWN, VK_ESCAPE, 1);
      PostMessageA(preview.editor, WM_KEYDOWN, VK_HOME, 1);
      DuringWindow([&] {
        openAfterEditorEscape = IsWindow(sheet.GetSafeHwnd()) && IsWindowVisible(sheet.GetSafeHwnd());
        SetFocus(preview.view);
        PostMessageA(preview.view, WM_KEYDOWN, VK_ESCAPE, 1);
      });
    });
  });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL) << "Escape at the normal zoom closes the window";
  const std::vector<std::string> expected = {"key 34 x3", "menu", "wheel -120", "key 27 x1"};
  EXPECT_EQ(viewGotZoomed, expected);
  EXPECT_EQ(preview.got, expected) << "nothing more for the view once the editor and normal zoom had the focus";
  EXPECT_TRUE(openAfterEditorEscape);
  const std::vector<std::string> editorKeys = {"27", "36"};
  EXPECT_EQ(EditorKeys(), editorKeys) << "Escape sent to the editor, Home dispatched to it as usual";
}

// The window's minimum size is the size it opened with; a delayed start
// that comes while a menu is open waits for the menu to close.
TEST_F(SheetWindowTest, AStartWaitsForTheMenuLoopAndTheWindowKeepsItsMinimumSize) {
  CPdfPropSheet sheet("Vellumpage PDF", nullptr, HANDLER_MODE_VIEWER);
  AddJob(sheet, "menu.spl", 2);
  MINMAXINFO info{};
  RECT opened = {};
  bool startedInMenu = true, startedInInnerMenu = true, startedAfter = false;
  DuringWindow([&] {
    HWND window = sheet.GetSafeHwnd();
    GetWindowRect(window, &opened);
    SendMessageA(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    SendMessageA(window, GetSheetMessages().cancelConversion, 0, 0);
    SendMessageA(window, WM_ENTERMENULOOP, 0, 0);
    SendMessageA(window, WM_ENTERMENULOOP, 0, 0);
    SendMessageA(window, WM_TIMER, CConversionControl::kDelayedStartTimer, 0);
    startedInMenu = sheet.GetConversion().GetThread() != nullptr;
    SendMessageA(window, WM_EXITMENULOOP, 0, 0);
    startedInInnerMenu = sheet.GetConversion().GetThread() != nullptr;
    SendMessageA(window, WM_EXITMENULOOP, 0, 0);
    startedAfter = sheet.GetConversion().GetThread() != nullptr;
    EndDialog(window, IDCANCEL);
  });
  (void)sheet.DoModal();
  EXPECT_EQ(info.ptMinTrackSize.x, opened.right - opened.left);
  EXPECT_EQ(info.ptMinTrackSize.y, opened.bottom - opened.top);
  EXPECT_FALSE(startedInMenu);
  EXPECT_FALSE(startedInInnerMenu) << "the outer menu is still open";
  EXPECT_TRUE(startedAfter);
}

CTabChangeNotifier*& PageNotifier() {
  static CTabChangeNotifier* notifier = nullptr;
  return notifier;
}

LRESULT PageProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && wParam == CTabChangeNotifier::kTimer && PageNotifier()) PageNotifier()->OnTimer();
  return DefWindowProcA(window, message, wParam, lParam);
}

// A changed setting cancels the conversion and starts it again at once,
// after its delay (a later change drops the earlier delay), or not at all.
TEST_F(SheetWindowTest, APagesChangeRestartsTheConversionAfterItsDelay) {
  WNDCLASSA cls{};
  cls.lpfnWndProc = PageProcedure;
  cls.lpszClassName = "SheetTestPage";
  RegisterClassA(&cls);
  CPdfPropSheet sheet("Vellumpage PDF", nullptr, HANDLER_MODE_VIEWER);
  AddJob(sheet, "change.spl", 2);
  CTabChangeNotifier notifier;
  PageNotifier() = &notifier;
  auto running = [&] { return sheet.GetConversion().GetThread() != nullptr; };
  DuringWindow([&] {
    HWND window = sheet.GetSafeHwnd();
    notifier.NotifyChanged(0);
    EXPECT_FALSE(running()) << "no page window: nothing happens";
    notifier.Init(&sheet, Child(window, "SheetTestPage"));
    ASSERT_TRUE(PumpUntil(running)) << "the start posted by the window's opening";
    notifier.NotifyChanged(CTabChangeNotifier::kNoStart);
    EXPECT_FALSE(running());
    notifier.NotifyChanged(CTabChangeNotifier::kStartNow);
    EXPECT_TRUE(running());
    notifier.NotifyChanged(40);
    EXPECT_FALSE(running());
    EXPECT_TRUE(PumpUntil(running)) << "started after the delay";
    notifier.NotifyChanged(40);
    notifier.NotifyChanged(CTabChangeNotifier::kNoStart);
    const DWORD until = GetTickCount() + 200;
    EXPECT_FALSE(PumpUntil([&] { return running() || GetTickCount() > until; }) && running())
        << "the dropped delay started nothing";
    EndDialog(window, IDCANCEL);
  });
  (void)sheet.DoModal();
  PageNotifier() = nullptr;
}

// The callback library sees every handler window as it is made.
TEST_F(SheetWindowTest, TheCallbackLibraryIsCalledWithTheNewWindow) {
  Install(VQX_WINDOW_CALLBACK, "windowcallback.so");
  char folder[MAX_PATH] = {};
  ASSERT_GT(GetDriverPath(nullptr, folder), 0);
  std::string path = folder;
  if (path.back() != '\\') path += '\\';
  ASSERT_TRUE(CallbackLibrary().Load((path + "windowcallback.dll").c_str(), false)) << Reports();
  using WindowAnswer = HWND (*)();
  const auto lastWindow = reinterpret_cast<WindowAnswer>(CallbackLibrary().GetProcAddress("CallbackWindow"));
  ASSERT_NE(lastWindow, nullptr);
  for (int mode : {HANDLER_MODE_VIEWER, HANDLER_MODE_PROPERTIES}) {
    CPdfPropSheet sheet("Vellumpage PDF", nullptr, mode);
    HWND seen = nullptr;
    DuringWindow([&] {
      seen = lastWindow();
      EXPECT_EQ(seen, sheet.GetSafeHwnd());
      EndDialog(sheet.GetSafeHwnd(), IDCANCEL);
    });
    (void)sheet.DoModal();
    EXPECT_NE(seen, nullptr) << mode;
  }
  CallbackLibrary().Free();
}

}  // namespace
