// The machine and product state of a support-library test: a machine root of
// its own, and a product record as before start-up.
#pragma once

#include "platform/base/types.h"
#include "tests/common/machine_fixture.h"

namespace vqxtest {

class SupportTest : public MachineTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Loads the module of test strings and makes it the resource library.
  void UseTestStrings();
  // Switches the machine to Japanese (code page 932) and sets the DBCS
  // flags of the product record.
  void UseJapaneseSystem();
};

}  // namespace vqxtest
