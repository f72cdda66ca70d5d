/*
 * Supplies tool tips for a dialog's controls from tables that pair control ids with string ids.
 * Attach copies the table and creates the tip window; a hit test then names the control but leaves
 * its text to be asked for. The request arrives at OnNeedTextA or OnNeedTextW, which get the
 * string from GetTipText and answer with a pointer into a member buffer, so the text outlives the
 * call.
 */
#include "support/ui/dialogs/CDialogToolTips.h"

#include <cstring>

#include "platform/base/codepage.h"
#include "platform/base/memory.h"
#include "platform/user/metrics.h"
#include "platform/user/resources.h"
#include "support/base/ProductInfo.h"
#include "support/base/text/BoundedText.h"
#include "support/ui/dialogs/DialogToolHit.h"

namespace {

// The longest tip read from the resource library, terminator included.
constexpr int kTipTextSize = 1024;

}  // namespace

CDialogToolTips::~CDialogToolTips() { Detach(); }

bool CDialogToolTips::AddTable(const DialogTipEntry* table) {
  DWORD count = 0;
  while (table && table[count].controlId != 0) ++count;
  // Leaves out the old ending entry, so that the new entries follow the old ones directly and one
  // end closes them all. With two tips in a 24-byte block, 16 bytes are kept; adding three asks
  // for 16 + 4 * 8 = 48.
  const DWORD held = table_ ? tableBlock_.GetSize() - sizeof(DialogTipEntry) : 0;
  // The tables go into a new block, so that the one in use stays whole
  // until the new one is complete.
  CGlobalBuffer block;
  const DialogTipEntry end{0, 0};
  if (!block.Alloc(held + (count + 1) * sizeof(DialogTipEntry), GMEM_MOVEABLE, 0) || !block.Append(table_, held) ||
      !block.Append(table, count * sizeof(DialogTipEntry)) || !block.Append(&end, sizeof end)) {
    return false;
  }
  tableBlock_.Free();
  if (!tableBlock_.Attach(block.Detach())) {
    // The old block is already freed, so table_ must not go on pointing into it.
    table_ = nullptr;
    return false;
  }
  table_ = reinterpret_cast<const DialogTipEntry*>(tableBlock_.GetData());
  return true;
}

bool CDialogToolTips::Attach(HWND dialog, const DialogTipEntry* table) {
  // Must come before AddTable, which would otherwise append to the other dialog's entries.
  if (dialog_ && dialog_ != dialog) Detach();
  if (!AddTable(table)) return false;
  dialog_ = dialog;
  if (!tipWindow_) {
    tipWindow_ = CreateWindowEx(0, TEXT(TOOLTIPS_CLASSA), TEXT(""), WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, dialog,
                                nullptr, nullptr, nullptr);
  }
  return tipWindow_ != nullptr;
}

void CDialogToolTips::Detach() {
  if (tipWindow_) DestroyWindow(tipWindow_);
  tipWindow_ = nullptr;
  dialog_ = nullptr;
  table_ = nullptr;
  tableBlock_.Free();
}

INT_PTR CDialogToolTips::OnToolHitTest(POINT point, TOOLINFO* info) const {
  if (!table_ || !info) return -1;
  const INT_PTR id = FillToolInfoAtPoint(dialog_, point.x, point.y, info);
  // The tip window then asks for the text by notification, so a string is loaded only when its tip
  // is about to show.
  if (id != -1) info->lpszText = LPSTR_TEXTCALLBACK;
  return id;
}

std::basic_string<TCHAR> CDialogToolTips::GetTipText(UINT flags, UINT_PTR toolId, HWND tipWindow) const {
  // Only with TTF_IDISHWND is the tool id a window handle that GetDlgCtrlID can take.
  if (!(flags & TTF_IDISHWND) || !table_) return {};
  const int control = GetDlgCtrlID(reinterpret_cast<HWND>(toolId));
  const DialogTipEntry* entry = table_;
  while (entry->controlId != 0 && entry->controlId != control) ++entry;
  // The search stops at the first entry for the control. If its string id is 0 the control gets no
  // tip, even when a later table names one.
  if (entry->controlId == 0 || entry->stringId == 0) return {};
  TCHAR text[kTipTextSize];
  const int length = LoadString(ProductInfo.ResourceInstance, static_cast<UINT>(entry->stringId), text, kTipTextSize);
  if (length <= 0) return {};
  // A tip control breaks lines only once a maximum width is set.
  SendMessage(tipWindow, TTM_SETMAXTIPWIDTH, 0, GetSystemMetrics(SM_CXSCREEN));
  return std::basic_string<TCHAR>(text, static_cast<size_t>(length));
}

bool CDialogToolTips::OnNeedTextA(TOOLTIPTEXTA* notify, LRESULT* result) {
  *result = 0;
  tipText_ = GetTipText(notify->uFlags, notify->hdr.idFrom, notify->hdr.hwndFrom);
  if (tipText_.empty()) return true;
  // With an instance set, lpszText would be taken as a string resource id of that module.
  notify->hinst = nullptr;
#ifdef UNICODE
  ansiTip_ = platform::AnsiFromUtf16(tipText_);
  notify->lpszText = ansiTip_.data();
#else
  notify->lpszText = tipText_.data();
#endif
  return true;
}

bool CDialogToolTips::OnNeedTextW(TOOLTIPTEXTW* notify, LRESULT* result) {
  *result = 0;
  tipText_ = GetTipText(notify->uFlags, notify->hdr.idFrom, notify->hdr.hwndFrom);
  if (tipText_.empty()) return true;
#ifdef UNICODE
  const std::u16string wide = tipText_;
#else
  const std::u16string wide = platform::Utf16FromAnsi(tipText_);
#endif
  const DWORD bytes = static_cast<DWORD>((wide.size() + 1) * sizeof(WCHAR));
  // The first tip allocates the block and later ones reuse it, growing it where needed. A tip of 5
  // characters needs 12 bytes with its terminator.
  if (wideTip_.GetHandle() ? wideTip_.EnsureSize(bytes) == 0 : wideTip_.Alloc(bytes, GMEM_MOVEABLE, 0) == 0)
    return true;
  // Fetched only after the sizing, since a moveable block may change its address when it grows.
  auto* text = reinterpret_cast<LPWSTR>(wideTip_.GetData());
  if (!text) return true;
#ifdef UNICODE
  std::memcpy(text, wide.c_str(), bytes);
#else
  ConvertAnsiToWide(text, static_cast<int>(wide.size() + 1), tipText_.c_str(), CP_ACP);
#endif
  notify->hinst = nullptr;
  notify->lpszText = text;
  return true;
}
