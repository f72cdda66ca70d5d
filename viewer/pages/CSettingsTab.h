// CSettingsTab: the page of the viewer's sheet with the general settings:
// how many PDFs of past sessions the auto-save folder keeps and up to which
// size without asking, the PDF level produced, and whether the owner
// password is entered; kept in the user's product key. Its buttons empty
// the auto-save folder, change the jobs and auto-save folders, and store
// every page's settings at once as the new defaults, with the settings
// export file.
//
// User-interface thread only.
#pragma once

#include "platform/base/types.h"
#include "viewer/pages/CSheetPage.h"
#include "viewer/pages/CTabChangeNotifier.h"

class CPdfPropSheet;

class CSettingsTab : public CSheetPage {
 public:
  static constexpr int kTemplate = 303;
  static constexpr int kCaption = 10201;
  // The controls of template 303.
  static constexpr int kSessionsEdit = 220;
  static constexpr int kSessionsSpin = 221;
  static constexpr int kMaxSizeEdit = 222;
  static constexpr int kMaxSizeSpin = 223;
  static constexpr int kLevelLabel = 3046;
  static constexpr int kLevelList = 3047;
  static constexpr int kShowMasterPasswordCheck = 3021;
  static constexpr int kDeleteButton = 78;
  static constexpr int kFoldersButton = 227;
  static constexpr int kStoreButton = 191;
  // The Compatibility bits that hide the owner-password choice.
  static constexpr DWORD kHideMasterPassword = 0x80 | 0x100;

  // The PDF level choices: automatic, then PDF 1.2, 1.3 and 1.4.
  static constexpr DWORD kLevelAutomatic = 0;
  static constexpr DWORD kLevelCount = 4;
  // The most sessions the page takes, and the most megabytes: the size is
  // stored in bytes in a DWORD.
  static constexpr DWORD kMaxSessions = 9999;
  static constexpr DWORD kMaxMegabytes = 0xFFFFFFFFu / 1000000;

  CSettingsTab() : CSheetPage(kTemplate, kCaption) {}

  void SetSheet(CPdfPropSheet* sheet) { sheet_ = sheet; }
  // Reads the values; ImageCacheSize becomes the writer's process-wide
  // image-cache size.
  void LoadSettings();
  // Takes the controls' values when the page has a window and writes
  // AutoSaveSessions, AutoSaveMaxSize (in bytes), PdfLevel and
  // ShowMasterPassword into the user's product key, made when missing. 1,
  // or 0 when a write failed.
  [[nodiscard]] int SaveSettings();

  // The chosen level as major << 8 | minor: 0x0102 to 0x0104, 0 for
  // automatic (and for any index out of range).
  WORD GetPdfLevel() const;
  // Switches to the automatic level.
  void UseAutomaticPdfLevel();

  // The delete button enabled exactly when the auto-save folder holds PDFs,
  // with their total size in its caption; nothing without a folder.
  void UpdateDeleteButton();

  DWORD AutoSaveSessions = 10;
  // Megabytes of 1,000,000 bytes.
  DWORD AutoSaveMaxSize = 10;
  // The index of the level choice.
  DWORD PdfLevel = kLevelAutomatic;
  DWORD ShowMasterPassword = 0;

 protected:
  BOOL OnInitDialog() override;
  void OnSetActive() override { UpdateDeleteButton(); }
  BOOL OnApply() override;
  BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void TakeControls();
  bool KeepSecurityWithLevel();
  void PutControls();
  void EmptyAutoSaveFolder();
  void ChangeFolders();
  void StoreAllSettings();
  void OnLevelChanged();

  CPdfPropSheet* sheet_ = nullptr;
  CTabChangeNotifier notifier_;
};
