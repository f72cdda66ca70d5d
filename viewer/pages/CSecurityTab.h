// CSecurityTab: the page where the user decides whether the PDF is
// encrypted, with a 40-bit or a 128-bit key, which permissions a reader
// gets, and with which passwords: the one that opening the document needs,
// and the owner's, which lifts the restrictions. The owner's fields are
// offered only with the Settings page's ShowMasterPassword; otherwise every
// PDF gets a fresh random owner password.
//
// The passwords are kept in the user's product key sealed with the
// platform's per-user data protection, never in plain text; a plain-text
// value an earlier installation left is read once and sealed at the next
// save.
//
// User-interface thread only.
#pragma once

#include "platform/base/types.h"
#include "platform/mfc/cstring.h"
#include "viewer/pages/CSheetPage.h"
#include "viewer/pages/CTabChangeNotifier.h"

class CPdfPropSheet;

class CSecurityTab : public CSheetPage {
 public:
  static constexpr int kTemplate = 323;
  static constexpr int kCaption = 10429;
  static constexpr int kRadio40 = 3005;
  static constexpr int kRadio128 = 3006;
  static constexpr int kUserPasswordEdit = 3007;
  static constexpr int kOwnerPasswordEdit = 3008;
  static constexpr int kUserPassword2Edit = 3009;
  static constexpr int kOwnerPassword2Edit = 3010;
  static constexpr int kDenyPrintBox = 3012;
  static constexpr int kDenyChangeBox = 3013;
  static constexpr int kDenyCopyBox = 3014;
  static constexpr int kDenyAnnotateBox = 3015;
  static constexpr int kSecureBox = 3016;
  static constexpr int kUserPasswordLabel = 3017;
  static constexpr int kUseUserPasswordBox = 3018;
  static constexpr int kFrame = 3019;
  static constexpr int kOwnerGroup = 3020;
  static constexpr int kUserPassword2Label = 3026;
  // A password is at most this many characters long.
  static constexpr int kPasswordLimit = 32;
  // How long typing must pause before the conversion starts again.
  static constexpr int kTypingDelay = 2000;

  CSecurityTab() : CSheetPage(kTemplate, kCaption) {}

  // The sheet the page belongs to; null for a page on its own.
  void SetSheet(CPdfPropSheet* sheet) { sheet_ = sheet; }

  void LoadSettings();
  // Writes the values into the user's product key, made when missing,
  // after taking the controls' values. Secure only outside the print-job
  // viewer or with `force`; the passwords sealed. 1, or 0 when a write
  // failed.
  [[nodiscard]] int SaveSettings(int force);
  // Whether the entries are consistent: both password pairs match (the
  // owner's only where it is offered). When not, the user is told and the
  // focus goes to the confirmation to retype. Always valid while the PDF
  // is not encrypted, and during the sheet's quiet finish.
  BOOL Validate();
  // 0 when the PDF is not encrypted, else 40 or 128.
  WORD GetKeyLength() const;
  // The owner password a conversion uses: empty without encryption; the
  // user's where it is offered (or kept by Compatibility bit 0x80); else a
  // fresh one of 32 random printable characters.
  CStringA GetOwnerPassword() const;
  // Takes the controls' values into the fields while the window exists.
  void TakeDialogData();
  // Shows and enables the controls that the choices make useful.
  void UpdateStates();

  DWORD Secure = 0;
  DWORD EncryptionIndex = 1;  // 0: 40-bit, 1: 128-bit
  DWORD UseUserPassword = 0;
  CStringA UserPassword;
  CStringA UserPassword2;
  CStringA OwnerPassword;
  CStringA OwnerPassword2;
  DWORD Permissions = 0xFFFFFFFC;

  // Shows the fields in the controls, when the page has a window (after
  // another page changed them).
  void RefreshControls();

 protected:
  BOOL OnInitDialog() override;
  void OnSetActive() override;
  BOOL OnKillActive() override;
  BOOL OnApply() override;
  BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // Fills the controls from the fields.
  void PutDialogData();
  bool ShowMaster() const;
  WORD PdfLevel() const;
  void FocusAndSelect(int id);
  void OnClicked(int id);

  CPdfPropSheet* sheet_ = nullptr;
  CTabChangeNotifier notifier_;
};

// A value from `low` to `high` out of a 15-bit random `draw` (0 to
// 0x7FFF), by the product's own mapping: high takes the draws past the last
// whole step as well.
WORD RandomInRange(WORD low, WORD high, WORD draw);
