// The folder browser: the callback sees the browser at once and chooses
// the selection it shows; the item lists it gives name a path or none.
#include "platform/shell/browse_folder.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/common/machine_fixture.h"

namespace vqxtest {
namespace {

using BrowseFolderTest = MachineTest;

// The selection arrives through the browse structure's lParam and is passed on unchanged; TRUE in
// wParam tells the browser that it is a path string rather than an item list.
int SelectFromData(HWND browser, UINT message, LPARAM, LPARAM data) {
  if (message == BFFM_INITIALIZED) SendMessageA(browser, BFFM_SETSELECTIONA, TRUE, data);
  return 0;
}

TEST_F(BrowseFolderTest, TheCallbackChoosesTheSelectionShown) {
  // The scripted answer accepts whatever the browser shows, so the path returned below can only
  // have come from the callback's selection.
  platform::ScriptFolderBrowser({{platform::FolderBrowserAnswer::kChooseShown, ""}});
  char name[MAX_PATH] = "x";
  BROWSEINFOA info{};
  info.pszDisplayName = name;
  info.lpszTitle = "Pick";
  info.ulFlags = BIF_RETURNONLYFSDIRS;
  info.lpfn = SelectFromData;
  info.lParam = reinterpret_cast<LPARAM>("C:\\Data\\Jobs");
  // Counting live blocks before the call shows that the browser leaves exactly one allocation, the
  // returned item list, which the caller must free with CoTaskMemFree.
  const size_t blocks = platform::LiveTaskMemoryBlocks();
  const PIDLIST_ABSOLUTE item = SHBrowseForFolderA(&info);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(platform::LiveTaskMemoryBlocks(), blocks + 1);
  char path[MAX_PATH];
  EXPECT_TRUE(SHGetPathFromIDListA(item, path));
  EXPECT_STREQ(path, "C:\\Data\\Jobs");
  EXPECT_STREQ(name, "Jobs");
  WCHAR wide[MAX_PATH];
  EXPECT_TRUE(SHGetPathFromIDListW(item, wide));
  EXPECT_EQ(std::u16string(wide), u"C:\\Data\\Jobs");
  CoTaskMemFree(item);
  EXPECT_EQ(platform::LiveTaskMemoryBlocks(), blocks);
  EXPECT_EQ(platform::FolderBrowserLog().back().title, "Pick");
}

TEST_F(BrowseFolderTest, ItemListsWithoutAPathAndUnattendedBrowsers) {
  const PIDLIST_ABSOLUTE other = platform::MakeItemList("");
  // The old text shows that a failed lookup empties the buffer instead of leaving a previous path
  // in it.
  char path[MAX_PATH] = "stale";
  EXPECT_FALSE(SHGetPathFromIDListA(other, path));
  EXPECT_STREQ(path, "");
  EXPECT_FALSE(SHGetPathFromIDListA(nullptr, path));
  ILFree(other);
  // MAX_PATH characters would leave no room for the terminator in a path buffer of that size, so
  // no list is made.
  EXPECT_EQ(platform::MakeItemList(std::string(MAX_PATH, 'x')), nullptr) << "too long for a path";

  // Selection by item list, then nobody answers: cancelled.
  BROWSEINFOW info{};
  info.lpfn = [](HWND browser, UINT message, LPARAM, LPARAM) {
    if (message == BFFM_INITIALIZED) {
      const PIDLIST_ABSOLUTE start = platform::MakeItemList("D:\\Start");
      // FALSE in wParam marks the selection as an item list. SendMessageW returns only after the
      // message is handled, so the list can be freed on the next line, and the log below still has
      // its path.
      SendMessageW(browser, BFFM_SETSELECTIONW, FALSE, reinterpret_cast<LPARAM>(start));
      ILFree(start);
    }
    return 0;
  };
  // No answer has been scripted in this test, so the browser closes as cancelled and returns null,
  // though the callback's selection is still logged.
  EXPECT_EQ(SHBrowseForFolderW(&info), nullptr);
  EXPECT_EQ(platform::FolderBrowserLog().back().shown, "D:\\Start");
  EXPECT_TRUE(platform::FolderBrowserLog().back().cancelled);
  EXPECT_EQ(SHBrowseForFolderW(nullptr), nullptr);
}

}  // namespace
}  // namespace vqxtest
