// Windows: classes, creation and destruction, window data, hierarchy,
// placement, showing, focus and activation, and sending messages to them.
//
// The machine has no screen: every window is an object with a rectangle,
// styles, text, extra bytes, a parent or owner and a place in the z-order,
// which tests drive through messages and inspect through these functions.
// What a window looks like is painted through the GDI stand-in on request
// (painting.h).
//
// Threads: a window belongs to the thread that created it. Its procedure
// runs only on that thread: SendMessage from the owner calls it directly;
// from another thread the sender blocks until the owner handles the message
// in one of its message functions (GetMessage, PeekMessage, or a
// SendMessage of its own), and fails with ERROR_INVALID_WINDOW_HANDLE,
// instead of hanging, when the window is destroyed or its thread ends
// first. When a thread ends, its windows are gone (no message is sent).
// Every function may be called from any thread; the state it reads is
// consistent at the moment of the call.
//
// Text: the A functions take and give text in the ANSI code page, the W
// functions UTF-16. A window's procedure is ANSI or UTF-16 by the form of
// RegisterClass that registered its class; text messages (WM_SETTEXT,
// WM_GETTEXT, WM_GETTEXTLENGTH, WM_CREATE's names) are converted when a
// sender of the other form sends them.
#pragma once

#include "platform/base/types.h"
#include "platform/user/message_queue.h"
#include "platform/user/messages.h"
#include "platform/user/show_commands.h"

#define CALLBACK
typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void (*TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

// Window messages.
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_SETCURSOR 0x0020
#define WM_GETMINMAXINFO 0x0024
#define WM_DRAWITEM 0x002B
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_COPYDATA 0x004A
#define WM_NOTIFY 0x004E
// lParam: the screen point, (-1, -1) when asked for from the keyboard.
#define WM_CONTEXTMENU 0x007B
// wParam: the asking control; lParam NF_QUERY. The answer: NFR_ANSI or
// NFR_UNICODE, the form of the notifications the window wants.
#define WM_NOTIFYFORMAT 0x0055
#define NFR_ANSI 1
#define NFR_UNICODE 2
#define NF_QUERY 3
#define WM_GETICON 0x007F
#define WM_SETICON 0x0080
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_GETDLGCODE 0x0087
// Mouse messages over the non-client area: wParam the hit-test code, lParam
// the point in screen coordinates.
#define WM_NCMOUSEMOVE 0x00A0
#define WM_NCLBUTTONDOWN 0x00A1
#define WM_NCLBUTTONUP 0x00A2
#define WM_NCLBUTTONDBLCLK 0x00A3
#define WM_NCRBUTTONDOWN 0x00A4
#define WM_NCRBUTTONUP 0x00A5
#define WM_NCRBUTTONDBLCLK 0x00A6
#define WM_NCMBUTTONDOWN 0x00A7
#define WM_NCMBUTTONUP 0x00A8
#define WM_NCMBUTTONDBLCLK 0x00A9
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_KEYLAST 0x0109
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORSTATIC 0x0138
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
#define WM_MOUSEWHEEL 0x020A
#define WM_MOUSELAST 0x020E
#define WM_ENTERMENULOOP 0x0211
#define WM_EXITMENULOOP 0x0212
#define WM_CAPTURECHANGED 0x0215

// WM_GETMINMAXINFO's record (lParam): the sizes a window may take.
struct MINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
};

// WM_NCHITTEST's answers.
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTBORDER 18

#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2

#define ICON_SMALL 0
#define ICON_BIG 1

#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_F2 0x71
#define VK_F1 0x70
#define VK_F10 0x79
#define VK_APPS 0x5D

// The keys and buttons held, in a mouse message's wParam.
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010
#define WHEEL_DELTA 120

// Styles.
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_OVERLAPPEDWINDOW (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_CONTROLPARENT 0x00010000L

#define CW_USEDEFAULT (static_cast<int>(0x80000000))

// Window data indexes.
#define GWL_WNDPROC (-4)
#define GWL_HINSTANCE (-6)
#define GWL_HWNDPARENT (-8)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_USERDATA (-21)
#define GWL_ID (-12)
#define GWLP_WNDPROC GWL_WNDPROC
#define GWLP_HINSTANCE GWL_HINSTANCE
#define GWLP_USERDATA GWL_USERDATA
#define GWLP_ID GWL_ID

// GetWindow relations.
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5

// SetWindowPos.
#define HWND_TOP (reinterpret_cast<HWND>(0))
#define HWND_BOTTOM (reinterpret_cast<HWND>(1))
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOOWNERZORDER 0x0200

// Class styles and the system colours used as background brushes.
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_SAVEBITS 0x0800
#define COLOR_WINDOW 5
#define COLOR_WINDOWTEXT 8
#define COLOR_BTNFACE 15
#define COLOR_BTNTEXT 18

// Owner-drawn items (WM_DRAWITEM).
#define ODT_MENU 1
#define ODT_LISTBOX 2
#define ODT_COMBOBOX 3
#define ODT_BUTTON 4
#define ODT_STATIC 5
#define ODA_DRAWENTIRE 0x0001
#define ODA_SELECT 0x0002
#define ODA_FOCUS 0x0004
#define ODS_SELECTED 0x0001
#define ODS_GRAYED 0x0002
#define ODS_DISABLED 0x0004
#define ODS_CHECKED 0x0008
#define ODS_FOCUS 0x0010
struct DRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemAction;
  UINT itemState;
  HWND hwndItem;
  HDC hDC;
  RECT rcItem;
  ULONG_PTR itemData;
};
typedef DRAWITEMSTRUCT* LPDRAWITEMSTRUCT;

// The header of every WM_NOTIFY record.
struct NMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};
typedef NMHDR* LPNMHDR;

struct WNDCLASSA {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;  // a brush, or a system colour + 1
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
};
struct WNDCLASSW {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
};

// The lParam of WM_COPYDATA: dwData a number of the sender's choosing,
// cbData bytes at lpData.
struct COPYDATASTRUCT {
  ULONG_PTR dwData;
  DWORD cbData;
  LPVOID lpData;
};
typedef COPYDATASTRUCT* PCOPYDATASTRUCT;

struct CREATESTRUCTA {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
};
struct CREATESTRUCTW {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCWSTR lpszName;
  LPCWSTR lpszClass;
  DWORD dwExStyle;
};

#ifdef UNICODE
typedef WNDCLASSW WNDCLASS;
typedef CREATESTRUCTW CREATESTRUCT;
#else
typedef WNDCLASSA WNDCLASS;
typedef CREATESTRUCTA CREATESTRUCT;
#endif
typedef CREATESTRUCT* LPCREATESTRUCT;

// Classes belong to a module: the same name may be registered under two
// modules. A class name is a string, or an atom (MAKEINTATOM). 0 when the
// name is taken under the module (ERROR_CLASS_ALREADY_EXISTS) or the
// record is incomplete (ERROR_INVALID_PARAMETER). The system classes
// "static", "button", "msctls_progress32", "combobox" and the dialog class
// "#32770" (atom 32770) exist under every module.
ATOM RegisterClassA(const WNDCLASSA* cls);
ATOM RegisterClassW(const WNDCLASSW* cls);
inline ATOM RegisterClass(const WNDCLASSA* c) { return RegisterClassA(c); }
inline ATOM RegisterClass(const WNDCLASSW* c) { return RegisterClassW(c); }
// Non-zero with *cls filled when the class exists under `module` (or is a
// system class); 0 with ERROR_CLASS_DOES_NOT_EXIST. The name pointer in
// *cls is the caller's.
BOOL GetClassInfoA(HINSTANCE module, LPCSTR name, WNDCLASSA* cls);
BOOL GetClassInfoW(HINSTANCE module, LPCWSTR name, WNDCLASSW* cls);
inline BOOL GetClassInfo(HINSTANCE m, LPCSTR n, WNDCLASSA* c) { return GetClassInfoA(m, n, c); }
inline BOOL GetClassInfo(HINSTANCE m, LPCWSTR n, WNDCLASSW* c) { return GetClassInfoW(m, n, c); }
// 0 with ERROR_CLASS_HAS_WINDOWS while a window of the class exists.
BOOL UnregisterClassA(LPCSTR name, HINSTANCE module);
BOOL UnregisterClassW(LPCWSTR name, HINSTANCE module);
inline BOOL UnregisterClass(LPCSTR n, HINSTANCE m) { return UnregisterClassA(n, m); }
inline BOOL UnregisterClass(LPCWSTR n, HINSTANCE m) { return UnregisterClassW(n, m); }
int GetClassNameA(HWND window, LPSTR buffer, int size);
int GetClassNameW(HWND window, LPWSTR buffer, int size);
inline int GetClassName(HWND w, LPSTR b, int n) { return GetClassNameA(w, b, n); }
inline int GetClassName(HWND w, LPWSTR b, int n) { return GetClassNameW(w, b, n); }

// Creates a window on the calling thread: WM_NCCREATE, WM_CREATE (the
// CREATESTRUCT's lpCreateParams is `param`), and WM_SHOWWINDOW when it is
// made visible. Null when the class does not exist, the parent is not a
// window, or WM_NCCREATE returns 0 / WM_CREATE returns -1 (the window is
// then destroyed). For a WS_CHILD window `menu` is its control id and
// `parent` is required; for others `parent` is the owner and `menu`, when
// not null, the menu bar (menu.h; ERROR_INVALID_MENU_HANDLE when it is no
// menu). CW_USEDEFAULT
// places a top-level window at (0, 0) with half the screen's size.
HWND CreateWindowExA(DWORD exStyle, LPCSTR cls, LPCSTR name, DWORD style, int x, int y, int width, int height,
                     HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
HWND CreateWindowExW(DWORD exStyle, LPCWSTR cls, LPCWSTR name, DWORD style, int x, int y, int width, int height,
                     HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
inline HWND CreateWindowEx(DWORD e, LPCSTR c, LPCSTR n, DWORD s, int x, int y, int w, int h, HWND p, HMENU m,
                           HINSTANCE i, LPVOID a) {
  return CreateWindowExA(e, c, n, s, x, y, w, h, p, m, i, a);
}
inline HWND CreateWindowEx(DWORD e, LPCWSTR c, LPCWSTR n, DWORD s, int x, int y, int w, int h, HWND p, HMENU m,
                           HINSTANCE i, LPVOID a) {
  return CreateWindowExW(e, c, n, s, x, y, w, h, p, m, i, a);
}
// Destroys the window, its children and the windows it owns (WM_DESTROY,
// then WM_NCDESTROY, children after their parent). Only the owner thread
// may destroy a window (else ERROR_ACCESS_DENIED).
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
DWORD GetWindowThreadProcessId(HWND window, DWORD* processId);

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcA(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Sending and posting. SendMessage returns the procedure's result; 0 with
// ERROR_INVALID_WINDOW_HANDLE when the window is gone. PostMessage with a
// null window posts a thread message to the calling thread.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Whether the calling thread is inside a procedure called for a message
// that another thread sent.
BOOL InSendMessage();

// Window data. Indexes 0 and up address the class's window extra bytes
// (ERROR_INVALID_INDEX past them); the GWL_ values the window's own. The
// Set functions return the old value and leave the last error as it was
// on success, so a caller who must tell an old value of 0 from a failure
// sets the last error to 0 first.
LONG GetWindowLongA(HWND window, int index);
LONG GetWindowLongW(HWND window, int index);
LONG SetWindowLongA(HWND window, int index, LONG value);
LONG SetWindowLongW(HWND window, int index, LONG value);
LONG_PTR GetWindowLongPtrA(HWND window, int index);
LONG_PTR GetWindowLongPtrW(HWND window, int index);
LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value);
LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value);

BOOL SetWindowTextA(HWND window, LPCSTR text);
BOOL SetWindowTextW(HWND window, LPCWSTR text);
inline BOOL SetWindowText(HWND w, LPCSTR t) { return SetWindowTextA(w, t); }
inline BOOL SetWindowText(HWND w, LPCWSTR t) { return SetWindowTextW(w, t); }
// Copies at most size - 1 characters, always terminated; the count copied.
int GetWindowTextA(HWND window, LPSTR buffer, int size);
int GetWindowTextW(HWND window, LPWSTR buffer, int size);
inline int GetWindowText(HWND w, LPSTR b, int n) { return GetWindowTextA(w, b, n); }
inline int GetWindowText(HWND w, LPWSTR b, int n) { return GetWindowTextW(w, b, n); }
int GetWindowTextLengthA(HWND window);
int GetWindowTextLengthW(HWND window);

// Hierarchy. Children are kept in z-order, the topmost first; top-level
// windows likewise, across the process. GetParent gives a child's parent
// and a WS_POPUP window's owner; null for any other window (an owned
// overlapped window included: GetWindow(GW_OWNER) gives its owner).
HWND GetParent(HWND window);
HWND GetWindow(HWND window, UINT relation);
HWND GetTopWindow(HWND window);  // null: the topmost top-level window
HWND GetDesktopWindow();
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND window);
BOOL IsChild(HWND parent, HWND window);
// The window that the owned popup of `owner` last active is, or `owner`.
HWND GetLastActivePopup(HWND owner);
HWND FindWindowA(LPCSTR cls, LPCSTR name);
HWND FindWindowW(LPCWSTR cls, LPCWSTR name);

// Placement. Rectangles of top-level windows are in screen coordinates;
// a child's window rectangle is kept in its parent's client coordinates
// and given out by GetWindowRect in screen coordinates.
BOOL GetWindowRect(HWND window, LPRECT rect);
BOOL GetClientRect(HWND window, LPRECT rect);
BOOL ScreenToClient(HWND window, LPPOINT point);
BOOL ClientToScreen(HWND window, LPPOINT point);
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);
BOOL SetWindowPos(HWND window, HWND after, int x, int y, int width, int height, UINT flags);
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
typedef HANDLE HDWP;
HDWP BeginDeferWindowPos(int count);
HDWP DeferWindowPos(HDWP batch, HWND window, HWND after, int x, int y, int width, int height, UINT flags);
BOOL EndDeferWindowPos(HDWP batch);

// Showing, enabling, focus and activation (per thread, as on Windows).
BOOL ShowWindow(HWND window, int command);
BOOL IsWindowVisible(HWND window);
BOOL IsIconic(HWND window);
BOOL IsZoomed(HWND window);
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);
HWND SetFocus(HWND window);
HWND GetFocus();
HWND SetActiveWindow(HWND window);
HWND GetActiveWindow();

// The keyboard and the mouse buttons. GetKeyState: as the calling thread's
// input messages taken from its queue so far left them (high bit held, low
// bit toggled); GetAsyncKeyState: as the desktop has them now (high bit
// held). Both are 0 for every key while the process shows no display.
SHORT GetKeyState(int key);
SHORT GetAsyncKeyState(int key);
// A key pressed (or, with KEYEVENTF_KEYUP, released) as the keyboard would:
// WM_KEYDOWN or WM_KEYUP joins the calling thread's input, after what came
// before, for its focus window (else its active window), and sets the key
// state when it is taken (GetKeyState). Nothing happens without such a
// window. Alt combinations are not made system keys here.
#define KEYEVENTF_KEYUP 0x0002
void keybd_event(BYTE key, BYTE scan, DWORD flags, ULONG_PTR extra);
// Mouse capture, per thread: the desktop's mouse messages on the thread's
// windows go to the capture window in its client coordinates, wherever the
// pointer is, also outside the window while a button is held. The window
// that loses the capture gets WM_CAPTURECHANGED (lParam: the new one).
HWND SetCapture(HWND window);
BOOL ReleaseCapture();
HWND GetCapture();
BOOL SetForegroundWindow(HWND window);
HWND GetForegroundWindow();

// Timers on the platform's clock (the test clock in tests): WM_TIMER for
// the window (or the thread, with a null window, whose id is then made),
// handed out by GetMessage/PeekMessage once the interval has passed and
// no posted message, quit request or paint is waiting. An id already set
// on the window is reset.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT interval, TIMERPROC proc);
BOOL KillTimer(HWND window, UINT_PTR id);

#ifdef UNICODE
inline LRESULT SendMessage(HWND w, UINT m, WPARAM wp, LPARAM lp) { return SendMessageW(w, m, wp, lp); }
inline BOOL PostMessage(HWND w, UINT m, WPARAM wp, LPARAM lp) { return PostMessageW(w, m, wp, lp); }
inline LRESULT DefWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, m, wp, lp); }
inline LRESULT CallWindowProc(WNDPROC p, HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return CallWindowProcW(p, w, m, wp, lp);
}
inline LONG GetWindowLong(HWND w, int i) { return GetWindowLongW(w, i); }
inline LONG SetWindowLong(HWND w, int i, LONG v) { return SetWindowLongW(w, i, v); }
inline LONG_PTR GetWindowLongPtr(HWND w, int i) { return GetWindowLongPtrW(w, i); }
inline LONG_PTR SetWindowLongPtr(HWND w, int i, LONG_PTR v) { return SetWindowLongPtrW(w, i, v); }
inline int GetWindowTextLength(HWND w) { return GetWindowTextLengthW(w); }
#else
inline LRESULT SendMessage(HWND w, UINT m, WPARAM wp, LPARAM lp) { return SendMessageA(w, m, wp, lp); }
inline BOOL PostMessage(HWND w, UINT m, WPARAM wp, LPARAM lp) { return PostMessageA(w, m, wp, lp); }
inline LRESULT DefWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }
inline LRESULT CallWindowProc(WNDPROC p, HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return CallWindowProcA(p, w, m, wp, lp);
}
inline LONG GetWindowLong(HWND w, int i) { return GetWindowLongA(w, i); }
inline LONG SetWindowLong(HWND w, int i, LONG v) { return SetWindowLongA(w, i, v); }
inline LONG_PTR GetWindowLongPtr(HWND w, int i) { return GetWindowLongPtrA(w, i); }
inline LONG_PTR SetWindowLongPtr(HWND w, int i, LONG_PTR v) { return SetWindowLongPtrA(w, i, v); }
inline int GetWindowTextLength(HWND w) { return GetWindowTextLengthA(w); }
#endif
inline HWND FindWindow(LPCSTR c, LPCSTR n) { return FindWindowA(c, n); }
inline HWND FindWindow(LPCWSTR c, LPCWSTR n) { return FindWindowW(c, n); }

#define MAKEINTATOM(i) (reinterpret_cast<LPTSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))

#ifndef ERROR_INVALID_WINDOW_HANDLE
#define ERROR_INVALID_WINDOW_HANDLE 1400L
#endif
#define ERROR_CONTROL_ID_NOT_FOUND 1421L
#define ERROR_CLASS_ALREADY_EXISTS 1410L
#define ERROR_CLASS_DOES_NOT_EXIST 1411L
#define ERROR_CLASS_HAS_WINDOWS 1412L
#define ERROR_INVALID_INDEX 1413L
#define ERROR_TLW_WITH_WSCHILD 1406L
