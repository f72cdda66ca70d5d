// A page of the viewer's sheet as the tests drive it: made from its
// description (its template in the resource library) as a child of a test
// window, or of the sheet's own window while the sheet runs modally; its
// edits typed into with WM_SETTEXT, its buttons clicked, the sheet's
// notifications sent. The PDF of a one-page job converted with the sheet's
// options is read back with qpdf and poppler.
#pragma once

#include <functional>
#include <string>

#include "platform/base/types.h"
#include "tests/viewer/reader_fixture.h"

class CPdfPropSheet;
class CSheetPage;

namespace vqxtest {

class SheetPageFixture : public ReaderLibraryTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The page's window, made as the sheet makes it, in `parent` (the test's
  // window when null).
  HWND Create(CSheetPage& page, HWND parent = nullptr);
  // The page's answer to a PSN_ notification.
  static LRESULT Notify(HWND page, UINT code);
  static void Type(HWND page, int id, const char* text);
  static std::string Text(HWND page, int id);
  static void Click(HWND page, int id);
  // Runs the sheet's window modally; `step` runs inside its loop, then the
  // window is closed.
  void DuringWindow(CPdfPropSheet& sheet, const std::function<void()>& step);
  // Converts a one-page job with the sheet's options into the host file
  // the result names; empty when the conversion failed.
  std::string ConvertWithSheet(CPdfPropSheet& sheet, const std::string& name);
  // Writes the page as build/test-pictures/viewer_page_<name>.png.
  static void Picture(HWND page, const std::string& name);

  HWND parent_ = nullptr;
  HWND stepWindow_ = nullptr;
};

}  // namespace vqxtest
