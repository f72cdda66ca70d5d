/*
 * Holds one property page's encryption choices as fields and moves them between the registry, the
 * fields and the dialog's controls. LoadSettings fills the fields, PutDialogData copies them to
 * the controls and TakeDialogData brings them back, so while the window exists the controls
 * overwrite the fields whenever TakeDialogData runs. UpdateStates lays the page out from those
 * values, and clicks and typing are passed on to the notifier. The PDF level and the offer of an
 * owner password come from the sheet's Settings page, which must therefore be loaded before
 * LoadSettings runs here.
 */
#include "viewer/pages/CSecurityTab.h"

#include <string>

#include "platform/base/memory.h"
#include "platform/registry/registry.h"
#include "platform/services/data_protection.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/painting.h"
#include "platform/user/window.h"
#include "resources/vqxr132_ids.h"
#include "support/base/ProductInfo.h"
#include "support/protocol/HandlerPlugin.h"
#include "support/system/ErrorReporter.h"
#include "support/system/settings/CUserSettingsKey.h"
#include "support/ui/WindowPlacement.h"
#include "viewer/CPdfPropSheet.h"

namespace {

constexpr char kSecure[] = "Secure";
constexpr char kEncryption[] = "Encryption";
constexpr char kUseUserPassword[] = "UseUserPassword";
constexpr char kUserPassword[] = "UserPassword";
constexpr char kUserPassword2[] = "UserPassword2";
constexpr char kOwnerPassword[] = "OwnerPassword";
constexpr char kOwnerPassword2[] = "OwnerPassword2";
constexpr char kPermissions[] = "Permissions";
// Compatibility bit: a stored owner password is used also where the owner's
// fields are not offered.
constexpr DWORD kKeepOwnerPassword = 0x80;
// Major version in the high byte and minor in the low one, as CSettingsTab::GetPdfLevel returns
// it, so levels compare as plain numbers.
constexpr WORD kPdf14 = 0x0104;

// The deny boxes and the permission bits they clear when checked.
struct DenyBox {
  int id;
  DWORD bit;
};
// A set bit grants, as in the permission flags of PDF's standard security handler, so a checked
// box means a cleared bit. From the default 0xFFFFFFFC, denying print and copy clears 0x4 and 0x10
// and leaves 0xFFFFFFE8.
constexpr DenyBox kDenyBoxes[] = {
    {CSecurityTab::kDenyPrintBox, 0x4},
    {CSecurityTab::kDenyChangeBox, 0x8},
    {CSecurityTab::kDenyCopyBox, 0x10},
    {CSecurityTab::kDenyAnnotateBox, 0x20},
};

// A password as the registry keeps it: sealed for this user. A plain-text
// value of an earlier installation is taken as it is (and sealed at the
// next save); what cannot be unsealed, or is absent, is empty.
CStringA ReadPassword(CUserSettingsKey& user, const char* name) {
  const BYTE* data = nullptr;
  DWORD type = 0;
  DWORD size = 0;
  if (!user.QueryValue(name, &data, &type, &size)) return CStringA();
  if (type == REG_SZ) return CStringA(user.GetString(name));
  if (type != REG_BINARY) return CStringA();
  DATA_BLOB sealed = {size, const_cast<BYTE*>(data)};
  DATA_BLOB plain = {};
  // With UI forbidden the call fails instead of prompting, so loading the settings cannot stop at
  // a system dialog.
  if (!CryptUnprotectData(&sealed, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &plain))
    return CStringA();
  // Up to an embedded NUL, as the text it was.
  const std::string text(reinterpret_cast<const char*>(plain.pbData), plain.cbData);
  // Freed memory keeps its contents, so the unsealed bytes are overwritten first.
  // CryptUnprotectData leaves the buffer to its caller, who must release it with LocalFree.
  SecureZeroMemory(plain.pbData, plain.cbData);
  LocalFree(plain.pbData);
  return CStringA(text.c_str());
}

// Seals the characters without their terminating NUL, which is why ReadPassword builds its text
// from the stored length. When sealing fails it returns 0 before touching the registry, so the
// earlier value stays.
int WritePassword(CUserSettingsKey& user, const char* name, const CStringA& password) {
  DATA_BLOB plain = {static_cast<DWORD>(password.GetLength()),
                     reinterpret_cast<BYTE*>(const_cast<char*>(static_cast<const char*>(password)))};
  DATA_BLOB sealed = {};
  if (!CryptProtectData(&plain, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &sealed)) return 0;
  const int written = user.SetBinary(name, sealed.pbData, sealed.cbData);
  LocalFree(sealed.pbData);
  return written;
}

}  // namespace

// Divides the 15-bit draws into equal steps, one per value. For 32 to 126 there are 95 values and
// a step of 32767 / 95 = 344: draw 1000 gives 32 + 2 = 34, while draws from 32680 on would give
// 127 and are held at 126. The range must not be reversed or wider than 0x7FFF values, because the
// step would then be 0 or negative.
WORD RandomInRange(WORD low, WORD high, WORD draw) {
  const int step = 0x7FFF / (high - low + 1);
  const auto value = static_cast<WORD>(low + (draw & 0x7FFF) / step);
  if (value < low) return low;
  return value < high ? value : high;
}

void CSecurityTab::LoadSettings() {
  const WORD level = PdfLevel();
  CUserSettingsKey user(0);
  Secure = user.GetDword(kSecure, 0);
  // 128 bits survive loading only under the automatic level or PDF 1.4 and above. With a stored
  // 128 and level 0x0103 the index becomes 0, and the next SaveSettings writes 40.
  EncryptionIndex = user.GetDword(kEncryption, 128) == 128 && (level == 0 || level >= kPdf14) ? 1 : 0;
  UseUserPassword = user.GetDword(kUseUserPassword, 0);
  UserPassword = ReadPassword(user, kUserPassword);
  UserPassword2 = ReadPassword(user, kUserPassword2);
  OwnerPassword = ReadPassword(user, kOwnerPassword);
  OwnerPassword2 = ReadPassword(user, kOwnerPassword2);
  Permissions = user.GetDword(kPermissions, 0xFFFFFFFC);
}

int CSecurityTab::SaveSettings(int force) {
  CUserSettingsKey user(1);
  if (user.GetHandle() == nullptr) return 0;
  TakeDialogData();
  // A page without a sheet, or whose sheet has no window yet, does not count as being in the
  // viewer, so Secure is written there even without force.
  const bool inViewer =
      sheet_ != nullptr && sheet_->GetSafeHwnd() != nullptr && sheet_->GetMode() == HANDLER_MODE_VIEWER;
  // Combined with &= rather than &&, so one failed write does not keep the later values from being
  // written.
  int written = 1;
  if (!inViewer || force) written &= user.SetDword(kSecure, Secure);
  written &= user.SetDword(kEncryption, EncryptionIndex == 1 ? 128 : 40);
  written &= user.SetDword(kUseUserPassword, UseUserPassword);
  written &= WritePassword(user, kUserPassword, UserPassword);
  written &= WritePassword(user, kUserPassword2, UserPassword2);
  written &= user.SetDword(kPermissions, Permissions);
  written &= WritePassword(user, kOwnerPassword, OwnerPassword);
  written &= WritePassword(user, kOwnerPassword2, OwnerPassword2);
  return written;
}

// Tests Secure before reading the controls; the field is current because a click on its box runs
// UpdateStates, which takes the controls. The user's pair is compared first, so with both pairs
// wrong only that one is reported.
BOOL CSecurityTab::Validate() {
  if (!Secure || (sheet_ != nullptr && sheet_->IsQuietFinish())) return TRUE;
  TakeDialogData();
  const bool showMaster = ShowMaster();
  if (UserPassword != UserPassword2) {
    (void)ShowMessageById(showMaster ? kStrOpenPasswordsDiffer : kStrUserPasswordsDiffer);
    FocusAndSelect(kUserPassword2Edit);
    return FALSE;
  }
  if (showMaster && OwnerPassword != OwnerPassword2) {
    (void)ShowMessageById(kStrOwnerPasswordsDiffer);
    FocusAndSelect(kOwnerPassword2Edit);
    return FALSE;
  }
  return TRUE;
}

WORD CSecurityTab::GetKeyLength() const {
  if (!Secure) return 0;
  return EncryptionIndex == 1 ? 128 : 40;
}

// Each call that reaches the random branch gives a different password, so a caller that needs the
// same one twice must keep the result. The Compatibility bit counts only with a stored password
// that is not empty.
CStringA CSecurityTab::GetOwnerPassword() const {
  if (!Secure) return CStringA();
  if (ShowMaster() || ((ProductInfo.Compatibility & kKeepOwnerPassword) && !OwnerPassword.IsEmpty()))
    return OwnerPassword;
  // Nobody knows this one, so that nobody can lift the restrictions.
  WORD draws[32] = {};
  if (!RtlGenRandom(draws, sizeof draws)) return CStringA();
  char password[33] = {};
  // Every character lies between 32 and 126, so none is NUL and the text is always 32 long. The
  // array's 33rd byte stays zero and ends it.
  for (int i = 0; i < 32; ++i) password[i] = static_cast<char>(RandomInRange(32, 126, draws[i] & 0x7FFF));
  SecureZeroMemory(draws, sizeof draws);
  CStringA result(password);
  SecureZeroMemory(password, sizeof password);
  return result;
}

// Overwrites the fields with what the controls show. Code that changes a field while the window
// exists must call RefreshControls before this runs again, or the old value comes back.
void CSecurityTab::TakeDialogData() {
  const HWND page = GetSafeHwnd();
  if (page == nullptr) return;
  Secure = IsDlgButtonChecked(page, kSecureBox) == BST_CHECKED;
  EncryptionIndex = IsDlgButtonChecked(page, kRadio128) == BST_CHECKED ? 1 : 0;
  UseUserPassword = IsDlgButtonChecked(page, kUseUserPasswordBox) == BST_CHECKED;
  UserPassword = ItemText(kUserPasswordEdit);
  UserPassword2 = ItemText(kUserPassword2Edit);
  OwnerPassword = ItemText(kOwnerPasswordEdit);
  OwnerPassword2 = ItemText(kOwnerPassword2Edit);
  for (const DenyBox& box : kDenyBoxes) {
    // Only the four bits of the table change; the other bits of Permissions keep the value that
    // was loaded.
    if (IsDlgButtonChecked(page, box.id) == BST_CHECKED) {
      Permissions &= ~box.bit;
    } else {
      Permissions |= box.bit;
    }
  }
}

void CSecurityTab::RefreshControls() {
  if (GetSafeHwnd() != nullptr) PutDialogData();
}

void CSecurityTab::PutDialogData() {
  const HWND page = GetSafeHwnd();
  for (const DenyBox& box : kDenyBoxes)
    CheckDlgButton(page, box.id, (Permissions & box.bit) ? BST_UNCHECKED : BST_CHECKED);
  CheckDlgButton(page, kSecureBox, Secure ? BST_CHECKED : BST_UNCHECKED);
  CheckRadioButton(page, kRadio40, kRadio128, EncryptionIndex == 1 ? kRadio128 : kRadio40);
  CheckDlgButton(page, kUseUserPasswordBox, UseUserPassword ? BST_CHECKED : BST_UNCHECKED);
  // Setting an edit's text sends EN_CHANGE at once, so for the first edit of each pair OnMessage
  // calls the notifier while this fill is still under way.
  SetDlgItemTextA(page, kUserPasswordEdit, UserPassword);
  SetDlgItemTextA(page, kUserPassword2Edit, UserPassword2);
  SetDlgItemTextA(page, kOwnerPasswordEdit, OwnerPassword);
  SetDlgItemTextA(page, kOwnerPassword2Edit, OwnerPassword2);
}

// Takes the controls first, so the layout follows the click that led here. It then hides the whole
// frame when nothing is encrypted, or shows the useful controls and fits the frame's height to
// them.
void CSecurityTab::UpdateStates() {
  const HWND page = GetSafeHwnd();
  if (page == nullptr) return;
  TakeDialogData();
  const HWND frame = GetDlgItem(page, kFrame);
  const HWND ownerStart = GetDlgItem(page, kOwnerGroup);
  const HWND last = GetDlgItem(page, kOwnerPassword2Edit);
  auto show = [page](int id, bool shown, bool enabled) {
    const HWND control = GetDlgItem(page, id);
    ShowWindow(control, shown ? SW_SHOW : SW_HIDE);
    EnableWindow(control, enabled);
  };
  // Every control from `first` to the last owner-password edit, in tab order.
  auto showRun = [last](HWND first, bool shown) {
    // Siblings follow in the order the dialog template created them. The run therefore depends on
    // that order: a control placed between the frame and the last owner edit is hidden and shown
    // with the rest.
    for (HWND control = first; control != nullptr; control = GetWindow(control, GW_HWNDNEXT)) {
      ShowWindow(control, shown ? SW_SHOW : SW_HIDE);
      if (control == last) break;
    }
  };
  if (!Secure) {
    showRun(frame, false);
  } else {
    const WORD level = PdfLevel();
    show(kFrame, true, true);
    show(kRadio40, true, true);
    // The 128-bit choice stays visible but disabled below PDF 1.4, under the same condition that
    // LoadSettings applies.
    show(kRadio128, true, level == 0 || level >= kPdf14);
    show(kUserPasswordLabel, true, true);
    show(kUseUserPasswordBox, true, true);
    for (int id : {kUserPasswordEdit, kUserPassword2Label, kUserPassword2Edit})
      show(id, UseUserPassword != 0, UseUserPassword != 0);
    for (const DenyBox& box : kDenyBoxes) show(box.id, true, true);
    RECT frameRect = {};
    RECT edge = {};
    GetWindowRectInParent(page, frame, &frameRect);
    if (!ShowMaster()) {
      showRun(ownerStart, false);
      GetWindowRectInParent(page, GetDlgItem(page, kOwnerPasswordEdit), &edge);
      // Without the owner's fields the frame ends where the first owner edit would begin.
      frameRect.bottom = edge.top;
    } else {
      GetWindowRectInParent(page, last, &edge);
      // Leaves a quarter of an edit's height below the last one: an edit from 200 to 220 puts the
      // frame's bottom at 225.
      frameRect.bottom = edge.bottom + (edge.bottom - edge.top) / 4;
      showRun(ownerStart, true);
    }
    SetWindowPos(frame, nullptr, 0, 0, frameRect.right - frameRect.left, frameRect.bottom - frameRect.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  InvalidateRect(page, nullptr, TRUE);
}

BOOL CSecurityTab::OnInitDialog() {
  const HWND page = GetSafeHwnd();
  PutDialogData();
  notifier_.Init(sheet_, page);
  SendDlgItemMessageA(page, kUserPasswordEdit, EM_LIMITTEXT, kPasswordLimit, 0);
  SendDlgItemMessageA(page, kOwnerPasswordEdit, EM_LIMITTEXT, kPasswordLimit, 0);
  return TRUE;
}

void CSecurityTab::OnSetActive() { UpdateStates(); }

// Validate returns early when nothing is encrypted, without reading the controls, so they are
// taken here as well. The direct OnTimer call does what the timer message would, without waiting
// for it while the page is being left.
BOOL CSecurityTab::OnKillActive() {
  if (!Validate()) return FALSE;
  TakeDialogData();
  notifier_.OnTimer();
  return TRUE;
}

BOOL CSecurityTab::OnApply() {
  if (!Validate()) return FALSE;
  (void)SaveSettings(0);
  return TRUE;
}

BOOL CSecurityTab::OnMessage(UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_TIMER && wParam == CTabChangeNotifier::kTimer) {
    notifier_.OnTimer();
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wParam);
  // Only the first edit of each pair reports typing. A change in a confirmation edit alone reaches
  // the fields with the next TakeDialogData.
  if (HIWORD(wParam) == EN_CHANGE && (id == kUserPasswordEdit || id == kOwnerPasswordEdit)) {
    notifier_.NotifyChanged(kTypingDelay);
    return TRUE;
  }
  if (HIWORD(wParam) == BN_CLICKED) {
    OnClicked(id);
    return TRUE;
  }
  return FALSE;
}

void CSecurityTab::OnClicked(int id) {
  switch (id) {
    case kSecureBox:
      UpdateStates();
      break;
    case kUseUserPasswordBox:
      UpdateStates();
      notifier_.NotifyChanged(CTabChangeNotifier::kNoStart);
      if (UseUserPassword) {
        FocusAndSelect(kUserPasswordEdit);
      } else {
        // Switched off, the password is gone, so the pair stays valid.
        SetDlgItemTextA(GetSafeHwnd(), kUserPasswordEdit, "");
        SetDlgItemTextA(GetSafeHwnd(), kUserPassword2Edit, "");
      }
      break;
    case kRadio40:
    case kRadio128:
    case kDenyPrintBox:
    case kDenyChangeBox:
    case kDenyCopyBox:
    case kDenyAnnotateBox:
      break;
    default:
      return;
  }
  // Comes last on purpose: clearing the password edit above sends EN_CHANGE, which asks the
  // notifier for the typing delay, and this later request asks for an immediate start. Unknown
  // buttons have returned before it.
  notifier_.NotifyChanged(CTabChangeNotifier::kStartNow);
}

void CSecurityTab::FocusAndSelect(int id) {
  const HWND edit = GetSafeHwnd() != nullptr ? GetDlgItem(GetSafeHwnd(), id) : nullptr;
  if (edit == nullptr) return;
  SetFocus(edit);
  // Selects the whole text, so that typing replaces it.
  SendMessageA(edit, EM_SETSEL, 0, -1);
}

bool CSecurityTab::ShowMaster() const { return sheet_ != nullptr && sheet_->GetSettingsPage().ShowMasterPassword == 1; }

// A page without a sheet reports 0, the automatic level, under which 128 bits are allowed.
WORD CSecurityTab::PdfLevel() const { return sheet_ != nullptr ? sheet_->GetSettingsPage().GetPdfLevel() : 0; }
