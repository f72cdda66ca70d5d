/*
 * Runs the tabbed window in which a job is previewed, set up and turned into a PDF. DoModal makes
 * the sheet its thread's current one and opens the dialog; DialogProcedure ties the window to the
 * object and hands its messages to OnMessage, which passes them on to the timers, the buttons and
 * the pages. Jobs come in through AddJobFile and start conversion_ after a delay, while opening,
 * mailing and saving wait for it to finish. The constructor loads the pages' settings,
 * GetConversionOptions collects them for a conversion, and Leave has the pages applied or reset
 * before the window closes.
 */
#include "viewer/CPdfPropSheet.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pdf/converter/CConversionOptions.h"
#include "pdf/converter/CPdfConverter.h"
#include "pdf/writer/CPdfFile.h"
#include "platform/base/codepage.h"
#include "platform/base/memory.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/text_extent.h"
#include "platform/kernel/threads.h"
#include "platform/registry/registry.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/hooks.h"
#include "platform/user/icons.h"
#include "platform/user/menu.h"
#include "platform/user/message_queue.h"
#include "platform/user/messagebox.h"
#include "platform/user/messages.h"
#include "platform/user/metrics.h"
#include "platform/user/show_commands.h"
#include "platform/user/window.h"
#include "resources/vqxr132_ids.h"
#include "support/base/ProductInfo.h"
#include "support/base/text/NameMatching.h"
#include "support/base/text/NumberText.h"
#include "support/base/text/ResourceStrings.h"
#include "support/protocol/DispatcherClient.h"
#include "support/protocol/HandlerPlugin.h"
#include "support/system/COwnerWindowStack.h"
#include "support/system/ErrorReporter.h"
#include "support/system/SystemInfo.h"
#include "support/system/SystemServices.h"
#include "support/system/files/CFileList.h"
#include "support/system/files/FileOperations.h"
#include "support/system/files/FileQueries.h"
#include "support/system/files/ShellFolders.h"
#include "support/system/files/UserFolders.h"
#include "support/system/settings/CUserSettingsKey.h"
#include "support/ui/ProductHelp.h"
#include "support/ui/ProgressWaits.h"
#include "support/ui/WindowPlacement.h"
#include "support/ui/WindowUtilities.h"
#include "support/ui/dialogs/FileDialogs.h"
#include "viewer/CSpoolFile.h"
#include "viewer/CallbackLibrary.h"
#include "viewer/MapiMail.h"
#include "viewer/OutputFiles.h"
#include "viewer/SettingsExport.h"
#include "viewer/SpoolFileDeletion.h"

namespace {

constexpr char kWindowRect[] = "WindowRect";
constexpr char kBookmarksWidth[] = "BookmarksWidth";
constexpr char kCurDir[] = "CurDir";
constexpr char kProgressClass[] = "Za2Doz_ProgressWndClass";

// The Compatibility bits that hide parts of the window.
constexpr DWORD kHideMail = 0x1;
constexpr DWORD kHideOpen = 0x400;
constexpr DWORD kHideSaveAs = 0x1000;
constexpr DWORD kHideClose = 0x2000;
constexpr DWORD kHideHelp = 0x1000000;

// The system-menu commands the window keeps.
bool IsKeptSystemCommand(UINT id) {
  return id == SC_MOVE || id == SC_MINIMIZE || id == SC_CLOSE || id == SC_RESTORE || id == SC_SIZE || id == SC_MAXIMIZE;
}

// A page's name fields: a name (not a resource id) where its flags make
// the field a name.
constexpr int kPageNameFields = 3;
constexpr int kMaxPageNameLength = 256;

// Returns the field's address, or null where the page's flags give the field another meaning: a
// template in memory, an icon handle or no title. CopyPagesW relies on this to skip what is not
// text.
LPCSTR* NameField(PROPSHEETPAGEA& page, int field) {
  switch (field) {
    case 0:
      return (page.dwFlags & PSP_DLGINDIRECT) ? nullptr : &page.pszTemplate;
    case 1:
      return (page.dwFlags & PSP_USEICONID) && !(page.dwFlags & PSP_USEHICON) ? &page.pszIcon : nullptr;
    default:
      return (page.dwFlags & PSP_USETITLE) ? &page.pszTitle : nullptr;
  }
}

// Looks at no flags, so the caller must have checked the same field of the ANSI page first.
LPCWSTR* NameField(PROPSHEETPAGEW& page, int field) {
  switch (field) {
    case 0:
      return &page.pszTemplate;
    case 1:
      return &page.pszIcon;
    default:
      return &page.pszTitle;
  }
}

// A resource id made by MAKEINTRESOURCE fits in 16 bits, so larger values are pointers to text.
// Null counts as no name.
bool IsName(LPCSTR field) { return reinterpret_cast<ULONG_PTR>(field) > 0xFFFF; }

RECT ChildRect(HWND parent, HWND child) {
  RECT rect = {};
  GetWindowRectInParent(parent, child, &rect);
  return rect;
}

std::string LoadText(StringId id) {
  char text[256] = "";
  (void)LoadStringArgs(text, sizeof text, id);
  return text;
}

void OffsetRectBy(RECT& rect, int dx, int dy) {
  rect.left += dx;
  rect.right += dx;
  rect.top += dy;
  rect.bottom += dy;
}

// The sheet whose modal loop runs on this thread (the innermost one).
thread_local CPdfPropSheet* modalSheet = nullptr;
// The hook procedure gets no pointer to a sheet, so it finds the sheet and its hook here. Both are
// per thread, and DoModal puts the outer sheet's values back when sheets are nested.
thread_local HHOOK modalFilter = nullptr;

// Not shown and disabled.
void Hide(HWND control) {
  // Item returns null for a control that does not exist, so callers need not check.
  if (control) SetWindowVisibleEnabled(control, FALSE);
}

}  // namespace

// Registering the same text gives every process the same number, so other programs can send these
// messages. The numbers are fixed on the first call; the initialisers must follow the order of the
// fields in SheetMessages.
const SheetMessages& GetSheetMessages() {
  static const SheetMessages messages = {
      RegisterWindowMessageA(kAddBookmarkMessage),         RegisterWindowMessageA("Za2Doz_WM_CANCELCONVERSION"),
      RegisterWindowMessageA("Za2Doz_WM_GETFILENAME"),     RegisterWindowMessageA("Za2Doz_WM_GETNUMPAGES"),
      RegisterWindowMessageA("Za2Doz_WM_PAUSECONVERSION"), RegisterWindowMessageA("Za2Doz_WM_SCANFONTS"),
      RegisterWindowMessageA("Za2Doz_WM_SCROLLCHANGED"),   RegisterWindowMessageA("Za2Doz_WM_STARTCONVERSION"),
  };
  return messages;
}

// Builds the sheet's data only; the window comes with DoModal, and until then window_ is null.
CPdfPropSheet::CPdfPropSheet(LPCSTR printer, HWND parent, int mode)
    : printer_(printer ? printer : ""),
      parent_(parent),
      mode_(mode),
      tabs_(SheetPageSet(mode, ProductInfo.Compatibility)) {
  // The page set must hold at least one page, as front() has no meaning on an empty list.
  activePage_ = tabs_.front();
  links_.SetSheet(this);
  settings_.SetSheet(this);
  preview_.SetSheet(this);
  // Loaded without LR_SHARED, so the sheet owns the icon and the destructor destroys it.
  lockIcon_ = static_cast<HICON>(LoadImageA(ProductInfo.ResourceInstance, MAKEINTRESOURCEA(kLockIcon), IMAGE_ICON,
                                            GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
  docInfo_.SetSheet(this);
  security_.SetSheet(this);
  LoadSettings();
  (void)GetSheetMessages();
  DescribePages();
}

// The conversion is stopped in the destructor's body, while the members it may use still exist.
CPdfPropSheet::~CPdfPropSheet() {
  conversion_.StopConversion(FALSE);
  if (lockIcon_) DestroyIcon(lockIcon_);
}

// Sets the thread's current sheet, runs the dialog and puts the outer sheet back, so that a sheet
// opened from another one returns the keys to it.
INT_PTR CPdfPropSheet::DoModal() {
  CPdfPropSheet* const outerSheet = modalSheet;
  const HHOOK outerFilter = modalFilter;
  modalSheet = this;
  // The dialog's message loop is inside DialogBoxParamA, so a filter hook on this thread is the
  // way to see keys before the dialog handles them.
  modalFilter = SetWindowsHookExA(WH_MSGFILTER, MessageFilter, nullptr, GetCurrentThreadId());
  // The object travels as the dialog's parameter and reaches DialogProcedure with WM_INITDIALOG.
  const INT_PTR result = DialogBoxParamA(ProductInfo.ResourceInstance, MAKEINTRESOURCEA(kSheetTemplate), parent_,
                                         DialogProcedure, reinterpret_cast<LPARAM>(this));
  if (modalFilter) (void)UnhookWindowsHookEx(modalFilter);
  modalSheet = outerSheet;
  modalFilter = outerFilter;
  return result;
}

// The modal loop's messages: only those of the sheet's own window and its
// children are the sheet's to translate (a message box over the sheet runs
// a loop of its own, whose Escape is not the sheet's).
LRESULT CPdfPropSheet::MessageFilter(int code, WPARAM wParam, LPARAM lParam) {
  auto* message = reinterpret_cast<MSG*>(lParam);
  CPdfPropSheet* sheet = modalSheet;
  // Returning 1 tells the modal loop that the message is dealt with; anything else goes on to the
  // next hook.
  if (code == MSGF_DIALOGBOX && sheet && sheet->window_ && message &&
      (message->hwnd == sheet->window_ || IsChild(sheet->window_, message->hwnd)) &&
      sheet->PreTranslateMessage(message))
    return 1;
  return CallNextHookEx(modalFilter, code, wParam, lParam);
}

bool CPdfPropSheet::IsPageInSheet(SheetPage page) const {
  return std::find(tabs_.begin(), tabs_.end(), page) != tabs_.end();
}

// Collects who has the focus and what the preview shows, lets RouteSheetKey decide, and carries
// out its answer. TRUE means that the dialog must not see the message.
BOOL CPdfPropSheet::PreTranslateMessage(MSG* message) {
  if (!window_ || !message) return FALSE;
  SheetKeyContext context;
  // With another page in front the rest of the context keeps its defaults, and previewKeys_ is not
  // touched.
  context.previewActive = activePage_ == SheetPage::Preview && previewKeys_ != nullptr;
  HWND editor = nullptr;
  if (context.previewActive) {
    const HWND focus = GetFocus();
    const HWND view = previewKeys_->GetViewWindow();
    const HWND tree = previewKeys_->GetBookmarkTree();
    editor = previewKeys_->GetLabelEditor();
    context.viewExists = view && IsWindow(view) && IsWindowVisible(window_);
    // The focus may be in a child of the tree, which counts as the tree as well.
    context.focusInTree = tree && focus && (focus == tree || IsChild(tree, focus));
    context.focusInEditor = editor && focus == editor;
    context.controlHeld = GetKeyState(VK_CONTROL) < 0;
    context.zoom = previewKeys_->GetZoom();
  }
  // The ToView and ToEditor branches use previewKeys_ and editor without a check, so RouteSheetKey
  // may choose them only when the context shows an active preview and, for the editor, its focus.
  switch (RouteSheetKey(*message, context)) {
    case SheetKeyRoute::PassOn:
      return TranslateTabKeys(*message);
    case SheetKeyRoute::ToView:
      if (message->message == WM_MOUSEWHEEL)
        previewKeys_->OnViewMouseWheel(message->wParam, message->lParam);
      else if (message->message == WM_KEYUP || message->message == WM_SYSKEYUP)
        previewKeys_->OnViewContextMenu();
      else
        previewKeys_->OnViewKeyDown(static_cast<UINT>(message->wParam), LOWORD(message->lParam),
                                    HIWORD(message->lParam));
      return TRUE;
    case SheetKeyRoute::ToEditor:
      // Sent straight to the editor, because the dialog would take keys such as Enter and Escape
      // for its own buttons.
      SendMessageA(editor, message->message, message->wParam, message->lParam);
      return TRUE;
    case SheetKeyRoute::CloseSheet:
      // Posted, so that the window closes only after the hook has returned; OnMessage then treats
      // it like the close box.
      PostMessageA(window_, WM_SYSCOMMAND, SC_CLOSE, 0);
      return TRUE;
  }
  return FALSE;
}

HWND CPdfPropSheet::Item(int id) const { return window_ ? GetDlgItem(window_, id) : nullptr; }

// --- Creation and initialisation ------------------------------------------------

void CPdfPropSheet::OnCreate(HWND window) {
  // Comes first, as Item and the message handling work only once the window is known.
  window_ = window;
  LONG_PTR style = GetWindowLongPtrA(window, GWL_STYLE) | WS_MINIMIZEBOX;
  if (mode_ == HANDLER_MODE_VIEWER) style |= WS_THICKFRAME | WS_MAXIMIZEBOX;
  SetWindowLongPtrA(window, GWL_STYLE, style);
  if (HMENU menu = GetSystemMenu(window, FALSE)) {
    // Deleting an entry moves the next one to the same position, so the position advances only
    // past an entry that is kept, and the count is read again each time. Separators go too.
    for (int position = 0; position < GetMenuItemCount(menu);) {
      if (IsKeptSystemCommand(GetMenuItemID(menu, position)))
        ++position;
      else
        (void)DeleteMenu(menu, static_cast<UINT>(position), MF_BYPOSITION);
    }
  }
  // Taken back by the Pop in WM_NCDESTROY.
  OwnerWindows.Push(window);
  // The callback library's look at every handler window; its answer means
  // nothing here.
  using WindowCallback = LRESULT (*)(HWND);
  if (const FARPROC entry = CallbackLibrary().GetProcAddress("OnCreateWindowCallback"))
    (void)reinterpret_cast<WindowCallback>(entry)(window);
}

// Finishes the window for its mode: the viewer gets a status bar, its row of buttons and the saved
// position, the other modes just OK and Cancel.
void CPdfPropSheet::OnInitDialog() {
  // Matches the decrement near the end, so a return added in between would leave the sheet busy.
  ++busy_;
  SetWindowTextA(window_, ProductInfo.AppTitle);
  ShowPageTabs();
  StripWindowTextMnemonics(Item(kApplyButton));
  if (mode_ != HANDLER_MODE_VIEWER) {
    CentreDialogButtons();
  } else {
    statusBar_ =
        CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | CCS_BOTTOM | SBARS_SIZEGRIP, 0, 0, 0, 0,
                        window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kStatusBar)), nullptr, nullptr);
    RECT window = {};
    GetWindowRect(window_, &window);
    if (statusBar_) {
      // The font is set before the bar is measured, since its height follows from the font.
      SendMessageA(statusBar_, WM_SETFONT, static_cast<WPARAM>(SendMessageA(window_, WM_GETFONT, 0, 0)), FALSE);
      RECT bar = {};
      GetWindowRect(statusBar_, &bar);
      statusBarHeight_ = bar.bottom - bar.top;
      SetStatusBarParts(-1, TRUE);
      // The window grows by the bar's height, so the controls keep their places above it.
      window.bottom += statusBarHeight_;
      MoveWindow(window_, window.left, window.top, window.right - window.left, window.bottom - window.top, TRUE);
      RECT client = {};
      GetClientRect(window_, &client);
      MoveWindow(statusBar_, 0, client.bottom - statusBarHeight_, client.right, statusBarHeight_, TRUE);
    }
    conversion_.UpdateStatusBar(nullptr);
    // The size as built is also the smallest the user can choose; WM_GETMINMAXINFO answers with
    // it.
    minTrackSize_ = {window.right - window.left, window.bottom - window.top};
    // From here on OnSize moves the controls; while lastSize_ is zero it ignores size changes.
    lastSize_ = minTrackSize_;
    LayOutViewerButtons();
  }
  conversion_.UpdateTitle(nullptr);
  (void)SetWindowIcons(window_, ProductInfo.ResourceInstance, kWindowIcon);
  // Must follow the setting of lastSize_ and the layout of the buttons: the saved size arrives as
  // an ordinary resize, and the controls are moved by the difference.
  if (mode_ == HANDLER_MODE_VIEWER) RestoreWindowRect();
  // Jobs refused while the window was being built are delivered now.
  if (--busy_ == 0) (void)WakeDispatcher();
  // Posted, so that the conversion starts once initialisation is over and the dialog's loop is
  // running.
  PostMessageA(window_, GetSheetMessages().startConversion, 0, 0);
}

// Modes other than the viewer: OK and Cancel, centred under the pages.
void CPdfPropSheet::CentreDialogButtons() {
  Hide(Item(kApplyButton));
  Hide(Item(kHelpButton));
  const RECT frame = ChildRect(window_, Item(kPageFrame));
  const RECT ok = ChildRect(window_, Item(IDOK));
  const RECT cancel = ChildRect(window_, Item(IDCANCEL));
  const int left = std::min(ok.left, cancel.left);
  const int span = std::max(ok.right, cancel.right) - left;
  // Both buttons move by the same distance, which keeps the gap between them. With the frame from
  // 10 to 410 and the buttons from 200 to 360 the shift is 10 + (400 - 160) / 2 - 200 = -70.
  const int shift = frame.left + (frame.right - frame.left - span) / 2 - left;
  for (int id : {IDOK, IDCANCEL}) (void)MoveWindowBy(Item(id), shift, 0, nullptr);
}

// The viewer's row: Open PDF, Save As, E-mail and Help one step apart from
// the pages' left edge, Close at their right edge; the step fits the
// widest text. Hidden buttons give their place to the ones after them.
void CPdfPropSheet::LayOutViewerButtons() {
  // The viewer reuses the OK button as Close, so Close ends in Leave with IDOK and saves the
  // settings.
  HWND ok = Item(IDOK);
  const auto font = reinterpret_cast<HFONT>(SendMessageA(ok, WM_GETFONT, 0, 0));
  const RECT frame = ChildRect(window_, Item(kPageFrame));
  RECT r = ChildRect(window_, ok);
  OffsetRectBy(r, frame.left - r.left, 0);

  HDC dc = GetDC(nullptr);
  const int pixelsPerInch = GetDeviceCaps(dc, LOGPIXELSX);
  // The texts are measured in the font the buttons will use. The old font goes back into the
  // screen's device context before that is released.
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  int width = r.right - r.left;
  const StringId texts[] = {kStrOpenPdfButton, kStrSaveAsButton, kStrMailButton, kStrHelpButton, kStrCloseButton};
  for (StringId id : texts) {
    const std::string text = LoadText(id);
    SIZE size = {};
    if (GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size))
      width = std::max<int>(width, size.cx);
  }
  if (old) SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  // A tenth more than the widest text: 80 pixels become 88.
  r.right = r.left + width * 11 / 10;
  // The gap is a sixteenth of an inch, 6 pixels at 96 dpi, so buttons 88 wide stand 94 apart.
  const int step = (r.right - r.left) + pixelsPerInch / 16;

  // The tab order follows the window order, so each new button is placed behind the one before it,
  // starting after OK.
  HWND after = ok;
  const std::pair<int, StringId> made[] = {
      {kOpenButton, kStrOpenPdfButton}, {kSaveAsButton, kStrSaveAsButton}, {kMailButton, kStrMailButton}};
  for (const auto& [id, text] : made) {
    HWND button = CreateWindowExA(0, "button", LoadText(text).c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP, r.left,
                                  r.top, r.right - r.left, r.bottom - r.top, window_,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    if (button) {
      SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
      SetWindowPos(button, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      after = button;
    }
    // The place is used up even if the button could not be made, so the others keep their
    // positions.
    OffsetRectBy(r, step, 0);
  }
  HWND help = Item(kHelpButton);
  SetWindowTextA(help, LoadText(kStrHelpButton).c_str());
  ShowAndEnableWindow(help, TRUE, TRUE);
  MoveWindow(help, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  // Aligns the rectangle's right edge with the pages' frame, for Close.
  OffsetRectBy(r, frame.right - r.right, 0);
  SetWindowTextA(ok, LoadText(kStrCloseButton).c_str());
  ShowAndEnableWindow(ok, TRUE, TRUE);
  MoveWindow(ok, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  Hide(Item(IDCANCEL));
  Hide(Item(kApplyButton));

  // A hidden button's followers up to Help move one step left each.
  const DWORD compatibility = ProductInfo.Compatibility;
  const int row[] = {kOpenButton, kSaveAsButton, kMailButton, kHelpButton};
  // Buttons already hidden are moved along too, which does no harm. Hiding Open and Save As brings
  // E-mail and Help two steps to the left.
  auto hideInRow = [&](int index) {
    Hide(Item(row[index]));
    for (int next = index + 1; next < 4; ++next) (void)MoveWindowBy(Item(row[next]), -step, 0, nullptr);
  };
  if (compatibility & kHideOpen) hideInRow(0);
  if (compatibility & kHideSaveAs) hideInRow(1);
  // The mail button also goes when the system offers no MAPI mail.
  if ((compatibility & kHideMail) || !IsMapiAvailable()) hideInRow(2);
  // Help is the last in its row and Close stands apart, so nothing has to move up for either.
  if (compatibility & kHideHelp) Hide(help);
  if (compatibility & kHideClose) Hide(ok);
}

// The rectangle the window had when it was last left: all zeros for a
// maximised window; otherwise what of it lies in the work area.
void CPdfPropSheet::RestoreWindowRect() {
  CUserSettingsKey user(0);
  RECT saved = {};
  // Without a saved rectangle the window stays as built, and the bookmark widths are not read
  // either.
  if (!user.GetBinaryInto(kWindowRect, &saved, sizeof saved)) return;
  // SaveSettings writes all zeros for a maximised window.
  if (saved.left == 0 && saved.top == 0 && saved.right == 0 && saved.bottom == 0) {
    ShowWindow(window_, SW_SHOWMAXIMIZED);
  } else {
    RECT work = {};
    GetWorkArea(&work);
    // Cut to the work area: a window saved from 1800 to 2600 on a work area 1920 wide comes back
    // from 1800 to 1920.
    const RECT r = {std::max(saved.left, work.left), std::max(saved.top, work.top), std::min(saved.right, work.right),
                    std::min(saved.bottom, work.bottom)};
    // A rectangle wholly outside the work area, as after a monitor is removed, comes out inverted
    // or empty here, and the window keeps its built position.
    if (r.right > r.left && r.bottom > r.top)
      MoveWindow(window_, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  }
  bookmarksWidth_ = user.GetDword(kBookmarksWidth, 0);
  preview_.SetStoredLayoutWidths(bookmarksWidth_);
}

// --- Messages -------------------------------------------------------------------

INT_PTR CPdfPropSheet::DialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The pointer is null until WM_INITDIALOG stores it; messages that arrive earlier are left to
  // the dialog's default handling.
  auto* sheet = reinterpret_cast<CPdfPropSheet*>(GetWindowLongPtrA(window, DWLP_USER));
  if (message == WM_INITDIALOG) {
    sheet = reinterpret_cast<CPdfPropSheet*>(lParam);
    SetWindowLongPtrA(window, DWLP_USER, lParam);
    // OnCreate has to come before OnInitDialog, which reaches its controls through window_.
    sheet->OnCreate(window);
    sheet->OnInitDialog();
    return TRUE;
  }
  // WM_NCDESTROY clears window_, so a later message no longer reaches the sheet.
  if (!sheet || sheet->window_ != window) return FALSE;
  LRESULT result = 0;
  if (!sheet->OnMessage(message, wParam, lParam, &result)) return FALSE;
  // A dialog procedure's return value only says whether the message was handled; the answer itself
  // is passed through DWLP_MSGRESULT.
  SetWindowLongPtrA(window, DWLP_MSGRESULT, result);
  return TRUE;
}

// TRUE ends the handling; FALSE lets the dialog do its default work as well. Several messages are
// only noted here and still return FALSE.
BOOL CPdfPropSheet::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_ACTIVATE:
      active_ = LOWORD(wParam) != WA_INACTIVE;
      conversion_.UpdateConversionStatus();
      return FALSE;
    case WM_ENTERMENULOOP:
      // Counts open menu loops; while one is open, the delayed-start timer does not start a
      // conversion.
      ++menuLoopDepth_;
      return FALSE;
    case WM_EXITMENULOOP:
      if (menuLoopDepth_ > 0) --menuLoopDepth_;
      // Makes up for a start that OnTimer put off, once the last menu loop has ended.
      if (menuLoopDepth_ == 0 && startPending_) {
        startPending_ = false;
        (void)conversion_.StartConversion();
      }
      return FALSE;
    case WM_GETMINMAXINFO:
      // Before OnInitDialog has measured the window, and in modes other than the viewer, the size
      // is zero and the system's own limits stand.
      if (minTrackSize_.cx != 0) {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize = {minTrackSize_.cx, minTrackSize_.cy};
      }
      return TRUE;
    case WM_NCDESTROY:
      // Undoes the Push in OnCreate and has to run while window_ still holds the handle.
      OwnerWindows.Pop(window_);
      window_ = nullptr;
      statusBar_ = nullptr;
      return FALSE;
    case WM_SYSCOMMAND:
      // The system uses the low four bits of the command itself, so they are masked off. The close
      // box leaves like Cancel, without saving settings.
      if ((wParam & 0xFFF0) != SC_CLOSE) return FALSE;
      Leave(false, IDCANCEL);
      return TRUE;
    case WM_SIZE:
      OnSize();
      return FALSE;
    case WM_TIMER:
      OnTimer(wParam);
      return FALSE;
    case WM_COMMAND:
      OnCommand(LOWORD(wParam));
      return TRUE;
    default:
      // The page host is asked first; only what it does not know is compared with the registered
      // messages.
      if (OnPageHostMessage(message, wParam, lParam, result)) return TRUE;
      return OnRegisteredMessage(message, wParam, lParam, result);
  }
}

// The registered messages. Senders in other processes pass numbers only:
// the buffers Za2Doz_WM_GETFILENAME and Za2Doz_WM_GETNUMPAGES name are not
// this process's memory and are never written.
BOOL CPdfPropSheet::OnRegisteredMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // A command that is accepted answers 1, and the queries overwrite this with their value.
  // scanFonts is accepted without doing anything; an unknown message gives 0 and FALSE.
  const SheetMessages& m = GetSheetMessages();
  *result = 1;
  if (message == m.addBookmark) {
    *result = AddBookmark(reinterpret_cast<const CBookmark*>(lParam), static_cast<int>(wParam));
  } else if (message == m.cancelConversion) {
    conversion_.StopConversion(TRUE);
  } else if (message == m.getFileName) {
    *result = conversion_.GetOutputPath() ? static_cast<LRESULT>(std::strlen(conversion_.GetOutputPath())) : 0;
  } else if (message == m.getNumPages) {
    // The record keeps the pages in three counts, and the answer is their sum.
    PdfStatusRecord status;
    (void)conversion_.ReadConversionStatus(&status);
    *result = static_cast<LRESULT>(status.pages[0]) + status.pages[1] + status.pages[2];
  } else if (message == m.pauseConversion) {
    conversion_.PauseConversion();
    conversion_.UpdateConversionStatus();
  } else if (message == m.scrollChanged) {
    conversion_.UpdateStatusBar(nullptr);
  } else if (message == m.startConversion) {
    (void)conversion_.StartConversion();
  } else if (message != m.scanFonts) {
    *result = 0;
    return FALSE;
  }
  return TRUE;
}

// The bookmark comes from the converter's thread, which waits for the
// answer: its index in the sheet's list, or -1 when none came.
int CPdfPropSheet::AddBookmark(const CBookmark* bookmark, int flags) {
  if (!bookmark) return -1;
  // The list keeps its own copy, since the bookmark passed in belongs to the sender.
  CBookmark copy;
  copy.Assign(bookmark);
  shownBookmarks_.push_back(copy);
  // The list above is filled even while the preview has no window; only the preview's own update
  // depends on it.
  if (preview_.GetSafeHwnd()) (void)preview_.AddBookmark(bookmark, flags);
  return static_cast<int>(shownBookmarks_.size()) - 1;
}

// The sheet's list and the preview's are emptied together, so that both begin again with the next
// bookmark.
void CPdfPropSheet::ResetBookmarks() {
  shownBookmarks_.clear();
  preview_.ResetBookmarks();
}

void CPdfPropSheet::OnTimer(UINT_PTR id) {
  if (id == CConversionControl::kStatusTimer) {
    PdfStatusRecord status;
    const int read = conversion_.ReadConversionStatus(&status);
    // The timer ends itself once the conversion no longer runs; the title is still updated one
    // last time below, so that it shows the final state.
    if (status.state != PdfStatusRunning && window_) KillTimer(window_, CConversionControl::kStatusTimer);
    conversion_.UpdateTitle(read ? &status : nullptr);
  } else if (id == CConversionControl::kDelayedStartTimer) {
    // With a menu open the start is only noted; WM_EXITMENULOOP carries it out.
    if (menuLoopDepth_ > 0)
      startPending_ = true;
    else
      (void)conversion_.StartConversion();
  }
}

void CPdfPropSheet::OnSize() {
  // A zero lastSize_ means that OnInitDialog has not finished the layout, so there is nothing to
  // move yet.
  if (mode_ != HANDLER_MODE_VIEWER || lastSize_.cx == 0) return;
  RECT window = {};
  GetWindowRect(window_, &window);
  const SIZE size = {window.right - window.left, window.bottom - window.top};
  if (size.cx == 0 || size.cy == 0) return;
  const int dx = size.cx - lastSize_.cx;
  const int dy = size.cy - lastSize_.cy;
  // Controls move by the change since the last size, so the new size has to be stored each time.
  // Going from 800 by 600 to 900 by 650 passes on 100 and 50.
  lastSize_ = size;
  LayoutControls(dx, dy);
}

void CPdfPropSheet::OnCommand(int id) {
  switch (id) {
    case IDOK:
      Leave(true, IDOK);
      break;
    case IDCANCEL:
      Leave(false, IDCANCEL);
      break;
    case kHelpButton:
      ShowHelp(window_);
      break;
    case kApplyButton:
      (void)ApplyPages();
      break;
    case kSaveAsButton:
      SaveAs();
      break;
    case kOpenButton:
      // FinishConversion comes first, because the output can be used only when the conversion has
      // succeeded; the mail button follows the same rule.
      if (conversion_.FinishConversion()) (void)ShellOpenFile(conversion_.GetOutputPath(), Item(kOpenButton));
      break;
    case kMailButton:
      if (conversion_.FinishConversion()) (void)SendFileByMail(conversion_.GetOutputPath(), window_);
      break;
    default:
      break;
  }
}

// Leaves in a fixed order: the pages apply or drop their input, the settings are saved, the viewer
// finishes its automatic copy, and the dialog ends last.
void CPdfPropSheet::Leave(bool saveSettings, INT_PTR result) {
  // The pages take their input first; one that refuses keeps the window.
  if (result == IDOK && !ApplyPages()) return;
  if (result != IDOK) ResetPages();
  CloseProductHelp();
  if (saveSettings) (void)SaveSettings(0);
  // Runs on Cancel as well, and before EndDialog, since it may still ask the user a question.
  if (mode_ == HANDLER_MODE_VIEWER) FinishAutoSave();
  EndDialog(window_, result);
}

// --- Settings and options ------------------------------------------------------

void CPdfPropSheet::LoadSettings() {
  settings_.LoadSettings();
  docInfo_.LoadSettings();
  links_.LoadSettings();
  security_.LoadSettings();
}

// Each part is saved even if an earlier one failed; the results are joined with &, so one zero
// makes the whole result zero. The window's position is stored only from a visible viewer window.
int CPdfPropSheet::SaveSettings(int force, int exportIni) {
  const bool inViewer = window_ != nullptr && mode_ == HANDLER_MODE_VIEWER;
  int saved = settings_.SaveSettings();
  saved &= docInfo_.SaveSettings(force);
  // A sheet without the Security page leaves the stored security settings alone.
  if (std::find(tabs_.begin(), tabs_.end(), SheetPage::Security) != tabs_.end()) saved &= security_.SaveSettings(force);
  saved &= links_.SaveSettings();
  if (inViewer && IsWindowVisible(window_)) {
    CUserSettingsKey user(1);
    RECT rect = {};
    // A maximised window leaves the rectangle all zeros, which RestoreWindowRect takes as the sign
    // to maximise.
    if (!IsZoomed(window_)) GetWindowRect(window_, &rect);
    saved &= user.SetBinary(kWindowRect, &rect, sizeof rect);
    // The pane's widths as they are now, else as it last left them.
    const DWORD widths = preview_.IsPaneShown() ? preview_.GetLayoutWidths() : preview_.GetStoredLayoutWidths();
    saved &= user.SetDword(kBookmarksWidth, widths);
  }
  if (exportIni) saved &= ExportSettingsToIni();
  return saved;
}

// Fills the options from all pages and returns the link style separately, or null when automatic
// links are off.
const LinkStyle* CPdfPropSheet::GetConversionOptions(CConversionOptions& options) {
  // Takes what is in the page's controls now, so that a conversion uses input not yet applied; the
  // security page does the same below.
  docInfo_.TakeDialogData();
  options.Title = docInfo_.Title;
  options.Subject = docInfo_.Subject;
  options.Author = docInfo_.Author;
  options.Keywords = docInfo_.Keywords;
  security_.TakeDialogData();
  options.Secure = security_.Secure;
  options.KeyLength = security_.GetKeyLength();
  options.Permissions = security_.Permissions;
  options.OwnerPassword = security_.GetOwnerPassword();
  options.UserPassword = security_.UserPassword;
  options.PdfLevel = settings_.GetPdfLevel();
  options.OwnerWindow = window_;
  const std::vector<CBookmark>& tracked = preview_.GetTrackedChanges();
  // Points into the vector's own storage, so a change to that vector while the options are in use
  // would leave the pointer invalid.
  options.TrackedBookmarks = tracked.empty() ? nullptr : tracked.data();
  options.TrackedBookmarkCount = static_cast<int>(tracked.size());
  return links_.AutoLinks ? &links_.GetLinkStyle() : nullptr;
}

// An empty string means that no output file could be settled on.
CString CPdfPropSheet::GetOutputFile(LPCSTR title) {
  char path[MAX_PATH] = "";
  if (!ResolveOutputFile("", title, path)) return CString();
  return CString(path);
}

SheetViewState CPdfPropSheet::GetViewState() {
  SheetViewState view;
  view.pageCount = document_.GetPageCount(0);
  return view;
}

// --- Status bar and layout ------------------------------------------------------

void CPdfPropSheet::SetStatusBarParts(int last, BOOL force) {
  if (!statusBar_) return;
  // The parameter is the index of the last part wanted, or -1 to keep the present number. Between
  // 3 and 6 parts result: 4 gives five parts, and -1 on a new bar gives three.
  const int count = std::clamp(last < 0 ? std::max(statusParts_, 3) : last + 1, 3, 6);
  // The same number of parts needs no work, but after a resize the edges must be computed again,
  // so LayoutControls forces it.
  if (count == statusParts_ && !force) return;
  statusParts_ = count;
  RECT bar = {};
  GetClientRect(statusBar_, &bar);
  int edge = bar.right;
  // Leaves room for the size grip, which takes space only while the window is not maximised.
  if (!IsZoomed(window_)) edge -= GetSystemMetrics(SM_CXVSCROLL);
  HDC dc = GetDC(statusBar_);
  const auto font = reinterpret_cast<HFONT>(SendMessageA(statusBar_, WM_GETFONT, 0, 0));
  // The widths come from sample texts in the bar's own font, so that changing values do not shift
  // the parts.
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  auto measure = [&](const std::string& text) {
    SIZE size = {};
    (void)GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return static_cast<int>(size.cx);
  };
  const int margin = 2 * measure(" ") + 2 * GetSystemMetrics(SM_CXBORDER) + GetSystemMetrics(SM_CYBORDER);
  char sizeText[64] = "";
  (void)FormatByteSize(999900000, sizeText, sizeof sizeText);
  char pageText[128] = "";
  // Room for the widest page numbers (the page view is not built yet).
  (void)LoadStringArgs(pageText, sizeof pageText, kStrPageOfPages, {"9999", "9999"});
  // The parts: page, paper, zoom, size, level, icon.
  const int widths[6] = {measure(pageText) + margin,     0,
                         measure("zoom: 999%") + margin, measure(sizeText) + margin,
                         measure("PDF 9.9") + margin,    GetSystemMetrics(SM_CXSMICON) * 7 / 4};
  if (old) SelectObject(dc, old);
  ReleaseDC(statusBar_, dc);
  // From the right edge: icon, level, size, zoom; the paper part takes what
  // the page part leaves.
  int edges[6] = {};
  // Sets the right edges from the last part backwards. With four parts, an edge at 600, 80 for the
  // size and 70 for the zoom, the edges are 600, 520 and 450; a page part of 120 leaves the paper
  // 120 to 450.
  for (int part = count - 1; part >= 1; --part) {
    edges[part] = edge;
    edge -= widths[part];
  }
  // In a narrow window the page part gives way, so that its edge never passes that of the paper
  // part.
  edges[0] = std::min(widths[0], edges[1]);
  SendMessageA(statusBar_, SB_SETPARTS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(edges));
}

void CPdfPropSheet::SetStatusText(int part, LPCTSTR text) {
  if (statusBar_) SendMessageA(statusBar_, SB_SETTEXTA, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(text));
}

void CPdfPropSheet::SetStatusIcon(int part, bool locked) {
  // Modes other than the viewer have no bar. A null icon clears the part.
  if (statusBar_)
    SendMessageA(statusBar_, SB_SETICON, static_cast<WPARAM>(part), locked ? reinterpret_cast<LPARAM>(lockIcon_) : 0);
}

// Moves everything by the change in size: the status bar and buttons follow the lower edge, while
// the frame and the pages in it grow in both directions.
void CPdfPropSheet::LayoutControls(int dx, int dy) {
  if (statusBar_) {
    RECT bar = ChildRect(window_, statusBar_);
    RECT client = {};
    GetClientRect(window_, &client);
    MoveWindow(statusBar_, bar.left, bar.top + dy, client.right, bar.bottom - bar.top, TRUE);
    // Forced, since the number of parts is the same but their edges depend on the new width.
    SetStatusBarParts(-1, TRUE);
  }
  // The moves are collected and done at once. Each helper returns the handle for the next call,
  // which can differ from the one passed in; the 10 is only a starting size.
  HDWP batch = BeginDeferWindowPos(10);
  for (int id : {kOpenButton, kSaveAsButton, kMailButton, kHelpButton, IDOK})
    batch = MoveDlgItemBy(window_, id, 0, dy, batch);
  batch = ResizeDlgItemBy(window_, kPageFrame, dx, dy, batch);
  // The handle is null when a step failed, and then there is no batch to end.
  if (batch) EndDeferWindowPos(batch);
  ResizeSheetPagesBy(window_, dx, dy);
  about_.OnSheetResize(dx, dy);
  conversion_.UpdateStatusBar(nullptr);
}

// --- Jobs, saving and leaving ----------------------------------------------------

int CPdfPropSheet::AddJobFile(LPCSTR path, int deleteFile) {
  // The running conversion covers the document without this file, so it is stopped before the
  // document changes.
  conversion_.StopConversion(TRUE);
  if (!document_.OpenFile(path, deleteFile, deleteFile, nullptr)) return 0;
  // Only the first job gives the document its title and author, and only where the fields are
  // empty, so entries already there are kept.
  if (document_.GetFileCount(0) == 1) {
    const CSpoolFile* first = document_.GetFile(document_.MapFileIndex(0, 0));
    if (docInfo_.Title.IsEmpty() && first) docInfo_.Title = first->GetJobName();
    if (docInfo_.Author.IsEmpty()) {
      char user[kUserNameSize] = "";
      if (GetUserNameText(user)) docInfo_.Author = user;
    }
  }
  // Without a window no timer is needed, as OnInitDialog posts the first start itself.
  if (!window_) return 1;
  // Setting the timer again under the same id restarts its wait, so several files arriving close
  // together lead to one conversion.
  conversion_.UpdateTitle(nullptr);
  (void)SetTimer(window_, CConversionControl::kDelayedStartTimer, kDelayedStartInterval, nullptr);
  return 1;
}

// Completes the automatic copy when the viewer closes: finish the conversion, ask about a large
// file, then thin out the older copies. Without a folder, or with zero copies to keep, the
// conversion is stopped instead.
void CPdfPropSheet::FinishAutoSave() {
  char folder[MAX_PATH] = "";
  if (!GetAutoSaveDir(folder)) {
    conversion_.StopConversion(TRUE);
    return;
  }
  const std::string pattern = std::string(folder) + "\\*.pdf";
  // The setting is an unsigned number; capped, a huge value stays a large count and does not turn
  // negative.
  const int keep = static_cast<int>(std::min<DWORD>(settings_.AutoSaveSessions, 0x7FFFFFFF));
  if (keep == 0) {
    conversion_.StopConversion(TRUE);
    return;
  }
  // Nobody is there to answer the writer's questions; later conversions
  // ask them again.
  CPdfFile::Unattended = 1;
  quietFinish_ = true;
  // Both flags are put back before the result is looked at, so a failed conversion leaves neither
  // of them set.
  const int finished = conversion_.FinishConversion();
  quietFinish_ = false;
  CPdfFile::Unattended = 0;
  if (!finished) return;
  DWORD size = 0;
  // The setting counts millions of bytes: 50 means 50,000,000. The product needs 64 bits, as from
  // 4295 on it no longer fits in 32.
  const unsigned long long limit = static_cast<unsigned long long>(settings_.AutoSaveMaxSize) * 1000000ULL;
  if (GetFileSizeChecked(conversion_.GetOutputPath(), &size) && size >= limit) {
    char sizeText[64] = "";
    (void)FormatByteSize(size, sizeText, sizeof sizeText);
    // Any answer but Yes stops here, so the older copies are not thinned out.
    if (AskYesNoById(kStrKeepLargeAutoSave, {sizeText, ProductInfo.AppTitle}) != IDYES) {
      conversion_.StopConversion(TRUE);
      return;
    }
  }
  (void)KeepNewestFiles(pattern.c_str(), keep);
}

// Lets the user choose a name while the conversion goes on and waits for its end only afterwards.
void CPdfPropSheet::SaveAs() {
  if (!conversion_.StartConversion()) return;
  CUserSettingsKey user(0);
  char folder[MAX_PATH] = "";
  // A remembered folder that no longer exists is dropped, and the fallbacks below take over.
  if (user.GetStringInto(kCurDir, folder, MAX_PATH, false) > 0 && !IsDirectory(folder)) folder[0] = '\0';
  char path[MAX_PATH] = "";
  // In state 2 the dialog proposes the output's present name and folder; otherwise it proposes a
  // name made from the first job's.
  if (conversion_.GetOutputState() == 2) {
    std::snprintf(path, sizeof path, "%s", conversion_.GetOutputPath());
    std::snprintf(folder, sizeof folder, "%s", path);
    if (char* slash = std::strrchr(folder, '\\')) *slash = '\0';
  } else {
    // The order is the remembered folder, the jobs folder, then the user's documents folder.
    if (folder[0] == '\0' && !GetJobsDir(folder)) (void)GetShellFolder(HKEY_CURRENT_USER, "Personal", folder);
    const int first = document_.MapFileIndex(0, 0);
    const CString name = first >= 0 ? document_.GetFile(first)->GetJobName() : CString();
    (void)TitleToFileName(name, path, MAX_PATH - 4);
    // The name was made with a limit of MAX_PATH - 4, which leaves room for these four characters.
    std::strcat(path, ".pdf");
  }
  BrowseFileType type = {};
  std::strcpy(type.extension, "pdf");
  (void)LoadStringArgs(type.description, sizeof type.description, kStrPdfFileType);
  if (!BrowseSaveFile(window_, ProductInfo.AppTitleFull, folder, &type, 1, "pdf", nullptr, nullptr, nullptr, 0, path,
                      nullptr))
    return;
  {
    CUserSettingsKey writable(1);
    std::string chosenFolder = path;
    // The folder is the path up to its last backslash: D:\Jobs\a.pdf gives D:\Jobs. It is stored
    // once a name is chosen, even if the conversion fails afterwards.
    chosenFolder.resize(chosenFolder.rfind('\\') == std::string::npos ? 0 : chosenFolder.rfind('\\'));
    (void)writable.SetString(kCurDir, chosenFolder.c_str());
  }
  if (!conversion_.FinishConversion()) return;
  // A copy of the name, since it is still needed for the comparison and the deletion while
  // conversion_ changes its output.
  const CString output = conversion_.GetOutputPath();
  // Saving under the output's own name, in any letter case, needs no copy. If the copy fails, the
  // old output stays and remains the current one.
  if (lstrcmpiA(path, output) != 0 && CopyFileWithProgress(output, path, kProgressClass, kStrWritingPdf.Value())) {
    // Below state 2 the old file has served its purpose once copied; in state 2 it is kept beside
    // the new one.
    if (conversion_.GetOutputState() < 2) (void)ForceDeleteFile(output, true);
    conversion_.AdoptOutput(path);
  }
  conversion_.UpdateConversionStatus();
}

// --- Collected jobs ---------------------------------------------------------------

int CPdfPropSheet::ConvertCollectedJobs(LPCSTR output) {
  std::vector<CConvertInput> inputs;
  for (int i = 0; i < collected_.GetSize(); ++i) inputs.push_back({CString(collected_[i].FileName), nullptr});
  int converted = 0;
  {
    // The inner block destroys the converter before the spool files are deleted below.
    CPdfConverter converter;
    CConversionOptions options;
    const LinkStyle* style = GetConversionOptions(options);
    ResetBookmarks();
    converted = converter.ConvertFiles(inputs, output, nullptr, options, style);
  }
  for (int i = 0; i < collected_.GetSize(); ++i) {
    // Only files marked for deletion when they were collected go away.
    if (collected_[i].DeleteFile) (void)DeleteSpoolFile(collected_[i].FileName);
  }
  return converted;
}

// Makes wide copies of the page records in two passes: the first converts and measures the names,
// the second copies the records and points them at the names. The caller provides room for
// GetPageCount() records; 0 means that there are none or that memory ran out.
int CPdfPropSheet::CopyPagesW(PROPSHEETPAGEW* out) {
  const int count = GetPageCount();
  if (count == 0 || out == nullptr) return 0;
  // Each name as it will be, converted once; its size, terminator included.
  std::vector<std::u16string> names;
  // Counted in UTF-16 units with a terminator each: names of 3 and 4 characters need 4 + 5 = 9
  // units, or 18 bytes.
  DWORD units = 0;
  for (PROPSHEETPAGEA& page : pages_)
    for (int field = 0; field < kPageNameFields; ++field) {
      LPCSTR* name = NameField(page, field);
      if (!name || !IsName(*name)) continue;
      std::u16string wide = platform::Utf16FromAnsi(*name);
      // The cut comes before the counting, so that size and contents agree.
      if (wide.size() > kMaxPageNameLength) wide.resize(kMaxPageNameLength);
      units += static_cast<DWORD>(wide.size()) + 1;
      names.push_back(std::move(wide));
    }
  // Frees the names of the previous call, so records handed out then lose their texts. The new
  // block gets its full size at once, so that it need not grow while pointers into it are being
  // given out.
  pageStrings_.Free();
  if (units > 0 && !pageStrings_.Alloc(units * sizeof(WCHAR), GMEM_MOVEABLE, 0)) return 0;
  size_t next = 0;
  for (int i = 0; i < count; ++i) {
    PROPSHEETPAGEA& page = pages_[static_cast<size_t>(i)];
    // The two record types differ only in the kind of text their pointers name, so the bytes can
    // be copied and resource ids carry over unchanged. dwSize limits the copy for pages built with
    // a shorter record.
    std::memcpy(&out[i], &page, std::min<size_t>(page.dwSize, sizeof(PROPSHEETPAGEW)));
    for (int field = 0; field < kPageNameFields; ++field) {
      // The same test as in the first pass, in the same order; otherwise next would pick another
      // field's name.
      LPCSTR* name = NameField(page, field);
      if (!name || !IsName(*name)) continue;
      *NameField(out[i], field) = reinterpret_cast<LPCWSTR>(pageStrings_.GetPosPtr());
      // The address was taken just before, at the place where this name is now written. On failure
      // the records are partly filled, and the result 0 tells the caller not to use them.
      if (!pageStrings_.AppendString(names[next++].c_str(), true)) return 0;
    }
  }
  return count;
}
