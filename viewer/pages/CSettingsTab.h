// CSettingsTab: the general settings of the viewer: how many PDFs of past
// sessions the auto-save folder keeps and up to which size without asking,
// the PDF level produced, and whether the owner password is entered; kept
// in the user's product key.
//
// This is the page's data and its settings; the page's window (its
// controls, the folder and delete buttons) joins it when the sheet's pages
// are built.
//
// User-interface thread only.
#pragma once

#include "platform/base/types.h"

class CSettingsTab {
 public:
  // The PDF level choices: automatic, then PDF 1.2, 1.3 and 1.4.
  static constexpr DWORD kLevelAutomatic = 0;
  static constexpr DWORD kLevelCount = 4;

  // Reads the values; ImageCacheSize becomes the writer's process-wide
  // image-cache size.
  void LoadSettings();
  // Writes AutoSaveSessions, AutoSaveMaxSize (in bytes), PdfLevel and
  // ShowMasterPassword into the user's product key, made when missing. 1, or
  // 0 when a write failed.
  [[nodiscard]] int SaveSettings();

  // The chosen level as major << 8 | minor: 0x0102 to 0x0104, 0 for
  // automatic (and for any index out of range).
  WORD GetPdfLevel() const;
  // Switches to the automatic level.
  void UseAutomaticPdfLevel() { PdfLevel = kLevelAutomatic; }

  DWORD AutoSaveSessions = 10;
  // Megabytes of 1,000,000 bytes.
  DWORD AutoSaveMaxSize = 10;
  // The index of the level choice.
  DWORD PdfLevel = kLevelAutomatic;
  DWORD ShowMasterPassword = 0;
};
