// Which pages the viewer's sheet shows, and where its keys go.
#include <gtest/gtest.h>

#include <vector>

#include "platform/user/window.h"
#include "support/protocol/HandlerPlugin.h"
#include "viewer/SheetKeys.h"
#include "viewer/pages/SheetPages.h"

namespace {

using P = SheetPage;

// Compares whole lists, so a page too many, one missing or two swapped all fail. The rows combine
// a mode, which picks the starting set, with bits that take pages out of it.
TEST(SheetPagesTest, ThePagesFollowTheModeAndTheCompatibilityBitsInTabOrder) {
  struct Case {
    int mode;
    DWORD compatibility;
    std::vector<SheetPage> pages;
  };
  // Shared by the properties and document modes: the viewer's list without Preview, the rest in
  // the same order.
  const std::vector<SheetPage> allButPreview = {P::Fonts,     P::DocInfo,  P::Security, P::Links,
                                                P::Bookmarks, P::Settings, P::About};
  // Read a row against its mode's full list. In viewer mode 0x2 | 0x8 takes out Fonts and Links,
  // and 0x100 | 0x200 | 0x10 takes out DocInfo, Security and Bookmarks. Adding 0x20000, which
  // removes Settings, to those five bits leaves Preview and About. Device mode shows About even
  // with every bit set.
  const Case cases[] = {
      {HANDLER_MODE_VIEWER,
       0,
       {P::Preview, P::Fonts, P::DocInfo, P::Security, P::Links, P::Bookmarks, P::Settings, P::About}},
      {HANDLER_MODE_PROPERTIES, 0, allButPreview},
      {HANDLER_MODE_DOCUMENT, 0, allButPreview},
      {HANDLER_MODE_DEVICE, 0, {P::About}},
      {HANDLER_MODE_DEVICE, 0xFFFFFFFF, {P::About}},
      {HANDLER_MODE_DOCUMENT, 0x20000, {P::Fonts, P::DocInfo, P::Security, P::Links, P::Bookmarks, P::About}},
      {HANDLER_MODE_VIEWER, 0x2 | 0x8, {P::Preview, P::DocInfo, P::Security, P::Bookmarks, P::Settings, P::About}},
      {HANDLER_MODE_VIEWER, 0x100 | 0x200 | 0x10, {P::Preview, P::Fonts, P::Links, P::Settings, P::About}},
      {HANDLER_MODE_VIEWER, 0x2 | 0x8 | 0x10 | 0x100 | 0x200 | 0x20000, {P::Preview, P::About}},
      // Bits that hide buttons, not pages.
      {HANDLER_MODE_PROPERTIES, 0x1 | 0x400 | 0x1000 | 0x2000 | 0x1000000, allButPreview},
  };
  for (const Case& c : cases) {
    // The mode is written before std::hex is applied, so it prints in decimal and the bits in
    // hexadecimal, as they stand in the table.
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", bits 0x" << std::hex << c.compatibility);
    EXPECT_EQ(SheetPageSet(c.mode, c.compatibility), c.pages);
  }
}

// The window handle is null, so a route can depend only on the message and the context given
// beside it. The 1 is lParam, a repeat count of one for a key.
MSG Key(UINT message, WPARAM key) { return MSG{nullptr, message, key, 1, 0, {}}; }

// Where each message goes, by the state of the page and the focus.
TEST(SheetKeysTest, EachKeyGoesWhereThePreviewsStateSends) {
  using R = SheetKeyRoute;
  // The contexts below are copies of this one or of each other with little changed, so a differing
  // route points to the changed state. The zoom is left at its default, which the Escape rows
  // count as normal.
  SheetKeyContext view;  // the preview active, its view there, the focus elsewhere
  view.previewActive = true;
  view.viewExists = true;
  SheetKeyContext zoomed = view;
  zoomed.zoom = 150;
  SheetKeyContext ctrl = view;
  ctrl.controlHeld = true;
  SheetKeyContext tree = view;
  tree.focusInTree = true;
  SheetKeyContext treeCtrl = tree;
  treeCtrl.controlHeld = true;
  SheetKeyContext editor = view;
  // The label editor sits inside the tree, so both flags are set together. This shows that the
  // editor is asked first: Escape goes to it, where the tree flag alone would close the sheet.
  editor.focusInTree = true;
  editor.focusInEditor = true;
  SheetKeyContext otherPage = view;
  // The view still exists here, so it is the inactive preview alone that keeps Page Down from the
  // view.
  otherPage.previewActive = false;
  SheetKeyContext noView = view;
  noView.viewExists = false;
  struct Case {
    const char* what;
    MSG message;
    SheetKeyContext context;
    SheetKeyRoute route;
  };
  // Escape shows the order of the decisions: the editor takes it first, a zoomed view takes it
  // next, and otherwise it closes the sheet, even from the tree or another page. As a system key
  // it is passed on. The context-menu key counts on release, the paging keys when pressed.
  const Case cases[] = {
      {"page down", Key(WM_KEYDOWN, VK_NEXT), view, R::ToView},
      {"page up", Key(WM_KEYDOWN, VK_PRIOR), view, R::ToView},
      {"home", Key(WM_KEYDOWN, VK_HOME), view, R::ToView},
      {"end", Key(WM_KEYDOWN, VK_END), view, R::ToView},
      {"left", Key(WM_KEYDOWN, VK_LEFT), view, R::ToView},
      {"down", Key(WM_KEYDOWN, VK_DOWN), view, R::ToView},
      {"insert", Key(WM_KEYDOWN, VK_INSERT), view, R::ToView},
      {"delete", Key(WM_KEYDOWN, VK_DELETE), view, R::ToView},
      {"F10 comes as a system key", Key(WM_SYSKEYDOWN, VK_F10), view, R::ToView},
      {"B alone is typing", Key(WM_KEYDOWN, 'B'), view, R::PassOn},
      {"Ctrl+B", Key(WM_KEYDOWN, 'B'), ctrl, R::ToView},
      {"a key-up of page down", Key(WM_KEYUP, VK_NEXT), view, R::PassOn},
      {"context-menu key on release", Key(WM_KEYUP, VK_APPS), view, R::ToView},
      {"context-menu key pressed", Key(WM_KEYDOWN, VK_APPS), view, R::PassOn},
      {"wheel", Key(WM_MOUSEWHEEL, 0), view, R::ToView},
      {"tab", Key(WM_KEYDOWN, VK_TAB), view, R::PassOn},
      {"escape at normal zoom closes", Key(WM_KEYDOWN, VK_ESCAPE), view, R::CloseSheet},
      {"escape zoomed returns to normal", Key(WM_KEYDOWN, VK_ESCAPE), zoomed, R::ToView},
      {"escape as a system key", Key(WM_SYSKEYDOWN, VK_ESCAPE), view, R::PassOn},
      {"tree: arrows are the tree's", Key(WM_KEYDOWN, VK_DOWN), tree, R::PassOn},
      {"tree: wheel is the tree's", Key(WM_MOUSEWHEEL, 0), tree, R::PassOn},
      {"tree: Ctrl+B still the view's", Key(WM_KEYDOWN, 'B'), treeCtrl, R::ToView},
      {"tree: escape closes", Key(WM_KEYDOWN, VK_ESCAPE), tree, R::CloseSheet},
      {"editor: escape ends the edit", Key(WM_KEYDOWN, VK_ESCAPE), editor, R::ToEditor},
      {"editor: enter ends the edit", Key(WM_KEYDOWN, VK_RETURN), editor, R::ToEditor},
      {"editor: home is the editor's", Key(WM_KEYDOWN, VK_HOME), editor, R::PassOn},
      {"another page: paging is the page's", Key(WM_KEYDOWN, VK_NEXT), otherPage, R::PassOn},
      {"another page: escape closes", Key(WM_KEYDOWN, VK_ESCAPE), otherPage, R::CloseSheet},
      {"no view yet", Key(WM_KEYDOWN, VK_NEXT), noView, R::PassOn},
  };
  // A wrong route does not stop the loop, so one run reports every failing row by its description.
  for (const Case& c : cases) EXPECT_EQ(RouteSheetKey(c.message, c.context), c.route) << c.what;
}

}  // namespace
