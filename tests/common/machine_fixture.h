// A machine of its own for every test.
//
// MachineTest gives each test a fresh machine root in a temporary folder
// (removed afterwards) with the profile the test asks for, so that tests
// never touch the real home folder and never see each other's files,
// registry or settings. Changing the root also resets the platform's test
// state (message-box script and log, fault injection, test clock).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/base/machine.h"

namespace vqxtest {

class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Replaces the machine profile of this test's root.
  void UseProfile(const platform::MachineProfile& profile);

  // The Unix folder of this test's machine root.
  const std::string& Root() const { return root_; }

  // The Unix path of a Windows path on this machine (C:\x -> <root>/c/x).
  std::string HostPath(const std::string& windowsPath) const;

 private:
  std::string root_;
};

// Profiles by name: "win95", "win98", "winme", "nt4", "win2000", "winxp",
// "win2003", each with code page 1252; "winxp-932" is a Japanese XP.
platform::MachineProfile ProfileNamed(const std::string& name);

// A fresh, empty folder under the process's temporary folder.
std::string MakeTempFolder();

// Removes a folder tree (does not follow symbolic links).
void RemoveTree(const std::string& folder);

}  // namespace vqxtest
