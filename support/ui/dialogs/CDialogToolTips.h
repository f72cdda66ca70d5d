// CDialogToolTips: a resource string as the tool tip of each control of a
// dialog.
//
// The dialog embeds the object, attaches its table(s) and forwards its
// tool hit test and its TTN_NEEDTEXTA / TTN_NEEDTEXTW notifications to it.
// A table is an array of DialogTipEntry ended by an entry whose control id
// is 0; the object keeps a private copy, so the caller's table may go.
// Tables attached to the same dialog add up (the first entry for a control
// wins); attaching to another dialog drops the ones before. Strings come
// from the resource library; a string id of 0 gives no tip. Tips may hold
// line breaks: the tip window is then as wide as the screen allows and
// shows them as lines. One thread: the dialog's.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/types.h"
#include "platform/user/tooltips.h"
#include "support/system/CGlobalBuffer.h"

struct DialogTipEntry {
  int32_t controlId;
  int32_t stringId;
};
static_assert(sizeof(DialogTipEntry) == 8);

class CDialogToolTips {
 public:
  CDialogToolTips() = default;
  CDialogToolTips(const CDialogToolTips&) = delete;
  CDialogToolTips& operator=(const CDialogToolTips&) = delete;
  virtual ~CDialogToolTips();

  // Adds `table` to the dialog's tips and enables the dialog's tool tips
  // (the tip window, owned by the dialog). True when they are enabled;
  // false, with the tips as they were, when the table copy cannot be made.
  [[nodiscard]] bool Attach(HWND dialog, const DialogTipEntry* table);
  // Disables the dialog's tool tips and forgets the dialog and the tables.
  void Detach();

  // The dialog's tool hit test: the id of the enabled control under
  // `point` (client coordinates) with `info` filled and its text asked for
  // later (LPSTR_TEXTCALLBACK); -1 without tables, without `info`, or with
  // no control there.
  INT_PTR OnToolHitTest(POINT point, TOOLINFO* info) const;
  // The tip of the tool: empty unless `flags` hold TTF_IDISHWND and the
  // control's entry names a string. A tip makes the tip window
  // (`tipWindow`) as wide as the screen.
  std::basic_string<TCHAR> GetTipText(UINT flags, UINT_PTR toolId, HWND tipWindow) const;
  // TTN_NEEDTEXTA / TTN_NEEDTEXTW: *result 0; with a tip, the
  // notification's instance becomes 0 and its text points at the tip, held
  // by the object until the next notification. When the UTF-16 copy cannot
  // be made the notification's text stays as it came. Handled: true.
  [[nodiscard]] bool OnNeedTextA(TOOLTIPTEXTA* notify, LRESULT* result);
  [[nodiscard]] bool OnNeedTextW(TOOLTIPTEXTW* notify, LRESULT* result);

  HWND GetDialog() const { return dialog_; }
  // The tip window while tool tips are enabled, else null.
  HWND GetTipWindow() const { return tipWindow_; }

 private:
  [[nodiscard]] bool AddTable(const DialogTipEntry* table);

  HWND dialog_ = nullptr;
  const DialogTipEntry* table_ = nullptr;  // inside tableBlock_
  std::basic_string<TCHAR> tipText_;
  std::string ansiTip_;    // the tip for TTN_NEEDTEXTA in the UTF-16 build
  CGlobalBuffer wideTip_;  // the tip for TTN_NEEDTEXTW
  CGlobalBuffer tableBlock_;
  HWND tipWindow_ = nullptr;
};
