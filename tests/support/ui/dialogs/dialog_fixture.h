// The laid-out dialog (template 210 of the test strings) that the control
// functions and the tool tips are tested on.
#pragma once

#include "platform/base/types.h"
#include "tests/support/support_fixture.h"

namespace vqxtest {

class LaidOutDialogTest : public SupportTest {
 protected:
  static constexpr int kTemplate = 210;
  static constexpr int kLabel = 10, kName = 11, kDisabledEdit = 12, kCheck = 13, kGroup = 14, kInGroup = 15,
                       kCombo = 16, kList = 17;

  void SetUp() override;
  void TearDown() override;
  // The centre of the control, in the dialog's client coordinates.
  POINT CentreOf(int id) const;
  // A point inside the control's rectangle, near its left and top edge.
  POINT CornerOf(int id) const;
  RECT RectOf(int id) const;

  HWND dialog_ = nullptr;
};

}  // namespace vqxtest
