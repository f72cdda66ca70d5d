// The main of every test program: before any test runs, the process gets a
// machine root of its own in a temporary folder, so that nothing a test does
// can reach the real home folder, even outside a MachineTest.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/base/machine.h"
#include "tests/common/machine_fixture.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const std::string root = vqxtest::MakeTempFolder();
  setenv("VQX_ROOT", root.c_str(), 1);
  platform::SetMachineRoot(root);
  const int result = RUN_ALL_TESTS();
  vqxtest::RemoveTree(root);
  return result;
}
