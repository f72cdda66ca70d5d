// A support-library test that works with files: the test strings loaded (so
// that every message box has a text and is logged), and helpers that reach
// the machine's files through the host directly, so that the library is
// checked against the host rather than against itself.
#pragma once

#include <string>
#include <vector>

#include "platform/base/types.h"
#include "tests/support/support_fixture.h"

namespace vqxtest {

using tstring = std::basic_string<TCHAR>;

// Text of the build's TCHAR from UTF-8 (the ANSI code page of the machine in
// the 8-bit build), and back.
tstring T(const std::string& utf8);
std::string Utf8(LPCTSTR text);

class FileTest : public SupportTest {
 protected:
  void SetUp() override;

  // Host access to Windows paths of drive C: ("C:\a\b.txt"). PutFile creates
  // the missing folders.
  void PutFile(const std::string& windowsPath, const std::string& content) const;
  void PutFolder(const std::string& windowsPath) const;
  // The bytes of a module the build puts beside the test program
  // ("vqx_version_fields.so"), for installing it into the machine.
  static std::string ModuleBytes(const std::string& fileName);
  // The file's bytes; "<missing>" when there is no file.
  std::string Content(const std::string& windowsPath) const;
  // Whether a name exists (a link counts as itself).
  bool Exists(const std::string& windowsPath) const;
  // Sets the last-write time in seconds since 1970 (and nanoseconds).
  void SetWriteTime(const std::string& windowsPath, long long seconds, long nanoseconds = 0) const;
  void MakeReadOnly(const std::string& windowsPath) const;
  bool IsReadOnly(const std::string& windowsPath) const;
  // A symbolic link at `windowsPath` to the host path of `targetWindowsPath`.
  void PutLink(const std::string& windowsPath, const std::string& targetWindowsPath) const;

  // Whether exactly one box was shown since the last TakeBoxes and its text
  // starts with `prefix`; clears the log.
  bool OneBoxStartingWith(const std::string& prefix) const;
  // The texts of the message boxes shown since SetUp (or the last call), in
  // order, and clears the log.
  std::vector<std::string> TakeBoxes() const;
};

}  // namespace vqxtest
