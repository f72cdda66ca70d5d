// A machine with one printer, "Office Laser", on a driver whose description
// differs from the defaults everywhere a test may look.
#pragma once

#include <string>

#include "platform/base/types.h"
#include "tests/support/support_fixture.h"

namespace vqxtest {

class PrinterTest : public SupportTest {
 protected:
  void SetUp() override;
  // Switches the machine to a named profile (ProfileNamed) and sets the
  // Windows levels of the product record to match.
  void UseWindows(const std::string& profile);
  // The test printer opened for use.
  HANDLE OpenTestPrinter();
  // Makes the printer's stored DEVMODE unreadable (too short).
  void BreakStoredDevMode();
};

}  // namespace vqxtest
