/*
 * Starts each font test with an empty message box log and searches that log for reported text. The
 * device contexts and fonts handed to a test collect in lists, which TearDown empties from the
 * system before the base class finishes.
 */
#include "tests/formats/ttf_fixture.h"

#include <cstring>
#include <fstream>

#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"
#include "platform/gdi/objects.h"
#include "platform/kernel/files.h"
#include "platform/user/messagebox.h"

namespace vqxtest {

void TtfTest::SetUp() {
  SupportTest::SetUp();
  UseTestStrings();
  platform::ClearMessageBoxLog();
}

void TtfTest::TearDown() {
  // DCs go first: DcWithFont leaves its font selected, and GDI does not delete a font that a DC
  // still holds.
  for (HDC dc : dcs_) DeleteDC(dc);
  for (HGDIOBJ font : fonts_) DeleteObject(font);
  for (const std::string& path : added_) RemoveFontResourceA(path.c_str());
  SupportTest::TearDown();
}

bool TtfTest::Reported(const std::string& text) const {
  for (const auto& record : platform::MessageBoxLog()) {
    if (record.text.find(text) != std::string::npos) return true;
  }
  return false;
}

size_t TtfTest::ReportCount() const { return platform::MessageBoxLog().size(); }

HDC TtfTest::DcWithFont(const char* face, LONG height, BYTE charSet) {
  LOGFONTA description = {};
  description.lfHeight = height;
  description.lfWeight = FW_NORMAL;
  description.lfCharSet = charSet;
  // Copies at most 31 characters; the zeroed structure supplies the closing NUL for longer names.
  std::strncpy(description.lfFaceName, face, LF_FACESIZE - 1);
  HFONT font = CreateFontIndirectA(&description);
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, font);
  dcs_.push_back(dc);
  fonts_.push_back(font);
  return dc;
}

std::string TtfTest::AddPrivateFont(const std::vector<uint8_t>& bytes, const std::string& name) {
  (void)CreateDirectoryA("C:\\Fonts", nullptr);  // there from an earlier font, or made now
  const std::string path = "C:\\Fonts\\" + name;
  std::ofstream out(HostPath(path), std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // Only a successful add is recorded for removal; a refused file still returns its path.
  if (AddFontResourceA(path.c_str()) > 0) added_.push_back(path);
  return path;
}

}  // namespace vqxtest
