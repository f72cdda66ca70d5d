// The context-menu helpers: items, separators, where a menu opens, the
// count of open menus and the thread's tool tips.
#include "support/ui/MenuUtilities.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/text_metrics.h"
#include "platform/mfc/thread_state.h"
#include "platform/user/metrics.h"
#include "platform/user/system_parameters.h"
#include "platform/user/tooltips.h"
#include "platform/user/window.h"
#include "tests/support/support_fixture.h"

namespace vqxtest {
namespace {

using tstring = std::basic_string<TCHAR>;

// Builds real popup menus with the helpers and reads them back by position, by command and through
// the platform's log of shown menus. Each test starts with an empty menu_ and the test strings
// loaded, since several helpers take their text from string ids. Two tests go beyond the menu
// itself: one watches the count of open menus from inside a scripted menu, the other the tool tip
// window registered for the current thread.
tstring ItemText(HMENU menu, int position) {
  TCHAR text[128] = {};
  GetMenuString(menu, static_cast<UINT>(position), text, 128, MF_BYPOSITION);
  return text;
}

// The position must exist: GetMenuState answers a missing item with all bits set, which would read
// as a separator. Check the item count first, as the test below does.
bool IsSeparator(HMENU menu, int position) {
  return (GetMenuState(menu, static_cast<UINT>(position), MF_BYPOSITION) & MF_SEPARATOR) != 0;
}

class MenuTest : public SupportTest {
 protected:
  void SetUp() override {
    SupportTest::SetUp();
    UseTestStrings();
    menu_ = CreatePopupMenu();
  }
  void TearDown() override {
    // DestroyMenu also destroys attached submenus, so the popups a test appends need no cleanup of
    // their own.
    DestroyMenu(menu_);
    SupportTest::TearDown();
  }
  HMENU menu_ = nullptr;
};

TEST_F(MenuTest, ItemsAndSeparatorsAreAppendedInOrder) {
  AppendMenuSeparator(menu_);
  EXPECT_EQ(GetMenuItemCount(menu_), 0) << "no separator at the top";
  AppendMenuItemWithKey(menu_, 101, StringId(40001), TEXT("Ctrl+C"));
  AppendMenuSeparator(menu_);
  AppendMenuSeparator(menu_);
  // An empty key and a null one give the same result: the text alone, with no tab after it.
  AppendMenuItemWithKey(menu_, 102, StringId(40002), TEXT(""));
  AppendMenuItemWithKey(menu_, 103, StringId(40002), nullptr);
  EXPECT_TRUE(AppendMenuString(menu_, 104, TEXT("Plain")));
  const HMENU zoom = CreatePopupMenu();
  ASSERT_TRUE(AppendMenuString(zoom, 201, TEXT("100%")));
  AppendMenuPopupString(menu_, zoom, StringId(40003));
  AppendMenuPopup(menu_, CreatePopupMenu(), TEXT("More"));
  // A separator at the end is kept, since only a leading or repeated one is dropped. That makes
  // eight items: Copy, separator, Paste twice, Plain, Zoom, More, separator.
  AppendMenuSeparator(menu_);

  ASSERT_EQ(GetMenuItemCount(menu_), 8);
  EXPECT_EQ(ItemText(menu_, 0), TEXT("&Copy\tCtrl+C"));
  EXPECT_TRUE(IsSeparator(menu_, 1));
  EXPECT_FALSE(IsSeparator(menu_, 2)) << "never two in a row";
  EXPECT_EQ(ItemText(menu_, 2), TEXT("Pa&ste"));
  EXPECT_EQ(ItemText(menu_, 3), TEXT("Pa&ste"));
  EXPECT_EQ(GetMenuItemID(menu_, 4), 104u);
  EXPECT_EQ(ItemText(menu_, 5), TEXT("Zoom"));
  EXPECT_EQ(GetSubMenu(menu_, 5), zoom);
  EXPECT_EQ(ItemText(menu_, 6), TEXT("More"));
  EXPECT_TRUE(IsSeparator(menu_, 7));

  // Command 201 sits in the Zoom submenu, not in menu_ itself, so this also shows that the lookup
  // by command reaches into submenus. Grayed and disabled are set and cleared together.
  EnableMenuCommand(menu_, 201, FALSE);
  EXPECT_EQ(GetMenuState(menu_, 201, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED), UINT(MF_GRAYED | MF_DISABLED));
  EnableMenuCommand(menu_, 201, TRUE);
  EXPECT_EQ(GetMenuState(menu_, 201, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED), 0u);
}

TEST_F(MenuTest, AMenuOpensBelowAButtonUnlessTheScreenEndsFirst) {
  for (int id = 1; id <= 5; ++id) ASSERT_TRUE(AppendMenuString(menu_, static_cast<UINT>(id), TEXT("Item")));
  NONCLIENTMETRICS metrics{};
  metrics.cbSize = sizeof(metrics);
  ASSERT_TRUE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0));
  const HFONT font = CreateFontIndirect(&metrics.lfMenuFont);
  const HDC screen = GetDC(nullptr);
  SelectObject(screen, font);
  TEXTMETRIC text{};
  ASSERT_TRUE(GetTextMetrics(screen, &text));
  ReleaseDC(nullptr, screen);
  DeleteObject(font);
  // Each item counts as the menu font's height plus 5, without external leading: a height of 15
  // gives 5 * 20 = 100.
  const int height = 5 * (text.tmHeight + 5);
  EXPECT_EQ(EstimateMenuHeight(menu_), height);

  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  // The button is 20 high, and the menu goes below only if it ends strictly before the screen
  // does. With a screen height of 768 and a menu height of 100, a top of 647 ends at 767 and opens
  // below, while 648 ends at 768 and opens above.
  const struct {
    int top;
    bool below;
  } cases[] = {
      {100, true},
      {screenHeight - 20 - height - 1, true},
      {screenHeight - 20 - height, false},
      {screenHeight - 30, false},
  };
  for (const auto& c : cases) {
    const HWND button = CreateWindowEx(0, TEXT("button"), TEXT("Menu"), WS_POPUP, 40, c.top, 80, 20, nullptr, nullptr,
                                       nullptr, nullptr);
    POINT point{};
    UINT flags = TPM_RIGHTBUTTON;
    GetMenuPositionBelow(button, menu_, &point, &flags);
    EXPECT_EQ(point.x, 40);
    // Above the button, the point is the button's top edge and TPM_BOTTOMALIGN puts the menu's
    // bottom there. The flags passed in are kept.
    EXPECT_EQ(point.y, c.below ? c.top + 20 : c.top) << c.top;
    EXPECT_EQ(flags, c.below ? UINT(TPM_RIGHTBUTTON) : UINT(TPM_RIGHTBUTTON | TPM_BOTTOMALIGN)) << c.top;
    DestroyWindow(button);
  }
}

TEST_F(MenuTest, OpenMenusAreCountedWhileTheyShow) {
  ASSERT_TRUE(AppendMenuString(menu_, 42, TEXT("Answer")));
  // Starts at a value no count can have, so a callback that never ran cannot pass for a result.
  int seen = -1;
  // The callback runs while the menu is showing, the one moment when the count can be seen above
  // zero. The script holds a single answer, so the later call with the same menu returns 0.
  platform::ScriptPopupMenus({{42, [&seen] { seen = OpenPopupMenuCount(); }}});
  EXPECT_EQ(TrackPopupMenuCounted(menu_, TPM_RETURNCMD, 10, 20, nullptr, nullptr), 42);
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(OpenPopupMenuCount(), 0);
  const auto log = platform::PopupMenuLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].x, 10);
  EXPECT_EQ(log[0].y, 20);
  EXPECT_EQ(TrackPopupMenuCounted(menu_, TPM_RETURNCMD, 0, 0, nullptr, nullptr), 0) << "dismissed";
  EXPECT_FALSE(TrackPopupMenuCounted(nullptr, 0, 0, 0, nullptr, nullptr));
  EXPECT_EQ(OpenPopupMenuCount(), 0) << "a failed call is not left counted";
}

TEST_F(MenuTest, TheThreadsToolTipsAreSwitched) {
  ActivateThreadToolTips(FALSE);  // none yet: nothing happens
  const HWND tips =
      CreateWindowEx(0, TEXT("tooltips_class32"), TEXT(""), WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(platform::ToolTipIsActive(tips));
  AfxSetThreadToolTip(tips);
  // The tool tip is registered per thread, so a call from another thread must not reach this one.
  // Joining first makes sure that call has finished before the check.
  std::thread other([] { ActivateThreadToolTips(FALSE); });
  other.join();
  EXPECT_TRUE(platform::ToolTipIsActive(tips)) << "another thread has tips of its own";
  ActivateThreadToolTips(FALSE);
  EXPECT_FALSE(platform::ToolTipIsActive(tips));
  ActivateThreadToolTips(TRUE);
  EXPECT_TRUE(platform::ToolTipIsActive(tips));
  // Unregistered before it is destroyed, so the thread's state is not left holding a dead window
  // handle.
  AfxSetThreadToolTip(nullptr);
  DestroyWindow(tips);
}

}  // namespace
}  // namespace vqxtest
