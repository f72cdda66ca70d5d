// A page of the viewer's sheet made as the sheet makes it, from its
// template in the resource library, as the child of a plain window that
// stands for the sheet; and its picture in the build's test-pictures
// folder.
#pragma once

#include <sys/stat.h>

#include <string>

#include "platform/user/dialog.h"
#include "platform/user/painting.h"
#include "platform/user/window.h"
#include "support/base/ProductInfo.h"
#include "tests/viewer/reader_fixture.h"
#include "viewer/pages/CSheetPage.h"

namespace vqxtest {

class PageTest : public ReaderLibraryTest {
 protected:
  void SetUp() override {
    ReaderLibraryTest::SetUp();
    sheet_ =
        CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 480, 276, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(sheet_, nullptr);
  }
  void TearDown() override {
    DestroyWindow(sheet_);
    ReaderLibraryTest::TearDown();
  }

  HWND Create(CSheetPage& page) {
    PROPSHEETPAGEA description = page.Describe(ProductInfo.ResourceInstance);
    const HWND hwnd = CreateDialogParamA(ProductInfo.ResourceInstance, description.pszTemplate, sheet_,
                                         description.pfnDlgProc, reinterpret_cast<LPARAM>(&description));
    // Shown, as the sheet shows its page.
    if (hwnd) ShowWindow(hwnd, SW_SHOW);
    return hwnd;
  }

  static void Picture(HWND page, const std::string& name) {
    const std::string folder = VQX_TEST_PICTURES;
    mkdir(folder.c_str(), 0755);
    EXPECT_TRUE(platform::WriteWindowPng(page, (folder + "/viewer_page_" + name + ".png").c_str()));
  }

  static RECT ItemRect(HWND page, int id) {
    RECT rect = {};
    GetWindowRect(GetDlgItem(page, id), &rect);
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
  }

  static std::string ItemText(HWND page, int id) {
    char text[512] = "";
    GetDlgItemTextA(page, id, text, sizeof text);
    return text;
  }

  static bool Shown(HWND page, int id) {
    HWND item = GetDlgItem(page, id);
    return item && IsWindowVisible(item) && IsWindowEnabled(item);
  }

  HWND sheet_ = nullptr;
};

}  // namespace vqxtest
