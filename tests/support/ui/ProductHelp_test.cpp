// The product help: which way each kind of help file is opened, the HTML
// help engine's binding, and what a missing file or engine gives.
#include "support/ui/ProductHelp.h"

#include <gtest/gtest.h>

#include "platform/base/codepage.h"
#include "platform/base/tstring.h"
#include "platform/kernel/module.h"
#include "platform/registry/registry.h"
#include "platform/shell/shell_execute.h"
#include "platform/user/help.h"
#include "platform/user/show_commands.h"
#include "platform/user/window.h"
#include "support/base/ProductInfo.h"
#include "support/ui/CHtmlHelp.h"
#include "tests/support/startup/startup_fixture.h"

namespace vqxtest {
namespace {

// Calls ShowHelp with different kinds of help file and finds out which route it took: the WinHelp
// request log, the shell log or the calls recorded by a substitute HTML help engine. The fixture
// writes the file name into the product info, puts the file in the driver folder, and can place an
// engine library in the system folder. Both logs are cleared before each test, so their sizes
// count only that test's requests. The engine queries work only after InstallEngine has loaded the
// library.
constexpr char kSystemFolder[] = "C:\\Windows\\System32";

class ProductHelpTest : public StartupTest {
 protected:
  void SetUp() override {
    StartupTest::SetUp();
    UseTestStrings();
    platform::ClearShellExecuteLog();
    platform::ClearHelpRequestLog();
  }

  // Installs `file` as the product's help file (in the driver folder).
  std::string UseHelpFile(const std::string& file) {
    // The product info gets the bare name while the file goes into the driver folder, so comparing
    // with the returned path also checks that ShowHelp joins the two.
    lstrcpy(MutableProductInfo().HelpFile, T(file).c_str());
    const std::string path = DriverFolder() + "\\" + file;
    PutFile(path, "help");
    return path;
  }

  // The stand-in engine as the machine's "hhctrl.ocx", answering `window`.
  void InstallEngine(HWND window) {
    Install("vqx_fake_hhctrl.so", kSystemFolder, "hhctrl.ocx");
    engine_ = Load(std::string(kSystemFolder) + "\\hhctrl.ocx");
    ASSERT_NE(engine_, nullptr);
    // Sets the window the engine will return for a display request. Null stands for an engine that
    // shows nothing, which the fallback test relies on.
    reinterpret_cast<void (*)(HWND)>(GetProcAddress(engine_, "FakeHelpAnswer"))(window);
  }
  int EngineCalls() const { return reinterpret_cast<int (*)()>(GetProcAddress(engine_, "FakeHelpCallCount"))(); }
  struct EngineCall {
    HWND caller;
    std::string file;
    UINT command;
    std::string topic;
  };
  // The export returns the command and hands back the rest through pointers. The strings are
  // copied, so the result does not depend on the library's own storage.
  EngineCall EngineCallAt(int index) const {
    auto call =
        reinterpret_cast<UINT (*)(int, HWND*, const char**, const char**)>(GetProcAddress(engine_, "FakeHelpCall"));
    EngineCall result{};
    const char* file = nullptr;
    const char* topic = nullptr;
    result.command = call(index, &result.caller, &file, &topic);
    result.file = file;
    result.topic = topic;
    return result;
  }

  HWND MakeWindow() {
    WNDCLASS cls{};
    cls.lpfnWndProc = DefWindowProc;
    cls.lpszClassName = TEXT("help test");
    RegisterClass(&cls);
    HWND window =
        CreateWindowEx(0, cls.lpszClassName, TEXT(""), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(window, nullptr);
    return window;
  }

  HMODULE engine_ = nullptr;
};

TEST_F(ProductHelpTest, AWinHelpFileOpensAtItsContentsFileWhenThereIsOne) {
  const std::string path = UseHelpFile("vqx1.hlp");
  ShowHelp(nullptr);
  // The contents file shares the help file's base name. Adding it between the two calls is the
  // only change, so it alone accounts for the switch from HELP_CONTENTS to HELP_FINDER.
  PutFile(DriverFolder() + "\\vqx1.cnt", "contents");
  ShowHelp(nullptr);

  const auto log = platform::HelpRequestLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].command, static_cast<UINT>(HELP_CONTENTS));
  EXPECT_EQ(log[1].command, static_cast<UINT>(HELP_FINDER));
  for (const auto& request : log) EXPECT_EQ(request.file, path) << "the extension is put back";
  EXPECT_TRUE(platform::ShellExecuteLog().empty());
}

TEST_F(ProductHelpTest, OtherFilesOpenThroughTheShellAndAMissingFileIsReported) {
  const std::string path = UseHelpFile("vqx1.pdf");
  HWND owner = MakeWindow();
  ShowHelp(owner);
  const auto log = platform::ShellExecuteLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].verb, "open");
  EXPECT_EQ(log[0].file, path);
  EXPECT_EQ(log[0].show, SW_SHOWNORMAL);
  EXPECT_TRUE(IsWindowEnabled(owner)) << "the owner is given back its state";
  DestroyWindow(owner);

  lstrcpy(MutableProductInfo().HelpFile, TEXT("gone.hlp"));
  ShowHelp(nullptr);
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"missing|gone.hlp|"});

  // An empty name means the product has no help: no message box and no request, unlike a name
  // whose file is missing. The shell log therefore still holds just the PDF.
  MutableProductInfo().HelpFile[0] = 0;
  ShowHelp(nullptr);
  EXPECT_TRUE(TakeBoxes().empty());
  EXPECT_EQ(platform::ShellExecuteLog().size(), 1u);
  EXPECT_TRUE(platform::HelpRequestLog().empty());
}

TEST_F(ProductHelpTest, HtmlHelpOpensAtTheFirstTopicThroughTheEngine) {
  const std::string path = UseHelpFile("vqx1.chm");
  HWND helpWindow = MakeWindow();
  InstallEngine(helpWindow);
  ShowHelp(nullptr);
  ASSERT_EQ(EngineCalls(), 1);
  const EngineCall shown = EngineCallAt(0);
  // ShowHelp was given no owner, and the engine is then called with the desktop window.
  EXPECT_EQ(shown.caller, GetDesktopWindow());
  EXPECT_EQ(shown.file, path);
  EXPECT_EQ(shown.command, static_cast<UINT>(HH_DISPLAY_TOC));
  EXPECT_EQ(shown.topic, "getting_started.html");
  EXPECT_TRUE(platform::ShellExecuteLog().empty());

  CloseProductHelp();
  // The count includes the display call, so index 1 is the close request, sent with no window and
  // no file.
  ASSERT_EQ(EngineCalls(), 2);
  const EngineCall closed = EngineCallAt(1);
  EXPECT_EQ(closed.command, static_cast<UINT>(HH_CLOSE_ALL));
  EXPECT_EQ(closed.caller, nullptr);
  EXPECT_EQ(closed.file, "");
  DestroyWindow(helpWindow);
}

TEST_F(ProductHelpTest, HtmlHelpFallsBackOnTheShellWhenTheEngineCannotShowIt) {
  // The upper-case extension must still count as HTML help; otherwise the engine would never be
  // called.
  const std::string path = UseHelpFile("VQX1.CHM");
  ShowHelp(nullptr);  // no engine on the machine
  InstallEngine(nullptr);
  ShowHelp(nullptr);  // no window appears
  // One call shows that the earlier attempt without an engine did not stop the later one from
  // finding it. Both attempts end in the shell, hence two log entries.
  EXPECT_EQ(EngineCalls(), 1);
  const auto log = platform::ShellExecuteLog();
  ASSERT_EQ(log.size(), 2u);
  for (const auto& request : log) EXPECT_EQ(request.file, path);
}

TEST_F(ProductHelpTest, AnEngineWithoutItsEntryPointIsNotBound) {
  // This library loads but lacks the help entry point, so the binding fails after the load and has
  // to undo it.
  Install("vqx_test_module.so", kSystemFolder, "hhctrl.ocx");
  CHtmlHelp help;
  EXPECT_FALSE(help.ShowTopic(TEXT("C:\\help.chm"), nullptr));
  EXPECT_FALSE(help.ShowTopic(TEXT("C:\\help.chm"), nullptr)) << "and not bound later";
  EXPECT_EQ(GetModuleHandle(T(std::string(kSystemFolder) + "\\hhctrl.ocx").c_str()), nullptr) << "the library is freed";
}

}  // namespace
}  // namespace vqxtest
