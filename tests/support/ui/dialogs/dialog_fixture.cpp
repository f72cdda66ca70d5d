/*
 * Creates a modeless dialog from the test strings' template before each test, destroys it
 * afterwards, and derives each point it gives out from the control's rectangle within that dialog.
 */
#include "tests/support/ui/dialogs/dialog_fixture.h"

#include <gtest/gtest.h>

#include "platform/user/dialog.h"
#include "support/base/ProductInfo.h"
#include "support/ui/WindowPlacement.h"

namespace vqxtest {
namespace {

// Returning FALSE leaves each message to the dialog manager, so the dialog adds no behaviour of
// its own.
INT_PTR Quiet(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

}  // namespace

void LaidOutDialogTest::SetUp() {
  SupportTest::SetUp();
  UseTestStrings();
  dialog_ = CreateDialogParam(ProductInfo.ResourceInstance, MAKEINTRESOURCE(kTemplate), nullptr, Quiet, 0);
  ASSERT_NE(dialog_, nullptr);
}

void LaidOutDialogTest::TearDown() {
  // TearDown also runs after the ASSERT in SetUp has failed, and the handle is then null.
  if (dialog_) DestroyWindow(dialog_);
  SupportTest::TearDown();
}

RECT LaidOutDialogTest::RectOf(int id) const {
  RECT rect{};
  GetWindowRectInParent(dialog_, GetDlgItem(dialog_, id), &rect);
  return rect;
}

POINT LaidOutDialogTest::CentreOf(int id) const {
  const RECT rect = RectOf(id);
  return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

POINT LaidOutDialogTest::CornerOf(int id) const {
  const RECT rect = RectOf(id);
  return {rect.left + 1, rect.top + 1};
}

}  // namespace vqxtest
