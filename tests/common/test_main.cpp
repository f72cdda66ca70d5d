// The main of every test program: before any test runs, the process gets a
// machine root of its own in a temporary folder, so that nothing a test does
// can reach the real home folder, even outside a MachineTest, and
// fontconfig reads the tests' own configuration.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/base/machine.h"
#include "tests/common/machine_fixture.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The fonts of the tests do not depend on the machine's font set-up.
  setenv("FONTCONFIG_FILE", VQX_TEST_FONTS_CONF, 1);
  const std::string root = vqxtest::MakeTempFolder();
  setenv("VQX_ROOT", root.c_str(), 1);
  platform::SetMachineRoot(root);
  const int result = RUN_ALL_TESTS();
  vqxtest::RemoveTree(root);
  return result;
}
