/*
 * Moves four texts between the user's key, the public fields and the edit controls, with the
 * fields always in the middle. The fields must be loaded before the window is made, because
 * OnInitDialog copies them into the edits. Typing starts a delay in notifier_, and leaving the
 * page cuts that delay short.
 */
#include "viewer/pages/CDocInfoTab.h"

#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "support/protocol/HandlerPlugin.h"
#include "support/system/settings/CUserSettingsKey.h"
#include "viewer/CPdfPropSheet.h"

namespace {

constexpr char kTitle[] = "Title";
constexpr char kSubject[] = "Subject";
constexpr char kAuthor[] = "Author";
constexpr char kKeywords[] = "Keywords";

}  // namespace

void CDocInfoTab::LoadSettings() {
  CUserSettingsKey user(0);
  Title = user.GetStringDefault(kTitle, "");
  Subject = user.GetStringDefault(kSubject, "");
  Author = user.GetStringDefault(kAuthor, "");
  Keywords = user.GetStringDefault(kKeywords, "");
}

int CDocInfoTab::SaveSettings(int force) {
  const bool inViewer =
      sheet_ != nullptr && sheet_->GetSafeHwnd() != nullptr && sheet_->GetMode() == HANDLER_MODE_VIEWER;
  // Returns before the edits are read, so an unforced save in the viewer changes neither the
  // fields nor the registry.
  if (inViewer && !force) return 1;
  CUserSettingsKey user(1);
  if (user.GetHandle() == nullptr) return 0;
  // Without a window this changes nothing, and the fields are saved as they stand.
  TakeDialogData();
  int written = user.SetString(kAuthor, Author);
  // The &= still attempts each later write after a failure, while a single 0 keeps the result at
  // 0.
  written &= user.SetString(kKeywords, Keywords);
  written &= user.SetString(kSubject, Subject);
  written &= user.SetString(kTitle, Title);
  return written;
}

void CDocInfoTab::TakeDialogData() {
  if (GetSafeHwnd() == nullptr) return;
  Title = ItemText(kTitleEdit);
  Subject = ItemText(kSubjectEdit);
  Author = ItemText(kAuthorEdit);
  Keywords = ItemText(kKeywordsEdit);
}

BOOL CDocInfoTab::OnInitDialog() {
  const HWND page = GetSafeHwnd();
  SetDlgItemTextA(page, kTitleEdit, Title);
  SetDlgItemTextA(page, kSubjectEdit, Subject);
  SetDlgItemTextA(page, kAuthorEdit, Author);
  SetDlgItemTextA(page, kKeywordsEdit, Keywords);
  // Attached after the edits are filled, since setting their text can itself send EN_CHANGE.
  notifier_.Init(sheet_, page);
  return TRUE;
}

BOOL CDocInfoTab::OnKillActive() {
  TakeDialogData();
  // Runs the timer's step at once instead of waiting out kTypingDelay.
  notifier_.OnTimer();
  return TRUE;
}

BOOL CDocInfoTab::OnApply() {
  (void)SaveSettings(0);
  return TRUE;
}

BOOL CDocInfoTab::OnMessage(UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_TIMER && wParam == CTabChangeNotifier::kTimer) {
    notifier_.OnTimer();
    return TRUE;
  }
  // The range test relies on the four edits having consecutive ids, 295 to 298.
  if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE && LOWORD(wParam) >= kTitleEdit &&
      LOWORD(wParam) <= kKeywordsEdit) {
    notifier_.NotifyChanged(kTypingDelay);
    return TRUE;
  }
  return FALSE;
}
