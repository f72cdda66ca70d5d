/*
 * Runs the platform's Open and Save As dialogs over a filter text built from file-type records.
 * Both browse functions let the dialog edit a local copy of the path and copy it back only on
 * success. For Save As, a record on the caller's stack travels through lCustData. The hook
 * procedure keeps the OPENFILENAME pointer at WM_INITDIALOG, and later messages reach that record
 * through it, either to call the caller's hook or to give the typed name the new type's extension.
 */
#include "support/ui/dialogs/FileDialogs.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/base/codepage.h"
#include "platform/base/memory.h"
#include "platform/base/tstring.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "support/base/ProductInfo.h"
#include "support/system/CGlobalBuffer.h"
#include "support/ui/WindowPlacement.h"

namespace {

using TextView = std::basic_string_view<TCHAR>;
using Text = std::basic_string<TCHAR>;

// Without a terminator std::find returns field + N, so a full 8-character extension gives a view
// of 8 characters and does not run on into the description. The view points into the record and
// must not outlive it.
template <size_t N>
TextView Field(const TCHAR (&field)[N]) {
  return TextView(field, static_cast<size_t>(std::find(field, field + N, TCHAR(0)) - field));
}

Text Literal(const char* ascii) { return Text(ascii, ascii + std::char_traits<char>::length(ascii)); }

// The dialog functions check lStructSize: systems from before OPENFILENAME grew accept only the
// shorter version 4.00 size.
DWORD RecordSize() {
  const bool current = ProductInfo.Win9xLevel >= 3 || ProductInfo.NtLevel >= 2;
  return static_cast<DWORD>(current ? sizeof(OPENFILENAME) : OPENFILENAME_SIZE_VERSION_400);
}

// The record stores pointers only, so `filter`, `file` and the texts must stay alive until the
// dialog returns. `file` must have room for the MAX_PATH characters promised in nMaxFile.
void FillCommon(OPENFILENAME& record, HWND owner, LPCTSTR title, LPCTSTR initialFolder, const CGlobalBuffer& filter,
                LPTSTR file) {
  record.lStructSize = RecordSize();
  record.hwndOwner = owner;
  record.lpstrFilter = reinterpret_cast<LPCTSTR>(filter.GetData());
  record.lpstrFile = file;
  record.nMaxFile = MAX_PATH;
  record.lpstrTitle = title;
  record.lpstrInitialDir = initialFolder;
}

// The name box of the dialog's frame: the combo box, or in the older
// layout the edit.
HWND NameBox(HWND hookDialog) {
  // With OFN_EXPLORER the hook is given a child dialog; the standard controls belong to its
  // parent.
  const HWND frame = GetParent(hookDialog);
  const HWND combo = GetDlgItem(frame, cmb13);
  return combo ? combo : GetDlgItem(frame, edt1);
}

// CDN_TYPECHANGE: the typed name takes the new type's extension. The type
// of all files has none to give: "report.*" would be no name at all.
LRESULT OnTypeChange(HWND hookDialog, const OPENFILENAME& record) {
  const auto* hook = reinterpret_cast<const SaveFileHookRecord*>(record.lCustData);
  // nFilterIndex counts from 1, and this check guards the array access below: with three types, 1
  // to 3 pass and read types[0] to types[2].
  if (!hook || !hook->types || record.nFilterIndex < 1 || record.nFilterIndex > static_cast<DWORD>(hook->count))
    return 0;
  const TextView extension = Field(hook->types[record.nFilterIndex - 1].extension);
  if (extension.empty() || extension.find(TCHAR('*')) != TextView::npos) return 0;
  const HWND box = NameBox(hookDialog);
  TCHAR name[MAX_PATH];
  // An empty box also ends here, so that no name is made up of an extension alone.
  if (!box || GetWindowText(box, name, MAX_PATH) == 0) return 0;
  // The view need not end in a NUL; this copy supplies the terminated string that
  // ReplaceFileExtension reads.
  const Text wanted(extension);
  ReplaceFileExtension(name, wanted.c_str());
  SetWindowText(box, name);
  return 1;
}

}  // namespace

// A type with description "Document" and extension "pdf" becomes "Document (*.pdf)", NUL, "*.pdf",
// NUL. A null `types` counts as an empty list.
bool BuildFilterText(const BrowseFileType* types, int count, CGlobalBuffer& block) {
  Text text;
  for (int i = 0; types && i < count; ++i) {
    const Text extension(Field(types[i].extension));
    text += Text(Field(types[i].description)) + Literal(" (*.") + extension + Literal(")");
    text.push_back(0);
    text += Literal("*.") + extension;
    text.push_back(0);
  }
  text.push_back(0);
  text.push_back(0);
  // The size comes from the string object, since the text contains NULs and a length measured up
  // to the first one would lose all but the first description.
  const DWORD bytes = static_cast<DWORD>(text.size() * sizeof(TCHAR));
  return block.Alloc(bytes, GMEM_MOVEABLE, 0) && block.Append(text.data(), bytes);
}

UINT_PTR OpenFileHookProc(HWND hookDialog, UINT message, WPARAM, LPARAM) {
  if (message != WM_INITDIALOG) return 0;
  SetForegroundWindow(GetParent(hookDialog));
  return 1;
}

UINT_PTR SaveFileHookProc(HWND hookDialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* record = reinterpret_cast<OPENFILENAME*>(lParam);
      // Only WM_INITDIALOG brings the record in lParam. It is stored before the caller's hook
      // runs, so messages set off while that hook prepares its controls already find it.
      SetWindowLongPtr(hookDialog, DWL_USER, lParam);
      const auto* hook = reinterpret_cast<const SaveFileHookRecord*>(record->lCustData);
      if (hook && hook->hook) hook->hook(hookDialog, WM_INITDIALOG, wParam, lParam);
      const HWND frame = GetParent(hookDialog);
      SetForegroundWindow(frame);
      CenterWindow(frame, FALSE);
      return 1;
    }
    case WM_NOTIFY: {
      const auto* record = reinterpret_cast<const OPENFILENAME*>(GetWindowLongPtr(hookDialog, DWL_USER));
      // Notifications that arrive before WM_INITDIALOG find no record and get the default
      // handling.
      if (!record) return 0;
      const auto* hook = reinterpret_cast<const SaveFileHookRecord*>(record->lCustData);
      LRESULT result = hook && hook->hook ? static_cast<LRESULT>(hook->hook(hookDialog, WM_NOTIFY, 0, lParam)) : 0;
      // The caller's hook has already seen the notification. A rewritten name then turns the
      // result into 1, whatever the hook answered.
      if (reinterpret_cast<const NMHDR*>(lParam)->code == CDN_TYPECHANGE && OnTypeChange(hookDialog, *record))
        result = 1;
      // A dialog procedure's return value only says that the message was handled; the sender of
      // WM_NOTIFY reads its answer from DWL_MSGRESULT.
      SetWindowLongPtr(hookDialog, DWL_MSGRESULT, result);
      return static_cast<UINT_PTR>(result);
    }
    case WM_COMMAND:
    case WM_HSCROLL: {
      const auto* record = reinterpret_cast<const OPENFILENAME*>(GetWindowLongPtr(hookDialog, DWL_USER));
      const auto* hook = record ? reinterpret_cast<const SaveFileHookRecord*>(record->lCustData) : nullptr;
      // The hook's answer is not used here: both messages count as handled even when there is no
      // hook.
      if (hook && hook->hook) hook->hook(hookDialog, message, MAKEWPARAM(LOWORD(wParam), HIWORD(wParam)), lParam);
      return 1;
    }
    default:
      return 0;
  }
}

bool BrowseOpenFile(HWND owner, LPCTSTR title, LPCTSTR initialFolder, const BrowseFileType* types, int count,
                    LPTSTR path) {
  CGlobalBuffer filter;
  if (!BuildFilterText(types, count, filter)) return false;
  TCHAR file[MAX_PATH];
  lstrcpyn(file, path, MAX_PATH);
  OPENFILENAME record{};
  FillCommon(record, owner, title, initialFolder, filter, file);
  record.nFilterIndex = 1;
  record.Flags =
      OFN_HIDEREADONLY | OFN_ENABLEHOOK | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_EXPLORER | OFN_ENABLESIZING;
  record.lpfnHook = OpenFileHookProc;
  if (!GetOpenFileName(&record)) return false;
  lstrcpyn(path, file, MAX_PATH);
  return true;
}

bool BrowseSaveFile(HWND owner, LPCTSTR title, LPCTSTR initialFolder, const BrowseFileType* types, int count,
                    LPCTSTR defaultExtension, HINSTANCE templateInstance, LPCTSTR templateName, LPOFNHOOKPROC hook,
                    LPARAM user, LPTSTR path, int* filterIndex) {
  CGlobalBuffer filter;
  if (!BuildFilterText(types, count, filter)) return false;
  TCHAR file[MAX_PATH];
  lstrcpyn(file, path, MAX_PATH);
  // This may live on the stack because GetSaveFileName returns only after the dialog has closed.
  SaveFileHookRecord hookRecord{user, types, hook, count};
  OPENFILENAME record{};
  FillCommon(record, owner, title, initialFolder, filter, file);
  // Callers count types from 0, the dialog from 1: 2 goes in as 3, and a returned 3 is handed back
  // as 2 below.
  record.nFilterIndex = filterIndex ? static_cast<DWORD>(*filterIndex + 1) : 1;
  record.Flags =
      OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_ENABLEHOOK | OFN_PATHMUSTEXIST | OFN_EXPLORER | OFN_ENABLESIZING;
  record.lpstrDefExt = defaultExtension;
  record.lpfnHook = SaveFileHookProc;
  record.lCustData = reinterpret_cast<LPARAM>(&hookRecord);
  // The template needs all three. A hook given without a template is still called, through
  // hookRecord.
  if (templateInstance && templateName && hook) {
    record.Flags |= OFN_ENABLETEMPLATE;
    record.hInstance = templateInstance;
    record.lpTemplateName = templateName;
  }
  if (!GetSaveFileName(&record)) return false;
  lstrcpyn(path, file, MAX_PATH);
  if (filterIndex) *filterIndex = static_cast<int>(record.nFilterIndex) - 1;
  return true;
}

void ReplaceFileExtension(LPTSTR path, LPCTSTR extension) {
  Text text(path);
  // The name begins after the drive and the folders; its extension at its
  // last point.
  const size_t separator = text.find_last_of(Literal("\\/:"));
  // In "C:\a.b\report" the name begins at 7 and the last point is at 4, so that point belongs to a
  // folder and stays; "pdf" gives "C:\a.b\report.pdf".
  const size_t name = separator == Text::npos ? 0 : separator + 1;
  const size_t dot = text.rfind(TCHAR('.'));
  if (dot != Text::npos && dot >= name) text.resize(dot);
  if (extension && extension[0]) {
    if (extension[0] != TCHAR('.')) text.push_back(TCHAR('.'));
    text += extension;
  }
  // Tested before anything is written. The longest result is 259 characters, which leaves room for
  // the terminator.
  if (text.size() >= MAX_PATH) return;
  std::copy(text.begin(), text.end(), path);
  path[text.size()] = 0;
}
