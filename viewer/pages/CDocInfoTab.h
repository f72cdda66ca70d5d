// CDocInfoTab: the page where the user types the document information the
// PDF's information dictionary gets (title, subject, author, keywords),
// kept as defaults in the user's product key. In the print-job viewer an
// edit applies to the PDF being made; it becomes the default only when the
// settings are saved with force.
//
// User-interface thread only.
#pragma once

#include "platform/mfc/cstring.h"
#include "viewer/pages/CSheetPage.h"
#include "viewer/pages/CTabChangeNotifier.h"

class CPdfPropSheet;

class CDocInfoTab : public CSheetPage {
 public:
  static constexpr int kTemplate = 304;
  static constexpr int kCaption = 10321;
  static constexpr int kTitleEdit = 295;
  static constexpr int kSubjectEdit = 296;
  static constexpr int kAuthorEdit = 297;
  static constexpr int kKeywordsEdit = 298;
  // How long typing must pause before the conversion starts again.
  static constexpr int kTypingDelay = 2000;

  CDocInfoTab() : CSheetPage(kTemplate, kCaption) {}

  // The sheet the page belongs to; null for a page on its own.
  void SetSheet(CPdfPropSheet* sheet) { sheet_ = sheet; }

  // Reads the four values; an absent one, or one of another type, is empty.
  void LoadSettings();
  // Writes the four values (Author, Keywords, Subject, Title) into the
  // user's product key, made when missing, after taking the edits' texts.
  // In the print-job viewer (the sheet's window is open in mode 0) nothing
  // is written unless `force` is set. 1, or 0 when a write failed.
  [[nodiscard]] int SaveSettings(int force);
  // Takes the edits' texts into the fields while the window exists.
  void TakeDialogData();

  CStringA Title;
  CStringA Subject;
  CStringA Author;
  CStringA Keywords;

 protected:
  BOOL OnInitDialog() override;
  BOOL OnKillActive() override;
  BOOL OnApply() override;
  BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  CPdfPropSheet* sheet_ = nullptr;
  CTabChangeNotifier notifier_;
};
