/*
 * Turns a changed setting into messages to the sheet's window: the cancel goes first, then the
 * start follows at once, from the page's timer, or not at all. Until Init has given it a sheet and
 * a page, NotifyChanged does nothing.
 */
#include "viewer/pages/CTabChangeNotifier.h"

#include "platform/user/message_queue.h"
#include "platform/user/window.h"
#include "support/protocol/HandlerPlugin.h"
#include "viewer/CPdfPropSheet.h"

void CTabChangeNotifier::Init(CPdfPropSheet* sheet, HWND page) {
  sheet_ = sheet;
  page_ = page;
}

void CTabChangeNotifier::NotifyChanged(int delay) {
  if (!sheet_ || !sheet_->GetSafeHwnd() || !page_ || !IsWindow(page_) || sheet_->GetMode() != HANDLER_MODE_VIEWER)
    return;
  pending_ = false;
  KillTimer(page_, kTimer);
  const SheetMessages& messages = GetSheetMessages();
  SendMessageA(sheet_->GetSafeHwnd(), messages.cancelConversion, 0, 0);
  if (delay == kStartNow) {
    SendMessageA(sheet_->GetSafeHwnd(), messages.startConversion, 0, 0);
  } else if (delay != kNoStart) {
    pending_ = true;
    (void)SetTimer(page_, kTimer, static_cast<UINT>(delay), nullptr);
  }
}

void CTabChangeNotifier::OnTimer() {
  // A timer set by SetTimer repeats, so it is killed here to fire once; pending_ rejects a
  // WM_TIMER already queued when NotifyChanged dropped the delay.
  if (page_) KillTimer(page_, kTimer);
  if (!pending_) return;
  pending_ = false;
  if (sheet_ && sheet_->GetSafeHwnd()) SendMessageA(sheet_->GetSafeHwnd(), GetSheetMessages().startConversion, 0, 0);
}
