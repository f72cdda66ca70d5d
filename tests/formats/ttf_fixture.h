// The fixture of the TrueType tests: a machine and product record of their
// own, the test strings (so reported errors are logged with their detail),
// and helpers to find what was reported.
#pragma once

#include <string>
#include <vector>

#include "platform/base/types.h"
#include "tests/support/support_fixture.h"

namespace vqxtest {

class TtfTest : public SupportTest {
 protected:
  void SetUp() override;
  // Whether a reported message contains `text`.
  bool Reported(const std::string& text) const;
  size_t ReportCount() const;
  // A DC (memory DC) with a new font of the face and height selected; the
  // fixture deletes both.
  HDC DcWithFont(const char* face, LONG height = -2048, BYTE charSet = 0);
  // Copies a host file into the machine (C:\Fonts\<name>) and adds it with
  // AddFontResource; returns its Windows path.
  std::string AddPrivateFont(const std::vector<uint8_t>& bytes, const std::string& name);
  void TearDown() override;

 private:
  std::vector<HDC> dcs_;
  std::vector<HGDIOBJ> fonts_;
  std::vector<std::string> added_;
};

}  // namespace vqxtest
