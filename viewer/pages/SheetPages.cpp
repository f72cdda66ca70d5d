/*
 * Builds the tab list by appending pages in display order, so moving a row of the table moves its
 * tab.
 */
#include "viewer/pages/SheetPages.h"

#include "support/protocol/HandlerPlugin.h"

std::vector<SheetPage> SheetPageSet(int mode, DWORD compatibility) {
  std::vector<SheetPage> pages;
  if (mode == HANDLER_MODE_VIEWER) pages.push_back(SheetPage::Preview);
  if (mode != HANDLER_MODE_DEVICE) {
    struct Optional {
      SheetPage page;
      DWORD hiddenBy;
    };
    static constexpr Optional kOptional[] = {
        {SheetPage::Fonts, 0x2}, {SheetPage::DocInfo, 0x200},  {SheetPage::Security, 0x100},
        {SheetPage::Links, 0x8}, {SheetPage::Bookmarks, 0x10}, {SheetPage::Settings, 0x20000},
    };
    // A set bit hides its page: 0x210 drops DocInfo (0x200) and Bookmarks (0x10) and keeps the
    // other four.
    for (const Optional& o : kOptional)
      if (!(compatibility & o.hiddenBy)) pages.push_back(o.page);
  }
  pages.push_back(SheetPage::About);
  return pages;
}
