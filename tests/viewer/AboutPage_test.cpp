// The About page: the product's title and version from the resource
// library's version resource, the icon centred above them, the links by
// what the library offers, and a resize that arrives before the window.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/kernel/module.h"
#include "platform/shell/shell_execute.h"
#include "platform/user/controls.h"
#include "tests/viewer/page_fixture.h"
#include "viewer/pages/CAboutTab.h"

namespace {

class AboutPageTest : public vqxtest::PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    // Written after the base SetUp and before any page exists. A test that needs other values
    // changes them before it calls Create.
    ProductInfoRecord& info = MutableProductInfo();
    std::strcpy(info.AppTitleFull, "Quillmark Vellumpage");
    std::strcpy(info.Copyright, "Copyright (C) Quillmark Software.");
    std::strcpy(info.UrlHome, "http://www.quillmark.example/");
    std::strcpy(info.UrlSupport, "http://www.quillmark.example/support/");
    info.Compatibility = 0;
  }
};

TEST_F(AboutPageTest, ShowsTitleVersionAndCopyrightWithTheIconCentredAboveThem) {
  CAboutTab page;
  const HWND hwnd = Create(page);
  ASSERT_NE(hwnd, nullptr);
  EXPECT_EQ(ItemText(hwnd, CAboutTab::kTitle), "Quillmark Vellumpage 1.1.0.0") << "the library's ProductVersion";
  EXPECT_EQ(ItemText(hwnd, CAboutTab::kCopyright), "Copyright (C) Quillmark Software.");

  const RECT title = ItemRect(hwnd, CAboutTab::kTitle);
  const RECT icon = ItemRect(hwnd, CAboutTab::kIcon);
  const int height = icon.bottom - icon.top;
  // The icon has equal space above and below it: with the title at 52 and an icon 32 high, the top
  // is (52 - 32) / 2 = 10, and 10 pixels are left under it.
  EXPECT_EQ(icon.top, (title.top - height) / 2);
  // Compares the sums of left and right, which are twice the centres, so nothing is lost by
  // halving. A difference of 1 is half a pixel, which cannot be avoided when one width is odd and
  // the other even.
  EXPECT_LE(std::abs((icon.left + icon.right) - (title.left + title.right)), 1);

  EXPECT_TRUE(Shown(hwnd, CAboutTab::kWebIntro));
  const RECT hidden = ItemRect(hwnd, CAboutTab::kHiddenControl);
  // A negative right and bottom edge put the whole control outside the page, above and to the left
  // of it.
  EXPECT_LT(hidden.right, 0);
  EXPECT_LT(hidden.bottom, 0);
  Picture(hwnd, "about");
}

TEST_F(AboutPageTest, WithoutAMailFormatBothLinksGoToTheWeb) {
  CAboutTab page;
  const HWND hwnd = Create(page);
  ASSERT_NE(hwnd, nullptr);
  EXPECT_STREQ(page.GetFirstLinkTarget(), "http://www.quillmark.example/");
  EXPECT_STREQ(page.GetSecondLinkTarget(), "http://www.quillmark.example/support/");

  // Emptied just before the click, so that the single entry expected below can only come from it.
  platform::ClearShellExecuteLog();
  SendDlgItemMessageA(hwnd, CAboutTab::kSecondLink, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  const auto opened = platform::ShellExecuteLog();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].file, "http://www.quillmark.example/support/");
}

TEST_F(AboutPageTest, AMailFormatMakesTheSecondLinkAMailLink) {
  const HMODULE library = LoadLibraryA("vqxtest_about_mail.dll");
  ASSERT_NE(library, nullptr);
  // Has to be set before the page is created, since the page takes its texts and the mail format
  // from this library.
  MutableProductInfo().ResourceInstance = library;
  {
    // The inner block ends the page's life before the library is freed, and the window is
    // destroyed within it. The instance is then set back before FreeLibrary, so the product record
    // never holds the handle of an unloaded library.
    CAboutTab page;
    const HWND hwnd = Create(page);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(ItemText(hwnd, CAboutTab::kSecondLink), "Write to help@example.org for help");
    EXPECT_STREQ(page.GetSecondLinkTarget(), "mailto:help@example.org");
    EXPECT_STREQ(page.GetFirstLinkTarget(), "") << "the first link opens its own text";
    DestroyWindow(hwnd);
  }
  MutableProductInfo().ResourceInstance = strings_;
  FreeLibrary(library);
}

TEST_F(AboutPageTest, CompatibilityBitHidesTheLineBeforeTheLinks) {
  MutableProductInfo().Compatibility = CAboutTab::kHideWebIntro;
  CAboutTab page;
  const HWND hwnd = Create(page);
  ASSERT_NE(hwnd, nullptr);
  // Visible and enabled are separate states of a window, and hiding one does not disable it, so
  // both are checked.
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(hwnd, CAboutTab::kWebIntro)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hwnd, CAboutTab::kWebIntro)));
}

TEST_F(AboutPageTest, AResizeBeforeTheWindowIsTakenWhenItIsMade) {
  // A page created without any resize gives the size and place to measure the second one against.
  CAboutTab plain;
  const HWND first = Create(plain);
  ASSERT_NE(first, nullptr);
  RECT before = {};
  GetWindowRect(first, &before);

  CAboutTab page;
  // Resizes that arrive before the window exists add up, shrinking included: 30 - 5 widens the
  // page by 25, and 10 + 10 makes it 20 higher.
  page.OnSheetResize(30, 10);
  page.OnSheetResize(-5, 10);
  const HWND hwnd = Create(page);
  ASSERT_NE(hwnd, nullptr);
  RECT after = {};
  GetWindowRect(hwnd, &after);
  EXPECT_EQ(after.right - after.left, before.right - before.left + 25);
  EXPECT_EQ(after.bottom - after.top, before.bottom - before.top + 20);
  EXPECT_EQ(after.left, before.left) << "its place is kept";

  // With a window the page keeps its size: the sheet sizes its pages.
  page.OnSheetResize(40, 40);
  RECT later = {};
  GetWindowRect(hwnd, &later);
  EXPECT_EQ(later.right - later.left, after.right - after.left);
}

}  // namespace
