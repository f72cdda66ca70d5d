// The standard controls: "static", "button", "edit", "listbox",
// "msctls_progress32", "msctls_statusbar32", "combobox", "SysTabControl32"
// and "tooltips_class32",
// with their styles,
// messages and notifications.
//
// Each is a system class that exists under every module, with a real state
// (text, icon, check state, range, position) that its messages read and
// change; each paints itself through the GDI stand-in. Tests click buttons
// with BM_CLICK and read the state back with the same messages a program
// uses.
#pragma once

#include "platform/base/types.h"
#include "platform/user/message_queue.h"
#include "platform/user/window.h"

#define WC_STATICA "static"
#define WC_BUTTONA "button"
#define PROGRESS_CLASSA "msctls_progress32"
#define STATUSCLASSNAMEA "msctls_statusbar32"

// Status bars: a row of parts at the bottom of the parent (placed there when
// made; the parent moves it when it is resized). SB_SETPARTS takes the
// parts' right edges (-1: to the bar's end); a part's text keeps its
// drawing style (SBT_ bits of wParam's high byte of the low word).
#define CCS_BOTTOM 0x00000003L
#define SBARS_SIZEGRIP 0x0100
#define SB_SETTEXTA (WM_USER + 1)
#define SB_GETTEXTA (WM_USER + 2)
#define SB_GETTEXTLENGTHA (WM_USER + 3)
#define SB_SETPARTS (WM_USER + 4)
#define SB_GETPARTS (WM_USER + 6)
#define SB_SETTEXTW (WM_USER + 11)
#define SB_GETTEXTLENGTHW (WM_USER + 12)
#define SB_GETTEXTW (WM_USER + 13)
#define SB_SETICON (WM_USER + 15)
#define SB_GETICON (WM_USER + 20)
#define SBT_NOBORDERS 0x0100
#define SBT_POPOUT 0x0200

// Static controls.
#define SS_LEFT 0x00000000L
#define SS_CENTER 0x00000001L
#define SS_RIGHT 0x00000002L
#define SS_ICON 0x00000003L
#define SS_OWNERDRAW 0x0000000DL
#define SS_TYPEMASK 0x0000001FL
#define SS_NOTIFY 0x00000100L
#define STM_SETICON 0x0170
#define STM_GETICON 0x0171
#define STN_CLICKED 0

// Buttons.
#define BS_PUSHBUTTON 0x00000000L
#define BS_DEFPUSHBUTTON 0x00000001L
#define BS_CHECKBOX 0x00000002L
#define BS_AUTOCHECKBOX 0x00000003L
#define BS_RADIOBUTTON 0x00000004L
#define BS_GROUPBOX 0x00000007L
#define BS_AUTORADIOBUTTON 0x00000009L
#define BS_TYPEMASK 0x0000000FL
// BM_SETCHECK checks and unchecks check boxes and radio buttons and has no
// effect on other buttons; BM_GETCHECK gives BST_UNCHECKED for them. A
// click on an automatic radio button also unchecks the other automatic
// radio buttons of its group (WS_GROUP starts a group).
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_GETSTATE 0x00F2
#define BM_SETSTATE 0x00F3
#define BM_SETSTYLE 0x00F4
#define BM_CLICK 0x00F5
#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
#define BST_PUSHED 0x0004
#define BST_FOCUS 0x0008
#define BN_CLICKED 0

// Combo boxes: a list of items, each a text and a value (CB_SETITEMDATA),
// with one selected (CB_ERR for none). With CBS_SORT, CB_ADDSTRING places
// a text in order without case; CB_INSERTSTRING puts it where it is asked
// (-1: at the end) in any box. The list is not shown and cannot be typed
// in; the selection changes only through CB_SETCURSEL. CB_FINDSTRING finds
// the first item after the one of wParam (-1: from the first, going round
// to the start) whose text begins with lParam's, without case;
// CB_FINDSTRINGEXACT one whose whole text is lParam's. CB_ERR when none.
#define CBS_SIMPLE 0x0001L
#define CBS_DROPDOWN 0x0002L
#define CBS_DROPDOWNLIST 0x0003L
#define CBS_SORT 0x0100L
#define CBS_HASSTRINGS 0x0200L
#define CB_ADDSTRING 0x0143
#define CB_DELETESTRING 0x0144
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_INSERTSTRING 0x014A
#define CB_RESETCONTENT 0x014B
#define CB_FINDSTRING 0x014C
#define CB_SETCURSEL 0x014E
#define CB_GETITEMDATA 0x0150
#define CB_SETITEMDATA 0x0151
#define CB_GETITEMHEIGHT 0x0154  // wParam -1: the selection field; else an item
#define CB_FINDSTRINGEXACT 0x0158
#define CBN_SELCHANGE 1  // WM_COMMAND from the box to its parent
#define CB_OKAY 0
#define CB_ERR (-1)

// Edit controls: one line of text with a selection (EM_SETSEL: a negative
// start removes it, a negative end means the end of the text); a new text
// sets the selection to its start. The text is not typed in.
//
// The text limit (EM_LIMITTEXT, EM_SETLIMITTEXT: wParam characters, 0 for
// the largest, 0x7FFFFFFE, which also caps it; EM_GETLIMITTEXT) bounds only what a user types,
// as on Windows: WM_SETTEXT and the text already there are not cut. Since
// nothing is typed here, the limit is kept and told. It starts at 32,767.
//
// Every WM_SETTEXT sends EN_CHANGE (WM_COMMAND with the
// control's id and the code in the high word) to the parent. ES_PASSWORD
// shows a '*' for each character; the text itself is kept and given back.
#define ES_LEFT 0x0000L
#define ES_PASSWORD 0x0020L
#define ES_AUTOHSCROLL 0x0080L
#define EN_CHANGE 0x0300
#define EM_GETSEL 0x00B0
#define EM_SETSEL 0x00B1
#define EM_LIMITTEXT 0x00C5
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_GETLIMITTEXT 0x00D5

// List boxes: items with their values, kept in the order added (LBS_SORT:
// LB_ADDSTRING places a text in order without case), with one selected
// item, or any number of them in a multiple-selection box
// (LBS_MULTIPLESEL, LBS_EXTENDEDSEL), and the index of the first item
// shown. Nothing is shown or clicked: the selection changes through the
// messages. LB_FINDSTRING and LB_FINDSTRINGEXACT search as CB_FINDSTRING
// and CB_FINDSTRINGEXACT do; LB_INSERTSTRING at -1 adds at the end.
#define LBS_NOTIFY 0x0001L
#define LBS_SORT 0x0002L
#define LBS_MULTIPLESEL 0x0008L
#define LBS_HASSTRINGS 0x0040L
#define LBS_EXTENDEDSEL 0x0800L
#define LB_ADDSTRING 0x0180
#define LB_INSERTSTRING 0x0181
#define LB_DELETESTRING 0x0182
#define LB_RESETCONTENT 0x0184
#define LB_SETSEL 0x0185  // wParam: select; lParam: the item, -1 all
#define LB_SETCURSEL 0x0186
#define LB_GETSEL 0x0187
#define LB_GETCURSEL 0x0188
#define LB_GETTEXT 0x0189
#define LB_GETTEXTLEN 0x018A
#define LB_GETCOUNT 0x018B
#define LB_GETTOPINDEX 0x018E
#define LB_GETSELCOUNT 0x0190
#define LB_FINDSTRING 0x018F
#define LB_GETSELITEMS 0x0191  // wParam: room; lParam: int array
#define LB_SETTOPINDEX 0x0197
#define LB_GETITEMDATA 0x0199
#define LB_SETITEMDATA 0x019A
#define LB_SETITEMHEIGHT 0x01A0
#define LB_GETITEMHEIGHT 0x01A1
#define LB_FINDSTRINGEXACT 0x01A2
#define LB_OKAY 0
#define LB_ERR (-1)

// The messages of list views ("SysListView32"), which programs send to
// such controls; the class itself is not stood in for.
#define LVM_FIRST 0x1000
#define LVM_GETNEXTITEM (LVM_FIRST + 12)  // wParam: after this item (-1: from the start); lParam: LVNI_
#define LVM_GETSELECTEDCOUNT (LVM_FIRST + 50)
#define LVNI_ALL 0x0000
#define LVNI_FOCUSED 0x0001
#define LVNI_SELECTED 0x0002

// The messages of property sheets that programs send to them.
#define PSM_GETTABCONTROL (WM_USER + 116)
#define PSM_INDEXTOHWND (WM_USER + 130)  // wParam: the page's index; its window, null when none

// Tab controls ("SysTabControl32"): one row of tabs, each a text and a
// value, over a framed display area (TCM_ADJUSTRECT: FALSE turns the
// window's rectangle into the display area, TRUE the other way). Tabs that
// do not fit the width are cut off, not scrolled. The user's choice of a
// tab (a click, the arrow keys while the control has the focus, or
// TCM_SETCURFOCUS) sends the parent WM_NOTIFY TCN_SELCHANGING, which
// answers TRUE to keep the selected tab, then TCN_SELCHANGE once the new
// one is selected; TCM_SETCURSEL selects silently and returns the tab
// selected before (-1: none or an index out of range).
#define WC_TABCONTROLA "SysTabControl32"
#define TCM_FIRST 0x1300
#define TCM_GETITEMCOUNT (TCM_FIRST + 4)
#define TCM_GETITEMA (TCM_FIRST + 5)
#define TCM_SETITEMA (TCM_FIRST + 6)
#define TCM_INSERTITEMA (TCM_FIRST + 7)
#define TCM_DELETEITEM (TCM_FIRST + 8)
#define TCM_DELETEALLITEMS (TCM_FIRST + 9)
#define TCM_GETITEMRECT (TCM_FIRST + 10)
#define TCM_GETCURSEL (TCM_FIRST + 11)
#define TCM_SETCURSEL (TCM_FIRST + 12)
#define TCM_HITTEST (TCM_FIRST + 13)
#define TCM_ADJUSTRECT (TCM_FIRST + 40)
#define TCM_GETCURFOCUS (TCM_FIRST + 47)
#define TCM_SETCURFOCUS (TCM_FIRST + 48)
#define TCM_GETITEMW (TCM_FIRST + 60)
#define TCM_SETITEMW (TCM_FIRST + 61)
#define TCM_INSERTITEMW (TCM_FIRST + 62)
#define TCIF_TEXT 0x0001
#define TCIF_IMAGE 0x0002
#define TCIF_PARAM 0x0008
#define TCIF_STATE 0x0010
#define TCHT_NOWHERE 0x0001
#define TCHT_ONITEMICON 0x0002
#define TCHT_ONITEMLABEL 0x0004
#define TCHT_ONITEM (TCHT_ONITEMICON | TCHT_ONITEMLABEL)
#define TCN_FIRST (0U - 550U)
#define TCN_KEYDOWN (TCN_FIRST - 0)
#define TCN_SELCHANGE (TCN_FIRST - 1)
#define TCN_SELCHANGING (TCN_FIRST - 2)
struct TCITEMA {
  UINT mask;
  DWORD dwState;
  DWORD dwStateMask;
  LPSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
};
struct TCITEMW {
  UINT mask;
  DWORD dwState;
  DWORD dwStateMask;
  LPWSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
};
struct TCHITTESTINFO {
  POINT pt;
  UINT flags;
};

// Dialog codes (WM_GETDLGCODE).
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_HASSETSEL 0x0008
#define DLGC_BUTTON 0x2000

// Progress bars.
#define PBS_SMOOTH 0x01
#define PBS_VERTICAL 0x04
#define PBM_SETRANGE (WM_USER + 1)
#define PBM_SETPOS (WM_USER + 2)
#define PBM_DELTAPOS (WM_USER + 3)
#define PBM_SETSTEP (WM_USER + 4)
#define PBM_STEPIT (WM_USER + 5)
#define PBM_SETRANGE32 (WM_USER + 6)
#define PBM_GETRANGE (WM_USER + 7)
#define PBM_GETPOS (WM_USER + 8)
struct PBRANGE {
  int iLow;
  int iHigh;
};

// Up-down controls (spin buttons): a position in a range that the arrows
// step, a step at a click; the parent hears of each as WM_VSCROLL
// (WM_HSCROLL with UDS_HORZ) with SB_THUMBPOSITION and SB_ENDSCROLL. The
// range starts as 100 to 0. With UDS_SETBUDDYINT the buddy window shows the
// position as a decimal number and UDM_GETPOS32 reads it back from there
// (*lParam TRUE, the position unchanged, when the text is no number in
// range). UDS_AUTOBUDDY takes the previous window in z-order as buddy;
// UDS_ALIGNRIGHT/LEFT put the arrows on the buddy's edge.
#define UPDOWN_CLASSA "msctls_updown32"
#define UDS_WRAP 0x0001
#define UDS_SETBUDDYINT 0x0002
#define UDS_ALIGNRIGHT 0x0004
#define UDS_ALIGNLEFT 0x0008
#define UDS_AUTOBUDDY 0x0010
#define UDS_ARROWKEYS 0x0020
#define UDS_HORZ 0x0040
#define UDS_NOTHOUSANDS 0x0080
#define UDM_SETBUDDY (WM_USER + 105)
#define UDM_GETBUDDY (WM_USER + 106)
#define UDM_SETRANGE32 (WM_USER + 111)
#define UDM_GETRANGE32 (WM_USER + 112)
#define UDM_SETPOS32 (WM_USER + 113)
#define UDM_GETPOS32 (WM_USER + 114)

#define MAKEWPARAM(l, h) (static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
#define MAKELPARAM(l, h) (static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(l, h))))

// The common controls need no initialisation here; kept for the callers.
void InitCommonControls();

namespace platform {
// The window procedures of the standard controls (UTF-16 procedures).
LRESULT StaticProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ButtonProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ProgressProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ComboProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT EditProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ListBoxProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ToolTipProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT StatusBarProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT TabControlProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT UpDownProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT TreeViewProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
}  // namespace platform
