// The objects of the sheet's pages, one line a page; a page without one
// shows an empty page on its tab.
#include "viewer/CPdfPropSheet.h"

CSheetPage* CPdfPropSheet::PageObject(SheetPage page) {
  switch (page) {
    case SheetPage::Preview:
      return &preview_;
    case SheetPage::DocInfo:
      return &docInfo_;
    case SheetPage::Security:
      return &security_;
    case SheetPage::Links:
      return &links_;
    case SheetPage::Settings:
      return &settings_;
    case SheetPage::About:
      return &about_;
    default:
      return nullptr;
  }
}
