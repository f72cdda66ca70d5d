#include "viewer/pages/CSettingsTab.h"

#include "pdf/writer/CPdfFile.h"
#include "support/system/settings/CUserSettingsKey.h"

namespace {

constexpr char kAutoSaveSessions[] = "AutoSaveSessions";
constexpr char kAutoSaveMaxSize[] = "AutoSaveMaxSize";
constexpr char kPdfLevel[] = "PdfLevel";
constexpr char kShowMasterPassword[] = "ShowMasterPassword";
constexpr char kImageCacheSize[] = "ImageCacheSize";

constexpr DWORD kBytesPerMegabyte = 1000000;
constexpr DWORD kDefaultMaxSizeBytes = 10000000;

}  // namespace

void CSettingsTab::LoadSettings() {
  CUserSettingsKey user(0);
  AutoSaveSessions = user.GetDword(kAutoSaveSessions, 10);
  AutoSaveMaxSize = user.GetDword(kAutoSaveMaxSize, kDefaultMaxSizeBytes) / kBytesPerMegabyte;
  PdfLevel = user.GetDword(kPdfLevel, kLevelAutomatic);
  ShowMasterPassword = user.GetDword(kShowMasterPassword, 0);
  CPdfFile::ImageCacheSize = user.GetDword(kImageCacheSize, CPdfFile::kDefaultImageCacheSize);
}

int CSettingsTab::SaveSettings() {
  CUserSettingsKey user(1);
  if (user.GetHandle() == nullptr) return 0;
  // Megabytes beyond what a DWORD of bytes holds are kept at its largest
  // whole number of megabytes rather than wrapped to a small limit.
  const DWORD maxMegabytes = 0xFFFFFFFFu / kBytesPerMegabyte;
  const DWORD maxSize = (AutoSaveMaxSize > maxMegabytes ? maxMegabytes : AutoSaveMaxSize) * kBytesPerMegabyte;
  int written = user.SetDword(kAutoSaveSessions, AutoSaveSessions);
  written &= user.SetDword(kAutoSaveMaxSize, maxSize);
  written &= user.SetDword(kPdfLevel, PdfLevel);
  written &= user.SetDword(kShowMasterPassword, ShowMasterPassword);
  return written;
}

WORD CSettingsTab::GetPdfLevel() const {
  if (PdfLevel == kLevelAutomatic || PdfLevel >= kLevelCount) return 0;
  return static_cast<WORD>(0x0100 | (PdfLevel + 1));
}
