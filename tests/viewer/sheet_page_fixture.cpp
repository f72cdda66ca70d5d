/*
 * Drives single property pages, and the whole sheet, through window messages. Create turns a
 * page's description into a dialog whose handle the other helpers take, and those send their
 * messages directly, so the page has reacted by the time they return. DuringWindow works
 * differently: it queues a step, posts a wake-up to the step window and enters the sheet's modal
 * loop, which delivers it. ConvertWithSheet needs no window of its own making and takes only the
 * options from the sheet.
 */
#include "tests/viewer/sheet_page_fixture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <deque>

#include "pdf/converter/CConversionOptions.h"
#include "pdf/converter/CPdfConverter.h"
#include "platform/kernel/files.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/message_queue.h"
#include "platform/user/messagebox.h"
#include "platform/user/painting.h"
#include "platform/user/window.h"
#include "testing/SpoolJobs.h"
#include "viewer/CPdfPropSheet.h"
#include "viewer/pages/CSheetPage.h"

namespace vqxtest {
namespace {

std::deque<std::function<void()>>& Steps() {
  static std::deque<std::function<void()>> steps;
  return steps;
}

LRESULT StepProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_USER) return DefWindowProcA(window, message, wParam, lParam);
  if (!Steps().empty()) {
    // Taken off the queue before it runs, as a step may pump messages and come back into this
    // procedure.
    const std::function<void()> step = Steps().front();
    Steps().pop_front();
    step();
  }
  return 0;
}

}  // namespace

void SheetPageFixture::SetUp() {
  ReaderLibraryTest::SetUp();
  InstallReader();
  ASSERT_TRUE(CreateDirectoryA("C:\\Jobs", nullptr));
  WNDCLASSA cls{};
  // Both windows share this procedure, but wake-ups are posted only to stepWindow_; parent_ merely
  // holds pages.
  cls.lpfnWndProc = StepProcedure;
  cls.lpszClassName = "PageTestWindow";
  RegisterClassA(&cls);
  stepWindow_ = CreateWindowExA(0, "PageTestWindow", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  parent_ =
      CreateWindowExA(0, "PageTestWindow", "", WS_OVERLAPPEDWINDOW, 0, 0, 700, 500, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(stepWindow_, nullptr);
  ASSERT_NE(parent_, nullptr);
}

void SheetPageFixture::TearDown() {
  // Queued steps hold references to a test's sheet, so none may stay for the next test.
  Steps().clear();
  DestroyWindow(parent_);
  DestroyWindow(stepWindow_);
  ReaderLibraryTest::TearDown();
}

HWND SheetPageFixture::Create(CSheetPage& page, HWND parent) {
  PROPSHEETPAGEA description = page.Describe(strings_);
  // The description is a local, passed by address: it is valid for WM_INITDIALOG, which arrives
  // before CreateDialogParamA returns, but a page must not keep the pointer.
  return CreateDialogParamA(description.hInstance, description.pszTemplate, parent ? parent : parent_,
                            description.pfnDlgProc, reinterpret_cast<LPARAM>(&description));
}

LRESULT SheetPageFixture::Notify(HWND page, UINT code) {
  // Names the page's parent as the sender, with control id 0, as a sheet would.
  PSHNOTIFY notification = {{GetParent(page), 0, code}, 0};
  return SendMessageA(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notification));
}

void SheetPageFixture::Type(HWND page, int id, const char* text) { ASSERT_TRUE(SetDlgItemTextA(page, id, text)); }

std::string SheetPageFixture::Text(HWND page, int id) {
  // Longer text is cut to 255 characters and the ending null.
  char text[256] = "";
  GetDlgItemTextA(page, id, text, sizeof text);
  return text;
}

void SheetPageFixture::Click(HWND page, int id) { SendDlgItemMessageA(page, id, BM_CLICK, 0, 0); }

void SheetPageFixture::DuringWindow(CPdfPropSheet& sheet, const std::function<void()>& step) {
  // The sheet is held by reference, which is enough because DoModal below returns only after this
  // has run. The step must leave the window open, since the closing and its IDCANCEL result,
  // checked below, belong to this wrapper.
  Steps().push_back([&sheet, step] {
    step();
    EndDialog(sheet.GetSafeHwnd(), IDCANCEL);
  });
  // Posted before DoModal, which blocks; the message waits in the queue until the modal loop takes
  // it.
  PostMessageA(stepWindow_, WM_USER, 0, 0);
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
}

std::string SheetPageFixture::ConvertWithSheet(CPdfPropSheet& sheet, const std::string& name) {
  // The name is used for both files: "links" gives C:\Jobs\links.spl and C:\Jobs\links.pdf, so
  // conversions to be compared need different names.
  const std::string spool = "C:\\Jobs\\" + name + ".spl";
  WriteMachineFile(spool, fixtures::TextPagesJob(1));
  const std::string pdf = "C:\\Jobs\\" + name + ".pdf";
  CConversionOptions options;
  // The link style comes back apart from the options, and the converter takes both.
  const LinkStyle* style = sheet.GetConversionOptions(options);
  CPdfConverter converter;
  if (!converter.ConvertFiles({{CString(spool.c_str()), nullptr}}, pdf.c_str(), nullptr, options, style)) return "";
  return HostPath(pdf);
}

void SheetPageFixture::Picture(HWND page, const std::string& name) {
  const std::string folder = VQX_TEST_PICTURES;
  mkdir(folder.c_str(), 0755);
  // Create does not show the page itself, so it is shown here before it is drawn.
  ShowWindow(page, SW_SHOW);
  EXPECT_TRUE(platform::WriteWindowPng(page, (folder + "/viewer_page_" + name + ".png").c_str()));
}

}  // namespace vqxtest
