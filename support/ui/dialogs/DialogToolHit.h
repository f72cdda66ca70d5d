// Which control of a dialog lies under a point, for tool tips.
#pragma once

#include "platform/base/types.h"
#include "platform/user/tooltips.h"

// The platform class library's mark in TOOLINFO flags for a tool that is
// not a button.
constexpr UINT kToolNotButton = 0x80000000u;

// The control of `window` under (x, y) (client coordinates). Controls that
// take input win over labels (DLGC_STATIC) lying under or around them:
// first the visible, non-static controls in window order, then the visible
// statics; controls with id 0xFFFF are skipped, and disabled ones unless
// `includeDisabled`. Last the window itself when it is a child and the
// point lies in it; else null.
HWND FindDlgItemAtPoint(HWND window, int x, int y, BOOL includeDisabled);

// The id of the enabled control under (x, y), with `info` naming it
// (window, the control's handle as id, TTF_IDISHWND, and kToolNotButton
// when it is no button); -1 when there is none or its id is 0.
INT_PTR FillToolInfoAtPoint(HWND window, int x, int y, TOOLINFO* info);
