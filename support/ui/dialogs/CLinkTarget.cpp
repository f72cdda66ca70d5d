/*
 * Keeps the text of a link target and hands it to the shell, with the busy cursor object alive
 * until ShellExecute returns.
 */
#include "support/ui/dialogs/CLinkTarget.h"

#include "platform/shell/shell_execute.h"
#include "platform/user/show_commands.h"
#include "support/system/CBusyCursor.h"

const CString& CLinkTarget::SetText(LPCTSTR text) {
  text_ = text;
  return text_;
}

HINSTANCE CLinkTarget::Open() const {
  if (text_.IsEmpty()) return nullptr;
  CBusyCursor busy;
  return ShellExecute(nullptr, TEXT("open"), text_.GetString(), nullptr, nullptr, SW_SHOWNORMAL);
}
