/*
 * Stands in for the folder dialog: each call creates a hidden window, lets the caller's callback
 * set a selection in it, and then takes the outcome from the script. SHBrowseForFolderW and
 * SHBrowseForFolderA turn the title into UTF-8, hand over to Browse, and copy the resulting
 * display name back in their own character type. The selection lives only in the window's text:
 * BrowserProcedure writes it and WindowTextUtf8 reads it back before the window is destroyed. The
 * script and the log are shared by all calls through Browsers::Instance().
 */
#include "platform/shell/browse_folder.h"

#include <mutex>

#include "platform/base/codepage.h"
#include "platform/user/dialogs/scripted_answers.h"

namespace {

using platform::FolderBrowserAnswer;
using platform::FolderBrowserRecord;

using Browsers = platform::ScriptedAnswers<FolderBrowserAnswer, FolderBrowserRecord>;

// The browser shows the selection as its window text.
LRESULT BrowserProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case BFFM_SETSELECTIONA:
    case BFFM_SETSELECTIONW: {
      if (!lParam) return 0;
      // A zero wParam means lParam is an item list, any other value that it is a path. An item
      // without a file-system path leaves the text shown before unchanged.
      if (!wParam) {
        WCHAR path[MAX_PATH];
        if (!SHGetPathFromIDListW(reinterpret_cast<PCIDLIST_ABSOLUTE>(lParam), path)) return 0;
        return SetWindowTextW(window, path);
      }
      if (message == BFFM_SETSELECTIONW) return SetWindowTextW(window, reinterpret_cast<LPCWSTR>(lParam));
      const std::u16string path = platform::Utf16FromAnsi(reinterpret_cast<LPCSTR>(lParam));
      return SetWindowTextW(window, path.c_str());
    }
    case BFFM_ENABLEOK:
    case BFFM_SETSTATUSTEXTA:
    case BFFM_SETSTATUSTEXTW:
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

const char16_t kBrowserClass[] = u"vqx_folder_browser";

// The class is registered once for the process, whichever thread browses first. The style lacks
// WS_VISIBLE, so the window stays hidden.
HWND CreateBrowser(HWND owner) {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSW cls{};
    cls.lpfnWndProc = BrowserProcedure;
    cls.lpszClassName = kBrowserClass;
    (void)RegisterClassW(&cls);  // under no module: a class of the system
  });
  return CreateWindowExW(0, kBrowserClass, u"", WS_POPUP | WS_CAPTION, 0, 0, 320, 400, owner, nullptr, nullptr,
                         nullptr);
}

std::string WindowTextUtf8(HWND window) {
  WCHAR text[MAX_PATH];
  const int length = GetWindowTextW(window, text, MAX_PATH);
  return platform::Utf8FromUtf16(std::u16string_view(text, static_cast<size_t>(length)));
}

// Runs the browser for a record of either form; `title` is UTF-8.
PIDLIST_ABSOLUTE Browse(HWND owner, std::string title, UINT flags, BFFCALLBACK callback, LPARAM data,
                        std::u16string* displayName) {
  const HWND browser = CreateBrowser(owner);
  if (!browser) return nullptr;
  // The callback runs before the answer is taken and the window text is read, so that kChooseShown
  // sees the selection it has just made.
  if (callback) callback(browser, BFFM_INITIALIZED, 0, data);
  const FolderBrowserAnswer answer = Browsers::Instance().Next();
  // The record starts out as cancelled; only an item list that was really made clears that. The
  // text must be read here, as the next line destroys the window.
  FolderBrowserRecord record{owner, std::move(title), flags, WindowTextUtf8(browser), {}, true};
  DestroyWindow(browser);

  PIDLIST_ABSOLUTE chosen = nullptr;
  switch (answer.kind) {
    case FolderBrowserAnswer::kCancel:
      break;
    case FolderBrowserAnswer::kChoose:
      record.chosen = answer.path;
      break;
    case FolderBrowserAnswer::kChooseShown:
      record.chosen = record.shown;
      break;
    case FolderBrowserAnswer::kChooseOther:
      break;
  }
  // kChooseOther goes on with an empty path, from which MakeItemList makes an item without a path.
  // A kChoose with an empty path, or a kChooseShown with nothing shown, stays cancelled.
  if (!record.chosen.empty() || answer.kind == FolderBrowserAnswer::kChooseOther) {
    chosen = platform::MakeItemList(record.chosen);
    record.cancelled = chosen == nullptr;
  }
  if (chosen) {
    // The display name is the part after the last backslash: "C:\Work\Reports" gives "Reports".
    // Without a backslash, npos + 1 wraps to 0 and the whole text is kept.
    const std::u16string path = platform::Utf16FromUtf8(record.chosen);
    *displayName = path.empty() ? u"" : path.substr(path.find_last_of(u'\\') + 1);
  }
  Browsers::Instance().Log(std::move(record));
  return chosen;
}

}  // namespace

PIDLIST_ABSOLUTE SHBrowseForFolderW(const BROWSEINFOW* info) {
  if (!info) return nullptr;
  std::u16string name;
  PIDLIST_ABSOLUTE chosen = Browse(info->hwndOwner, platform::Utf8FromUtf16(info->lpszTitle ? info->lpszTitle : u""),
                                   info->ulFlags, info->lpfn, info->lParam, &name);
  if (chosen && info->pszDisplayName) {
    // A longer name is cut to MAX_PATH - 1 characters, which leaves room for the terminator.
    const size_t count = std::min<size_t>(name.size(), MAX_PATH - 1);
    std::copy_n(name.data(), count, info->pszDisplayName);
    info->pszDisplayName[count] = 0;
  }
  return chosen;
}

PIDLIST_ABSOLUTE SHBrowseForFolderA(const BROWSEINFOA* info) {
  if (!info) return nullptr;
  std::u16string name;
  PIDLIST_ABSOLUTE chosen = Browse(info->hwndOwner, platform::Utf8FromAnsi(info->lpszTitle ? info->lpszTitle : ""),
                                   info->ulFlags, info->lpfn, info->lParam, &name);
  if (chosen && info->pszDisplayName) {
    // The limit counts ANSI bytes, so the name is converted before it is cut.
    const std::string ansi = platform::AnsiFromUtf16(name);
    const size_t count = std::min<size_t>(ansi.size(), MAX_PATH - 1);
    std::copy_n(ansi.data(), count, info->pszDisplayName);
    info->pszDisplayName[count] = 0;
  }
  return chosen;
}

namespace platform {

void ScriptFolderBrowser(std::initializer_list<FolderBrowserAnswer> answers) { Browsers::Instance().Script(answers); }

std::vector<FolderBrowserRecord> FolderBrowserLog() { return Browsers::Instance().LogCopy(); }

}  // namespace platform
